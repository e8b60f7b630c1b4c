// jpegtool against libjpeg-turbo's own programs, process against process, on
// a 5120 x 3840 photograph (the card photograph of the test data, decoded at
// 11/8 and cropped), each pair run in turn:
//   Encode  jpegtool encode PIC.ppm OUT.jpg (4:2:0, quality 75) against
//           cjpeg -sample 2x2 -quality 75 (the same sampling and quality, its
//           standard tables, no optimisation: its defaults);
//   Decode  jpegtool decode IN.jpg OUT.ppm against djpeg -nosmooth (chroma
//           replicated, as ours is) on the file cjpeg made.
// Wall time and the CPU time the kernel accounts to each child; both write
// their output to files in the same folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "alternate.h"
#include "process_pair.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 5120, kHeight = 3840;

// In memory where there is a memory file system: a disk's write-back would
// time the disk, not the programs.
const fs::path& Folder()
{
    static const fs::path folder = [] {
        std::error_code error;
        const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path f = base / "lumocr-bench-jpegtool";
        fs::create_directories(f, error);
        return f;
    }();
    return folder;
}

// The photograph scaled up to cover 5120 x 3840 and cropped about its centre,
// written as PPM once per run; empty when the test data is not there.
std::string Picture()
{
    static const std::string path = []() -> std::string {
        FILE* in = std::fopen(LUM_TESTDATA "/cards/business-card-english.jpg", "rb");
        if (in == nullptr) {
            return "";
        }
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr jerr{};
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, in);
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_RGB;
        cinfo.scale_num = 11;
        cinfo.scale_denom = 8;
        jpeg_start_decompress(&cinfo);
        const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
        std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = rgb.data() + static_cast<size_t>(cinfo.output_scanline) * w * 3;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(in);
        if (w < kWidth || h < kHeight) {
            return "";
        }
        const std::string out = (Folder() / "picture.ppm").string();
        FILE* f = std::fopen(out.c_str(), "wb");
        if (f == nullptr) {
            return "";
        }
        std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
        const int left = (w - kWidth) / 2, top = (h - kHeight) / 2;
        for (int y = 0; y < kHeight; ++y) {
            std::fwrite(rgb.data() + (static_cast<size_t>(top + y) * w + left) * 3, 1, kWidth * 3, f);
        }
        return std::fclose(f) == 0 ? out : "";
    }();
    return path;
}

const std::string kJpegtool = LUM_BINARY_DIR "/bin/jpegtool";

void Compare(benchmark::State& state, const std::vector<std::string>& ours, const std::vector<std::string>& peer)
{
    const std::string oursFailed = ours[0] + " failed", peerFailed = peer[0] + " failed";
    benchpair::AlternateRuns(
        state, [&] { return benchpair::Spawn(ours); }, [&] { return benchpair::Spawn(peer); }, oursFailed.c_str(),
        peerFailed.c_str());
}

void Encode(benchmark::State& state)
{
    const std::string picture = Picture();
    if (picture.empty()) {
        state.SkipWithError("no picture: the test data is not there");
        return;
    }
    Compare(state, {kJpegtool, "encode", picture, (Folder() / "ours.jpg").string(), "--quality", "75"},
            {"cjpeg", "-sample", "2x2", "-quality", "75", "-outfile", (Folder() / "peer.jpg").string(), picture});
}

void Decode(benchmark::State& state)
{
    const std::string picture = Picture();
    const std::string jpeg = (Folder() / "in.jpg").string();
    if (picture.empty() || !benchpair::Spawn({"cjpeg", "-sample", "2x2", "-quality", "75", "-outfile", jpeg, picture}).ok) {
        state.SkipWithError("no picture: the test data or cjpeg is not there");
        return;
    }
    Compare(state, {kJpegtool, "decode", jpeg, (Folder() / "ours.ppm").string()},
            {"djpeg", "-nosmooth", "-outfile", (Folder() / "peer.ppm").string(), jpeg});
}

}  // namespace

BENCHMARK(Encode)->Iterations(21)->Unit(benchmark::kMillisecond);
BENCHMARK(Decode)->Iterations(21)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    const int status = benchpair::RunWithRatios(argc, argv);
    std::error_code error;
    fs::remove_all(Folder(), error);
    return status;
}
