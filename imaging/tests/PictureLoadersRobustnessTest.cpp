// Hostile files through every picture loader: the decoder's crash corpus,
// and cut or flipped BMP, PNG and GIF files. Each gives an answer, no crash.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ImageDecoder.h"
#include "ImageFactory.h"
#include "JpegDecoderTestSupport.h"
#include "lumtest/tempdir.h"
#include "picture_files.h"
#include "plat/device.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh temporary directory as the device root. A file written there as root/name
// is passed to the loaders as a backslash followed by that name.
class PictureLoadersRobustness : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetDeviceRoot(root.path());
        // The decoders are registered after the root is set, before any test body runs.
        RegisterPictureDecoders();
    }
    // Every loader once; what they answer is theirs, they must only return.
    void ThroughEveryLoader(const std::vector<uint8_t>& bytes, const std::string& ext)
    {
        // The counter only grows within a test, so each call writes its own numbered file (0.jpg,
        // 1.bmp, ...) and never reuses an earlier one.
        std::string name = std::to_string(counter++);
        name.append(ext);
        jpegtest::WriteFile(root.path() / name, bytes);
        // The name is widened char by char; it holds only digits and an ASCII extension, so the
        // copy is exact.
        std::wstring path(name.begin(), name.end());
        path.insert(path.begin(), L'\\');
        if (HBITMAP bm = SHLoadImageFile(path.c_str()))
            DeleteObject(bm);
        if (HBITMAP bm = CImageDecoder::GetInstance()->DecodeFileToDIB(nullptr, path.c_str(), 91, 64))
            DeleteObject(bm);
        // The grey buffer is released with std::free, so this result is treated as malloc-owned.
        if (BYTE* grey = CImageDecoder::GetInstance()->DecodeJpegThumbnailToGray(path.c_str()))
            std::free(grey);
        // bitmap starts null, so a failed decode that writes nothing leaves nothing to release.
        IBitmapImage* bitmap = nullptr;
        CeImageFactory::GetInstance()->DecodeFileToBitmap(path.c_str(), &bitmap);
        if (bitmap)
            bitmap->Release();
    }
    lumtest::TempDir root;
    int counter = 0;
};

}  // namespace

TEST_F(PictureLoadersRobustness, CrashCorpus)
{
    fs::path corpus = lumtest::TestData("jpeg-decoder/crashtest");
    ASSERT_TRUE(fs::exists(corpus));
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(corpus)) {
        // Directories, the corpus's .md notes and files over 4 MiB (4u << 20 = 4,194,304 bytes)
        // are skipped.
        if (!e.is_regular_file() || e.path().extension() == ".md" || e.file_size() > (4u << 20))
            continue;
        SCOPED_TRACE(e.path().string());
        ThroughEveryLoader(jpegtest::ReadFile(e.path()), ".jpg");
        ++files;
    }
    // More than five files must have gone through, so an empty or misplaced corpus fails instead
    // of passing with nothing checked.
    EXPECT_GT(files, 5);
}

TEST_F(PictureLoadersRobustness, CutAndFlippedFiles)
{
    picturetest::Rgb pic = picturetest::HalfRedHalfBlue(40, 30);
    struct Kind {
        std::vector<uint8_t> bytes;
        const char* ext;
    } kinds[] = {{picturetest::Bmp8(pic), ".bmp"},
                 {picturetest::Bmp565(pic), ".bmp"},
                 {picturetest::Png(pic, true), ".png"},
                 {picturetest::Gif(pic, true), ".gif"},
                 {picturetest::Jpeg(pic), ".jpg"}};
    for (const Kind& k : kinds) {
        // The step is 1 + size / 23, giving about 23 cuts starting at 0. For example, a 1000-byte
        // file is cut at 0, 44, 88, ... up to 968.
        for (size_t cut = 0; cut < k.bytes.size(); cut += 1 + k.bytes.size() / 23)
            ThroughEveryLoader(picturetest::Cut(k.bytes, cut), k.ext);
        // One byte flipped at a time across the headers.
        for (size_t at = 0; at < std::min<size_t>(k.bytes.size(), 80); at += 3) {
            std::vector<uint8_t> flipped = k.bytes;
            // XOR with 0xA5 flips four of the eight bits, so every chosen byte takes a different
            // value.
            flipped[at] ^= 0xA5;
            ThroughEveryLoader(flipped, k.ext);
        }
    }
}

// Hostile files every loader refuses alike, before it allocates what their
// headers claim: the shell's loader and the factory's road over a stream.
TEST_F(PictureLoadersRobustness, HostileFilesAreRefusedByTheShellAndTheFactoryAlike)
{
    const std::vector<uint8_t> bmp = picturetest::Bmp24(picturetest::HalfRedHalfBlue(40, 30), false);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;  // empty: a folder of that name, or a pipe for ".pipe"
        const char* ext;
        int width;  // 0: refused
        int height;
    };
    // The large-screen GIF expects 1 x 1: the result follows the frame's size, not the screen's.
    const Case cases[] = {
        {"a folder", {}, ".bmp", 0, 0},
        {"a pipe", {}, ".pipe", 0, 0},
        {"a BMP cut by 1 byte", picturetest::Cut(bmp, bmp.size() - 1), ".bmp", 0, 0},
        {"a BMP cut by 10 bytes", picturetest::Cut(bmp, bmp.size() - 10), ".bmp", 0, 0},
        {"a 206-byte PNG claiming 16384 x 16384", picturetest::PngHeader(16384, 16384, 206), ".png", 0, 0},
        {"a PNG above 16384 a side", picturetest::PngHeader(16385, 1, 206), ".png", 0, 0},
        {"a GIF frame of 16384 x 16384 in 35 bytes", picturetest::GifOneFrame(16384, 16384, 16384, 16384), ".gif", 0, 0},
        {"a GIF screen of 16384 x 16384 around a 1 x 1 frame", picturetest::GifOneFrame(16384, 16384, 1, 1), ".gif", 1, 1},
        {"a whole BMP", bmp, ".bmp", 40, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = std::to_string(counter++) + c.ext;
        // Empty bytes with ".pipe" make a named FIFO, and other empty cases make a directory.
        // Neither is a regular file.
        if (c.bytes.empty() && std::string(c.ext) == ".pipe")
            ASSERT_EQ(::mkfifo((root.path() / name).c_str(), 0600), 0);
        else if (c.bytes.empty())
            fs::create_directory(root.path() / name);
        else
            jpegtest::WriteFile(root.path() / name, c.bytes);
        const std::wstring path = L"\\" + std::wstring(name.begin(), name.end());
        HBITMAP shell = SHLoadImageFile(path.c_str());
        BITMAP info{};
        if (shell)
            GetObjectW(shell, sizeof info, &info);
        // A width of 0 means refused, so the shell must return null exactly then. info stays
        // zeroed in that case, so width and height compare as 0.
        EXPECT_EQ(shell != nullptr, c.width != 0);
        EXPECT_EQ(info.bmWidth, c.width);
        EXPECT_EQ(info.bmHeight, c.height);
        if (shell)
            DeleteObject(shell);
        IBitmapImage* bitmap = nullptr;
        // The factory must answer 1 exactly when a picture is expected and 0 when it is refused,
        // matching the shell's verdict.
        EXPECT_EQ(CeImageFactory::GetInstance()->DecodeFileToBitmap(path.c_str(), &bitmap), c.width != 0 ? 1 : 0);
        if (bitmap)
            bitmap->Release();
    }
}
