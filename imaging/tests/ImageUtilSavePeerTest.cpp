// The still saver's file read by exiftool, exiv2 and libjpeg.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "ImageDecoder.h"
#include "ImageUtil.h"
#include "JpegDecoderTestSupport.h"
#include "lumtest/tempdir.h"
#include "plat/device.h"
#include "saver_test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs a command through popen and returns its standard output; a failed popen leaves the pointer
// null and gives an empty string, and the exit status is ignored.
std::string Shell(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::array<char, 4096> buf;
    size_t n;
    while (pipe && (n = std::fread(buf.data(), 1, buf.size(), pipe.get())) > 0)
        out.append(buf.data(), n);
    return out;
}

// Each "name: value" line becomes an entry, split at the first colon-space; lines without one are
// skipped and a repeated name keeps its last value.
std::map<std::string, std::string> Tags(const std::string& command)
{
    std::map<std::string, std::string> tags;
    std::istringstream in(Shell(command));
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(": ");
        if (colon != std::string::npos)
            tags[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return tags;
}

class ImageUtilSavePeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetDeviceRoot(root.path());
        RegisterPictureDecoders();
        stream = savertest::CameraStream(1280, 960);
        auto still = savertest::StillBuffer(stream);
        ExifValues values = savertest::Camera();
        // The first file is saved before hasPosition is set, so nofix.jpg should carry no GPS tags
        // while the second file should.
        values.orientation = 8;
        values.latitude = 37.5;
        values.longitude = -122.25;
        values.altitude = 12.5f;
        ASSERT_EQ(CImageUtil::SaveJpegWithThumbnail(L"\\nofix.jpg", still.data(), static_cast<DWORD>(still.size()), 0,
                                                    values),
                  S_OK);
        values.hasPosition = true;
        ASSERT_EQ(CImageUtil::SaveJpegWithThumbnail(L"\\B261211001.jpg", still.data(),
                                                    static_cast<DWORD>(still.size()), 0, values),
                  S_OK);
        file = root.path() / "B261211001.jpg";
    }
    static std::string Quoted(const fs::path& p)
    {
        // Single quotes keep spaces in the path together as one shell argument.
        std::string q = p.string();
        q.insert(q.begin(), '\'');
        q.push_back('\'');
        return q;
    }

    lumtest::TempDir root;
    std::vector<uint8_t> stream;
    fs::path file;
};

}  // namespace

TEST_F(ImageUtilSavePeer, ExiftoolAndExiv2ReadTheCameraValues)
{
    // -S prints "Tag: value" lines for Tags, -n gives numbers (orientation 8, signed decimal
    // degrees), and 2>&1 folds any error text into the parsed output.
    auto tags = Tags("exiftool -S -n " + Quoted(file) + " 2>&1");
    EXPECT_EQ(tags["Make"], "VELMORA");
    EXPECT_EQ(tags["Model"], "VMX-k410");
    EXPECT_EQ(tags["ExifImageWidth"], "1280");
    EXPECT_EQ(tags["ExifImageHeight"], "960");
    EXPECT_EQ(tags["ImageWidth"], "1280");
    EXPECT_EQ(tags["Orientation"], "8");
    SYSTEMTIME t{};
    GetLocalTime(&t);
    char today[32];
    // DateTimeOriginal begins with the date as YYYY:MM:DD, so only its first 10 characters are
    // compared with the local date.
    std::snprintf(today, sizeof today, "%04u:%02u:%02u", t.wYear, t.wMonth, t.wDay);
    EXPECT_EQ(tags["DateTimeOriginal"].substr(0, 10), today);
    EXPECT_NEAR(std::atof(tags["GPSLatitude"].c_str()), 37.5, 1e-4);
    EXPECT_NEAR(std::atof(tags["GPSLongitude"].c_str()), -122.25, 1e-4);
    EXPECT_NEAR(std::atof(tags["GPSAltitude"].c_str()), 12.5, 0.05);
    EXPECT_EQ(tags.count("GPSLatitude"), 1u);
    EXPECT_EQ(Tags("exiftool -S " + Quoted(root.path() / "nofix.jpg")).count("GPSLatitude"), 0u);

    // The embedded thumbnail is a 320 x 240 JPEG.
    fs::path thumb = root.path() / "thumb.jpg";
    // -b writes the thumbnail's raw bytes, which the shell redirect stores as a JPEG file.
    Shell("exiftool -b -ThumbnailImage " + Quoted(file) + " > " + Quoted(thumb));
    auto thumbTags = Tags("exiftool -S " + Quoted(thumb));
    EXPECT_EQ(thumbTags["ImageWidth"], "320");
    EXPECT_EQ(thumbTags["ImageHeight"], "240");

    // Nothing for the validator to remark on, minor remarks included.
    std::istringstream warnings(Shell("exiftool -validate -warning -a " + Quoted(file)));
    std::string line;
    while (std::getline(warnings, line))
        EXPECT_NE(line.rfind("Warning", 0), 0u) << line;
    // sed turns the first run of spaces into ": " so that Tags can split exiv2's key and value
    // columns.
    auto exiv2 = Tags("exiv2 -PEkv " + Quoted(file) + " 2>&1 | sed 's/  */: /'");
    EXPECT_EQ(exiv2["Exif.Image.Make"], "VELMORA");
    EXPECT_EQ(exiv2.count("Exif.GPSInfo.GPSLatitude"), 1u);
    // Standard output is discarded and only standard error is kept, so any message exiv2 prints
    // there fails the test.
    EXPECT_EQ(Shell("exiv2 -pa " + Quoted(file) + " 2>&1 >/dev/null"), "");
}

TEST_F(ImageUtilSavePeer, TheWrappedStreamDecodesToTheSamePixels)
{
    fs::path raw = root.path() / "camera.jpg";
    jpegtest::WriteFile(raw, stream);
    std::string ours = Shell("djpeg -ppm " + Quoted(file));
    std::string camera = Shell("djpeg -ppm " + Quoted(raw));
    // A 1280 x 960 PPM holds 3 bytes per pixel plus its header, so anything smaller means djpeg
    // failed.
    ASSERT_GT(camera.size(), 1280u * 960u * 3u);
    EXPECT_TRUE(ours == camera) << "djpeg sees other pixels";
}

TEST_F(ImageUtilSavePeer, GreyThumbnailFollowsLibjpegThroughTheTable)
{
    fs::path thumb = root.path() / "thumb.jpg";
    Shell("exiftool -b -ThumbnailImage " + Quoted(file) + " > " + Quoted(thumb));
    jpegtest::Picture peer = jpegtest::PeerDecode(jpegtest::ReadFile(thumb), "rgb");
    ASSERT_EQ(peer.width, 320u);
    ASSERT_EQ(peer.height, 240u);
    BYTE* grey = CImageDecoder::GetInstance()->DecodeJpegThumbnailToGray(L"\\B261211001.jpg");
    ASSERT_TRUE(grey);
    int worst = 0;
    for (size_t i = 0; i < 320u * 240u; ++i) {
        const uint8_t* p = &peer.pixels[3 * i];
        // The peer's RGB is cut to RGB565 by dropping low bits, so GreyOf gets the same kind of
        // input as the decoder's grey; the check allows at most 6 levels of difference.
        WORD v = static_cast<WORD>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
        worst = std::max(worst, std::abs(grey[i] - CImageDecoder::GreyOf(v)));
    }
    std::free(grey);
    EXPECT_LE(worst, 6);
}
