// cardgen: writes synthetic business cards.
//   cardgen OUTPUT_FOLDER   -> card-clean.pgm, card-blurred.pgm, card-turned.pgm, card-perspective.pgm,
//                              card-scene.pgm (the clean card lying in the camera's card guide),
//                              two scenes without a card: scene-blank.pgm (white paper),
//                              scene-dark.pgm (too dark to shoot), and a document page filling
//                              the frame: page-scene.pgm with its words in page.truth.txt,
//                              and pages in two and three columns: page-columns-N.pgm with
//                              their lines in reading order in page-columns-N.txt
//   cardgen corpus OUTPUT_FOLDER [--seed N] [--clean N] [--photo N]
//       -> card-SEED-INDEX-{clean,photo}.{pgm,jpg} with a .truth.txt beside each
//          (JPEG through the `cjpeg` program at quality 60).
//   cardgen cjk OUTPUT_FOLDER
//       -> korean-card-{clean,blurred,turned,perspective}.pgm, chinese-card.pgm,
//          {korean,chinese,traditional}-page.pgm and -page-turned.pgm, and a .txt
//          of the printed lines (UTF-8) beside each card and page
// The output folder is made when it is not there.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "CardCorpus.h"
#include "CardPicture.h"
#include "CjkPictures.h"
#include "PagePicture.h"

