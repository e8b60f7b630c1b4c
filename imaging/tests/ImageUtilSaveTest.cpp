/*
 * Exercises CImageUtil's save paths end to end: each picture is written through the device path
 * layer into a fresh temporary root, read back from the host side, and parsed with savertest::Read
 * to check its size, thumbnail, EXIF fields or quantisation tables. SetUp points the device root
 * at the fixture's temporary directory, so a device path such as \pic.jpg lands inside that
 * directory and goes away with it. The cases cover the file and memory encoders, the still wrapper
 * that keeps a camera stream, size limits checked before a file is made, and failures that must
 * leave earlier files as they were.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ImageUtil.h"
#include "lumtest/tempdir.h"
#include "plat/device.h"
#include "saver_test_support.h"

namespace fs = std::filesystem;

namespace {

class ImageUtilSave : public ::testing::Test {
protected:
    // Runs before each test, so Host and the saver both resolve device paths into this test's own
    // directory.
    void SetUp() override { plat::SetDeviceRoot(root.path()); }

    // Translates a device path to the host file it lands on under the temporary root; the
    // mapping's result is dereferenced directly, so only pass paths the mapping accepts.
    fs::path Host(const std::wstring& device) const { return *plat::MapDevicePath(device.c_str()); }

    // Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector.
    std::vector<uint8_t> ReadDevice(const std::wstring& device) const
    {
        std::ifstream in(Host(device), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Builds a deterministic little-endian RGB565 buffer, two bytes per pixel, each pair holding
    // (i*7919)>>4 cut to 16 bits; for byte offset 2 that is 15838>>4 = 989, stored as 0xDD then
    // 0x03.
    static std::vector<uint8_t> Rgb565Pattern(int w, int h)
    {
        std::vector<uint8_t> px(static_cast<size_t>(w) * h * 2);
        for (size_t i = 0; i < px.size(); i += 2) {
            uint16_t v = static_cast<uint16_t>((i * 7919) >> 4);
            px[i] = static_cast<uint8_t>(v);
            px[i + 1] = static_cast<uint8_t>(v >> 8);
        }
        return px;
    }

    // Local date in EXIF's colon-separated year:month:day form, compared with the first ten
    // characters of DateTimeOriginal.
    static std::string Today()
    {
        SYSTEMTIME t{};
        GetLocalTime(&t);
        char text[32];
        std::snprintf(text, sizeof text, "%04u:%02u:%02u", t.wYear, t.wMonth, t.wDay);
        return text;
    }

    lumtest::TempDir root;
    // Default camera values from the support helper; tests copy it before changing fields so every
    // case starts from the same set.
    const ExifValues camera = savertest::Camera();
};

}  // namespace

// Pictures 256 and 272 wide keep a thumbnail of their own size, while 640 and 1280 wide both get
// 320x240; the same device file is rewritten on each pass, so each read sees only the latest save.
TEST_F(ImageUtilSave, ThumbnailSizeFollowsThePictureSize)
{
    struct Case {
        int w, h, thumbW, thumbH;
    } cases[] = {{256, 192, 256, 192}, {272, 204, 272, 204}, {1280, 960, 320, 240}, {640, 480, 320, 240}};
    for (const Case& c : cases) {
        auto px = Rgb565Pattern(c.w, c.h);
        ASSERT_EQ(CImageUtil::SaveJpegFromBuffer(L"\\pic.jpg", px.data(), c.w, c.h, 1, camera), S_OK) << c.w;
        savertest::Reading r = savertest::Read(ReadDevice(L"\\pic.jpg"));
        ASSERT_TRUE(r.ok) << c.w;
        EXPECT_EQ(r.width, c.w);
        EXPECT_EQ(r.thumbWidth, c.thumbW) << c.w << "x" << c.h;
        EXPECT_EQ(r.thumbHeight, c.thumbH) << c.w << "x" << c.h;
        EXPECT_EQ(r.make, "VELMORA");
        EXPECT_EQ(r.pixelX, static_cast<uint32_t>(c.w));
    }
}

// One camera setting gives two encoder qualities, a higher one for files and a lower one for
// memory; setting 1, for example, must match the tables of a reference encode at 80 for the file
// and 70 for the buffer.
TEST_F(ImageUtilSave, QualityFollowsTheCameraSetting)
{
    auto px = Rgb565Pattern(64, 48);
    struct Case {
        int setting, fileQuality, memoryQuality;
    } cases[] = {{0, 95, 85}, {1, 80, 70}, {3, 50, 40}};
    for (const Case& c : cases) {
        ExifValues values = camera;
        values.quality = c.setting;
        ASSERT_EQ(CImageUtil::SaveJpegFromBuffer(L"\\q.jpg", px.data(), 64, 48, 1, values), S_OK);
        // Comparing only the main picture's quantisation tables with a reference encode pins the
        // quality without depending on the entropy-coded bytes.
        EXPECT_EQ(savertest::MainQuantTables(ReadDevice(L"\\q.jpg")),
                  savertest::MainQuantTables(savertest::ReferenceJpeg(px.data(), 64, 48, 7, c.fileQuality)))
            << c.setting;
        // The memory saver returns the number of bytes written, 0 on failure, so the buffer is cut
        // to that count before it is parsed.
        std::vector<uint8_t> memory(1 << 20);
        DWORD n = CImageUtil::SaveJpegFromBuffer(memory.data(), static_cast<DWORD>(memory.size()), px.data(), 64,
                                                 48, 1, values);
        ASSERT_GT(n, 0u);
        memory.resize(n);
        EXPECT_EQ(savertest::MainQuantTables(memory),
                  savertest::MainQuantTables(savertest::ReferenceJpeg(px.data(), 64, 48, 7, c.memoryQuality)))
            << c.setting;
    }
}

TEST_F(ImageUtilSave, MemorySaverStopsAtItsCapacity)
{
    // Built from an empty ExifValues rather than the fixture so make and model are known strings;
    // white balance 3 must come back as 1.
    ExifValues values;
    values.make = "VELMORA Electronics";
    values.model = "Norvale VMX-k250";
    values.whiteBalance = 3;
    values.orientation = 6;  // memory pictures stand upright whatever the camera says
    auto px = Rgb565Pattern(64, 48);
    std::vector<uint8_t> out(1 << 20);
    DWORD n =
        CImageUtil::SaveJpegFromBuffer(out.data(), static_cast<DWORD>(out.size()), px.data(), 64, 48, 1, values);
    ASSERT_GT(n, 100u);
    out.resize(n);
    // The stream ends with EOI and the encoder's zero padding to a word.
    std::string tail(out.end() - 6, out.end());
    // Six bytes leave room for the two EOI bytes plus up to four bytes of padding.
    EXPECT_NE(tail.find("\xFF\xD9"), std::string::npos);
    savertest::Reading r = savertest::Read(out);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.make, "VELMORA Electronics");
    EXPECT_EQ(r.model, "Norvale VMX-k250");
    EXPECT_EQ(r.whiteBalance, 1);
    EXPECT_EQ(r.orientation, 1);
    // Memory pictures carry no thumbnail.
    EXPECT_EQ(r.thumbWidth, 0);
    // A buffer exactly one byte shorter than the stream just produced must give 0: the memory
    // saver refuses instead of writing a cut stream.
    std::vector<uint8_t> small(n - 1);
    EXPECT_EQ(CImageUtil::SaveJpegFromBuffer(small.data(), n - 1, px.data(), 64, 48, 1, values), 0u);
}

TEST_F(ImageUtilSave, StillKeepsTheStreamAndCarriesTheCameraValues)
{
    auto stream = savertest::CameraStream(640, 480);
    auto still = savertest::StillBuffer(stream);
    ExifValues values = camera;
    values.orientation = 6;
    values.latitude = 37.5;
    values.longitude = 127.25;
    values.quality = 3;  // the still keeps the camera's stream: no quality of ours
    ASSERT_EQ(CImageUtil::SaveJpegWithThumbnail(L"\\nofix.jpg", still.data(), static_cast<DWORD>(still.size()), 0,
                                                values),
              S_OK);
    // Both saves already carry latitude and longitude; only the one made with hasPosition set may
    // hold GPS degrees, 37 from 37.5.
    values.hasPosition = true;
    ASSERT_EQ(
        CImageUtil::SaveJpegWithThumbnail(L"\\fix.jpg", still.data(), static_cast<DWORD>(still.size()), 0, values),
        S_OK);

    savertest::Reading fix = savertest::Read(ReadDevice(L"\\fix.jpg"));
    ASSERT_TRUE(fix.ok);
    EXPECT_EQ(fix.make, "VELMORA");
    EXPECT_EQ(fix.model, "VMX-k410");
    EXPECT_EQ(fix.width, 640);
    EXPECT_EQ(fix.pixelX, 640u);  // the wrapped stream's size
    EXPECT_EQ(fix.pixelY, 480u);
    EXPECT_EQ(fix.orientation, 6);
    EXPECT_EQ(fix.thumbWidth, 320);
    EXPECT_EQ(fix.thumbHeight, 240);
    // The date comes from the moment of saving, not from the camera values, so it is compared with
    // today's local date.
    EXPECT_EQ(fix.dateTimeOriginal.substr(0, 10), Today());
    EXPECT_EQ(fix.gpsLatitudeDegrees, 37u);
    EXPECT_EQ(savertest::Read(ReadDevice(L"\\nofix.jpg")).gpsLatitudeDegrees, 0u);
}

TEST_F(ImageUtilSave, StillSizesAreCheckedBeforeTheFileIsMade)
{
    auto stream = savertest::CameraStream(64, 48);
    // A stream padded after its end to the largest size accepted, and one byte more.
    std::vector<uint8_t> largest = stream;
    largest.resize(CImageUtil::kMaxStillStream, 0);
    auto still = savertest::StillBuffer(largest);
    EXPECT_EQ(CImageUtil::SaveJpegWithThumbnail(L"\\max.jpg", still.data(), static_cast<DWORD>(still.size()), 0,
                                                camera),
              S_OK);
    EXPECT_TRUE(fs::exists(Host(L"\\max.jpg")));

    // One byte past kMaxStillStream must now give E_FAIL, and a thumbnail frame alone is too short
    // to give anything else.
    largest.push_back(0);
    still = savertest::StillBuffer(largest);
    EXPECT_EQ(CImageUtil::SaveJpegWithThumbnail(L"\\over.jpg", still.data(), static_cast<DWORD>(still.size()), 0,
                                                camera),
              E_FAIL);
    auto frameOnly = savertest::ThumbnailFrame();
    EXPECT_EQ(CImageUtil::SaveJpegWithThumbnail(L"\\short.jpg", frameOnly.data(),
                                                static_cast<DWORD>(frameOnly.size()), 0, camera),
              E_FAIL);
    // The whole root is scanned because a refused save must leave no file whose name starts with
    // over, a temporary one included.
    for (const fs::directory_entry& e : fs::directory_iterator(root.path()))
        EXPECT_NE(e.path().filename().string().substr(0, 4), "over") << e.path();
    EXPECT_FALSE(fs::exists(Host(L"\\short.jpg")));
}

TEST_F(ImageUtilSave, FailuresLeaveNoPartialPicture)
{
    { std::ofstream(root.path() / "keep.jpg") << "old"; }
    // Where the temporary file would go stands a folder: nothing can be written.
    fs::create_directory(root.path() / "keep.jpg.part");
    auto px = Rgb565Pattern(64, 48);
    // The save fails, and keep.jpg must still hold its three old bytes: a failed save never
    // replaces the existing picture.
    EXPECT_EQ(CImageUtil::SaveJpegFromBuffer(L"\\keep.jpg", px.data(), 64, 48, 1, camera), E_FAIL);
    EXPECT_EQ(ReadDevice(L"\\keep.jpg"), (std::vector<uint8_t>{'o', 'l', 'd'}));

    auto still = savertest::StillBuffer(savertest::CameraStream(64, 48));
    // A device path inside a folder that does not exist must fail as well.
    EXPECT_EQ(CImageUtil::SaveJpegWithThumbnail(L"\\no folder\\a.jpg", still.data(),
                                                static_cast<DWORD>(still.size()), 0, camera),
              E_FAIL);
    // An encoder refusal comes back as its own code, before any file.
    HRESULT bad = CImageUtil::SaveJpegFromBuffer(L"\\bad.jpg", px.data(), 0, 48, 1, camera);
    // Width 0 yields a negative HRESULT other than E_FAIL, and neither the target nor its .part
    // file appears.
    EXPECT_LT(bad, 0);
    EXPECT_NE(bad, E_FAIL);
    EXPECT_FALSE(fs::exists(Host(L"\\bad.jpg")));
    EXPECT_FALSE(fs::exists(root.path() / "bad.jpg.part"));
}

// A 320x240 frame at 1.5 bytes per pixel, all 128, is saved with a 16-bit DIB overlay painted
// magenta with a red square; only a readable 320-wide JPEG is checked.
TEST_F(ImageUtilSave, FrameWithOverlayIsSavedAsRgb)
{
    std::vector<uint8_t> frame(320 * 240 * 3 / 2, 128);
    HBITMAP overlay = CImageUtil::CreateDIB(320, 240, 16, nullptr, TRUE);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, overlay);
    RECT all{0, 0, 320, 240}, mark{10, 10, 50, 50};
    HBRUSH key = CreateSolidBrush(RGB(255, 0, 255)), red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, key);
    FillRect(dc, &mark, red);
    // The bitmap is deselected and the DC and brushes deleted before saving, so the overlay is not
    // selected into any DC while SaveJpegWithFrame uses it.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(key);
    DeleteObject(red);
    EXPECT_EQ(CImageUtil::SaveJpegWithFrame(L"\\framed.jpg", frame.data(), overlay, camera), S_OK);
    savertest::Reading r = savertest::Read(ReadDevice(L"\\framed.jpg"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.width, 320);
    DeleteObject(overlay);
}
