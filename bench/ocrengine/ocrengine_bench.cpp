// A business card read cold, process against process: `cardscore --one`
// starts the engine library, checks the direction, reads the card's fields
// and finishes, as the program does per picture but in a process of its own,
// against the `tesseract` command reading the very same grey picture to
// text; one OpenMP thread each, and each with OpenMP's own count as a user
// runs them, alternating, medians with their quartiles, CPU time beside wall
// time (bench/support/process_pair.h). Both load their models from the disk
// every time. Only pictures both read whole: the drawn
// card and a clean corpus card as the program crops it from its frame.
// The warm comparison, models loaded once, is card_warm_bench.cpp.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "CardCorpus.h"
#include "CardPicture.h"
#include "PictureFile.h"
#include "process_pair.h"
#include "recognition_heap.h"

namespace {

constexpr int kCardLeft = 40, kCardTop = 140, kCardRight = 1240, kCardBottom = 820;

cardgen::Picture PictureOf(int which) {
    if (which == 0) return cardgen::DrawCard(cardgen::CardText{}, cardgen::Distortion::Clean);
    const cardgen::CorpusCard card = cardgen::MakeCorpusCard(1, 0, false);
    if (card.picture.px.empty()) return {};
    return ocrtool::Crop(card.picture, kCardLeft, kCardTop, kCardRight, kCardBottom);
}

void BM_CardAgainstTesseract(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const auto threads = state.range(1) == 0 ? benchpair::Threads::OpenMpDefault : benchpair::Threads::One;
    const cardgen::Picture picture = PictureOf(which);
    if (picture.px.empty()) {
        state.SkipWithError("the card fonts are not installed");
        return;
    }
    const std::string path =
        (std::filesystem::temp_directory_path() / ("lumocr-bench-card-" + std::to_string(which) + ".pgm")).string();
    if (!ocrtool::WritePgm(path, picture)) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    const std::vector<std::string> ours = {LUM_BINARY_DIR "/bin/cardscore", "--one", path};
    const std::vector<std::string> peer = {"tesseract", path, "-"};
    benchpair::AlternateRuns(
        state, [&] { return benchpair::Spawn(ours, threads); }, [&] { return benchpair::Spawn(peer, threads); },
        "cardscore failed", "the tesseract program failed");
    std::filesystem::remove(path);
}
// Card 0: the drawn card; 1: a clean corpus card in the card frame. Threads
// 1: one each; 0: OpenMP's own count.
BENCHMARK(BM_CardAgainstTesseract)
    ->ArgNames({"card", "threads"})
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(12)
    ->UseRealTime();

}  // namespace

// The allocator policy the program sets, so that the cards read in this
// process cost what they cost there.
int main(int argc, char** argv) {
    KeepRecognitionBuffersOnTheHeap();
    return benchpair::RunWithRatios(argc, argv);
}