namespace {

// The output folder, made with its parents when missing; false when it cannot be.
bool MakeFolder(const std::string& folder) {
    // create_directories gets an error_code so it reports instead of throwing; success is judged
    // by is_directory afterwards, which also accepts a folder that already existed.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder)) {
        std::fprintf(stderr, "cardgen: cannot make the folder %s: %s\n", folder.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

// Help goes to stdout with exit status 0, a misuse to stderr with status 2.
int Usage(FILE* out = stderr) {
    std::fprintf(out, "usage: cardgen OUTPUT_FOLDER\n       cardgen corpus OUTPUT_FOLDER [--seed N] [--clean N] [--photo N]\n"
                         "       cardgen cjk OUTPUT_FOLDER\n");
    return out == stdout ? 0 : 2;
}

bool WriteCorpusCard(const std::string& folder, const cardgen::CorpusCard& card) {
    const std::string base = folder + "/" + card.stem;
    if (!ocrtool::WritePgm(base + ".pgm", card.picture)) return false;
    if (card.jpeg) {
        // cjpeg turns the written PGM into a JPEG of the same base name through the shell; a
        // nonzero status fails the card before its truth file is written, and on success the PGM
        // is removed so only the JPEG stays beside the truth text.
        const std::string command = "cjpeg -quality 60 -grayscale '" + base + ".pgm' > '" + base + ".jpg'";
        if (std::system(command.c_str()) != 0) return false;
        std::remove((base + ".pgm").c_str());
    }
    // The truth file follows the picture, and the result reflects the stream's state after the
    // text is put.
    std::ofstream truth(base + ".truth.txt");
    truth << cardgen::TruthText(card);
    return static_cast<bool>(truth);
}

// The camera's 1280 x 960 view of the card held in its guide: the part the
// recognition crops (columns 40 to 1239, rows 140 to 819) is the card.
cardgen::Picture Scene(const cardgen::Picture& card) {
    constexpr int kWidth = 1280, kHeight = 960, kLeft = 40, kTop = 140;
    constexpr std::uint8_t kDesk = 96;
    cardgen::Picture scene;
    scene.width = kWidth;
    scene.height = kHeight;
    // Everything outside the card is the flat desk grey 96; the card's top-left pixel lands at
    // column 40, row 140.
    scene.px.assign(static_cast<std::size_t>(kWidth) * kHeight, kDesk);
    // Both loops stop at the frame's edge, so a card larger than the 1240 x 820 left after the
    // offset is clipped.
    for (int y = 0; y < card.height && kTop + y < kHeight; ++y)
        for (int x = 0; x < card.width && kLeft + x < kWidth; ++x)
            scene.px[static_cast<std::size_t>(kTop + y) * kWidth + kLeft + x] =
                card.px[static_cast<std::size_t>(y) * card.width + x];
    return scene;
}

int Corpus(int argc, char** argv) {
    // argv[2] is the output folder and may not look like an option.
    if (argc < 3 || argv[2][0] == '-') return Usage();
    const std::string folder = argv[2];
    unsigned seed = 1;
    int clean = 20, photo = 40;
    // Options are read in name-value pairs from argv[3]; a trailing name with no value is ignored,
    // atoi turns a non-number into 0, and an unknown name prints the usage.
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (a == "--seed") seed = static_cast<unsigned>(value);
        else if (a == "--clean") clean = value;
        else if (a == "--photo") photo = value;
        else return Usage();
    }
    if (!MakeFolder(folder)) return 1;
    // Kind 0 draws the clean cards, kind 1 the photo ones; the index passed to MakeCorpusCard
    // restarts at 0 for each kind, and a zero or negative count draws none.
    for (int kind = 0; kind < 2; ++kind) {
        for (int i = 0; i < (kind ? photo : clean); ++i) {
            const cardgen::CorpusCard card = cardgen::MakeCorpusCard(seed, i, kind == 1);
            // The first card that draws empty or fails to write stops the run with status 1,
            // leaving the cards already written in place.
            if (card.picture.px.empty() || !WriteCorpusCard(folder, card)) {
                std::fprintf(stderr, "cardgen: cannot draw or write card %d\n", i);
                return 1;
            }
        }
    }
    return 0;
}

bool WriteWithText(const std::string& base, const cardgen::Picture& picture, const std::vector<std::string>& lines) {
    // An empty picture is refused before anything is written, so no text file is left without its
    // picture.
    if (picture.px.empty() || !ocrtool::WritePgm(base + ".pgm", picture)) return false;
    std::ofstream text(base + ".txt");
    for (const std::string& line : lines) text << line << "\n";
    return static_cast<bool>(text);
}

int Cjk(int argc, char** argv) {
    // Exactly one argument after cjk: the output folder.
    if (argc != 3 || argv[2][0] == '-') return Usage();
    if (!MakeFolder(argv[2])) return 1;
    const std::string folder = std::string(argv[2]) + "/";
    const cardgen::KoreanCardText korean;
    // Each Korean card's text file lists the card's fields in this order, with the telephone, fax
    // and mobile numbers each behind a label.
    const std::vector<std::string> koreanLines = {korean.name, korean.title, korean.department, korean.company,
                                                  "전화: " + korean.telephone, "팩스: " + korean.fax,
                                                  "휴대폰: " + korean.mobile, korean.email, korean.web, korean.address};
    bool ok = true;
    const std::pair<cardgen::Distortion, const char*> states[] = {{cardgen::Distortion::Clean, "clean"},
                                                                  {cardgen::Distortion::Blurred, "blurred"},
                                                                  {cardgen::Distortion::QuarterTurn, "turned"},
                                                                  {cardgen::Distortion::Perspective, "perspective"}};
    for (const auto& [distortion, name] : states) {
        // ok is combined with &= so one failure does not skip the remaining pictures; every one is
        // tried and the run fails once at the end.
        ok &= WriteWithText(folder + "korean-card-" + name, cardgen::DrawKoreanCard(korean, distortion), koreanLines);
    }
    ok &= WriteWithText(folder + "chinese-card", cardgen::DrawChineseCard(), cardgen::ChineseCardLines());
    const std::pair<cardgen::PageScript, const char*> pages[] = {{cardgen::PageScript::Korean, "korean"},
                                                                 {cardgen::PageScript::Simplified, "chinese"},
                                                                 {cardgen::PageScript::Traditional, "traditional"}};
    for (const auto& [script, name] : pages) {
        // The upright and turned page of a script are written with the same CjkPageLines.
        ok &= WriteWithText(folder + name + "-page", cardgen::DrawCjkPage(script, false), cardgen::CjkPageLines(script));
        ok &= WriteWithText(folder + name + "-page-turned", cardgen::DrawCjkPage(script, true), cardgen::CjkPageLines(script));
    }
    if (!ok) {
        // The message names the CJK font file as the thing to check.
        std::fprintf(stderr, "cardgen: cannot draw or write the CJK pictures (is %s there?)\n", cardgen::kCjkFont);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Help and the two subcommands are matched before the plain form, which needs exactly one
    // folder argument not starting with '-'.
    if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) return Usage(stdout);
    if (argc >= 2 && std::string(argv[1]) == "corpus") return Corpus(argc, argv);
    if (argc >= 2 && std::string(argv[1]) == "cjk") return Cjk(argc, argv);
    if (argc != 2 || argv[1][0] == '-') return Usage();
    const std::string folder = argv[1];
    if (!MakeFolder(folder)) return 1;
    const struct {
        cardgen::Distortion distortion;
        const char* name;
    } kinds[] = {{cardgen::Distortion::Clean, "card-clean.pgm"},
                 {cardgen::Distortion::Blurred, "card-blurred.pgm"},
                 {cardgen::Distortion::QuarterTurn, "card-turned.pgm"},
                 {cardgen::Distortion::Perspective, "card-perspective.pgm"}};
    for (const auto& k : kinds) {
        // Each distortion is drawn from a default CardText; the clean picture is also placed in
        // the camera scene below.
        const cardgen::Picture picture = cardgen::DrawCard(cardgen::CardText{}, k.distortion);
        if (picture.px.empty() || !ocrtool::WritePgm(folder + "/" + k.name, picture)) {
            std::fprintf(stderr, "cardgen: cannot draw or write %s\n", k.name);
            return 1;
        }
        if (k.distortion == cardgen::Distortion::Clean && !ocrtool::WritePgm(folder + "/card-scene.pgm", Scene(picture))) {
            std::fprintf(stderr, "cardgen: cannot write card-scene.pgm\n");
            return 1;
        }
    }
    // Two uniform 640 x 480 frames: near-white paper at grey 245 and an almost black frame at grey
    // 8.
    const struct {
        std::uint8_t grey;
        const char* name;
    } scenes[] = {{245, "scene-blank.pgm"}, {8, "scene-dark.pgm"}};
    for (const auto& scene : scenes) {
        cardgen::Picture picture;
        picture.width = 640;
        picture.height = 480;
        picture.px.assign(static_cast<std::size_t>(picture.width) * picture.height, scene.grey);
        if (!ocrtool::WritePgm(folder + "/" + scene.name, picture)) {
            std::fprintf(stderr, "cardgen: cannot write %s\n", scene.name);
            return 1;
        }
    }
    const cardgen::Picture page = cardgen::DrawPage();
    // The truth file is written whether or not the page drew; the flush makes a write failure show
    // in the stream's state for the check below.
    std::ofstream truth(folder + "/page.truth.txt");
    for (const std::string& line : cardgen::PageLines()) truth << line << "\n";
    if (page.px.empty() || !ocrtool::WritePgm(folder + "/page-scene.pgm", page) || !truth.flush()) {
        std::fprintf(stderr, "cardgen: cannot draw or write the page\n");
        return 1;
    }
    for (int columns : {2, 3}) {
        // Both column pages keep the default headline on plain paper; their text files hold the
        // headline, then the columns in reading order.
        const cardgen::ColumnPage columnPage = cardgen::DrawColumnPage(columns);
        if (!WriteWithText(folder + "/page-columns-" + std::to_string(columns), columnPage.picture, columnPage.lines)) {
            std::fprintf(stderr, "cardgen: cannot draw or write the page in %d columns\n", columns);
            return 1;
        }
    }
    return 0;
}
