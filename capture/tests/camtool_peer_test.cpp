// camtool's files read by independent programs: ffprobe for the preview
// stream, djpeg for the still.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "lumtest/tempdir.h"

namespace {

// Directory prefix of the built tools. LUM_BINARY_DIR is a build-time macro that is concatenated
// here, so every tool runs from the build tree and not from PATH.
const std::string kBin = std::string(LUM_BINARY_DIR) + "/bin/";

// Runs the command through the shell with stderr discarded and returns all of stdout. If popen
// fails, it returns an empty string and leaves *status untouched, which is why callers preset
// status to -1 so that the assertion fails.
std::string Shell(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int rc = pclose(pipe);
    // For a pipeline such as "djpeg ... | head", this is the exit status of the last command in
    // it.
    if (status) *status = WEXITSTATUS(rc);
    return out;
}

// The shell builtin "command -v" exits 0 only when the program can be found. Tests that need an
// outside reader skip instead of failing when it is absent.
bool Have(const std::string& program) { return std::system(("command -v " + program + " >/dev/null").c_str()) == 0; }

// Each test gets its own device root and output directory. The same root_ is passed as --root to
// both lumreg and camtool, so the value lumreg writes is the one camtool reads.
class CamtoolPeer : public ::testing::Test {
protected:
    void SetCamera(const std::string& source)
    {
        int status = -1;
        // The source is pasted into the command unquoted, so it must be a single shell word.
        Shell(kBin + "lumreg --root " + root_.path().string() + " set 'HKLM\\Platform\\Camera' Source sz " + source, &status);
        // A fatal assertion inside a helper returns only from the helper; the calling test still
        // runs on.
        ASSERT_EQ(status, 0);
    }
    std::string Camtool(const std::string& args, int* status)
    {
        // With --messages, camtool prints the messages it handles. The tests search that text for
        // names such as WM_MAIN_COMMAND.
        return Shell(kBin + "camtool --root " + root_.path().string() + " --messages " + args, status);
    }
    lumtest::TempDir root_;
    lumtest::TempDir out_;
};

}  // namespace

TEST_F(CamtoolPeer, PreviewIsAStreamFfprobeReads)
{
    if (!Have("ffprobe")) GTEST_SKIP() << "ffprobe is not installed";
    SetCamera("pattern");
    const auto file = out_.path() / "preview.y4m";
    int status = -1;
    const std::string printed = Camtool("preview 6 " + file.string() + " --size 7", &status);
    ASSERT_EQ(status, 0) << printed;
    EXPECT_NE(printed.find("WM_MAIN_COMMAND 0x100ca 0x0"), std::string::npos) << printed;
    // -count_frames makes ffprobe read every frame so that nb_read_frames is filled in. nw=1
    // prints bare key=value lines for the find calls below.
    const std::string probe = Shell("ffprobe -v error -count_frames -show_entries stream=width,height,pix_fmt,nb_read_frames "
                                  "-of default=nw=1 " + file.string());
    EXPECT_NE(probe.find("width=176"), std::string::npos) << probe;
    EXPECT_NE(probe.find("height=144"), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_read_frames=6"), std::string::npos) << probe;
}

TEST_F(CamtoolPeer, StillIsAJpegDjpegReads)
{
    if (!Have("djpeg")) GTEST_SKIP() << "djpeg is not installed";
    SetCamera("pattern");
    const auto base = out_.path() / "shot";
    int status = -1;
    const std::string printed = Camtool("still " + base.string() + " --size 4", &status);
    ASSERT_EQ(status, 0) << printed;
    EXPECT_EQ(std::filesystem::file_size(base.string() + "-thumb.yuv"), 153600u);
    // "P6\n640 480\n" is 11 bytes, so the first 16 bytes of djpeg's PNM output always cover it.
    const std::string header = Shell("djpeg -pnm " + base.string() + ".jpg | head -c 16");
    // rfind with start position 0 can only match at offset 0, so this is a starts-with check.
    EXPECT_EQ(header.rfind("P6\n640 480\n", 0), 0u) << header;
}

TEST_F(CamtoolPeer, NoCameraExitsWithTheCode)
{
    SetCamera("none");
    int status = -1;
    const std::string printed = Camtool("info", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(printed.find("0x80070006"), std::string::npos) << printed;
}

TEST_F(CamtoolPeer, ShootSavesTheProgramsPictureThatDjpegReads)
{
    if (!Have("djpeg")) GTEST_SKIP() << "djpeg is not installed";
    SetCamera("pattern");
    int status = -1;
    const std::string printed = Camtool("shoot", &status);
    ASSERT_EQ(status, 0) << printed;
    EXPECT_NE(printed.find("WM_SINGLE_SHOT 0x0 0x10004"), std::string::npos) << printed;
    EXPECT_NE(printed.find("WM_START_RECOGNITION"), std::string::npos) << printed;
    // "saved \My Documents\KVIM\B<yymmdd>001.jpg (N ms)"
    const std::string marker = "saved \\My Documents\\KVIM\\B";
    const auto at = printed.find(marker);
    ASSERT_NE(at, std::string::npos) << printed;
    // The 13 characters after the marker are a 6-character date plus "001.jpg". substr(6) checks
    // only the counter and the extension, so the test does not depend on the day.
    const std::string name = printed.substr(at + marker.size(), 13);
    EXPECT_EQ(name.substr(6), "001.jpg") << name;
    // The device path "\My Documents\KVIM" is expected under root_, with each backslash segment
    // becoming a directory.
    const auto file = root_.path() / "My Documents" / "KVIM" / ("B" + name);
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    // The path is quoted because "My Documents" contains a space.
    const std::string header = Shell("djpeg -pnm '" + file.string() + "' | head -c 16");
    EXPECT_EQ(header.rfind("P6\n1280 960\n", 0), 0u) << header;
}

TEST_F(CamtoolPeer, ShootWithoutACameraSavesNothing)
{
    SetCamera("none");
    int status = -1;
    const std::string printed = Camtool("shoot --auto", &status);
    EXPECT_EQ(status, 1);
    // No "saved \" line appears at all, not even one with a different file name.
    EXPECT_EQ(printed.find("saved \\"), std::string::npos) << printed;
}

// A valid but slow start cue (600 samples at 1 Hz, ten minutes) does not
// hold the recording: it records its second and ends.
TEST_F(CamtoolPeer, ASlowStartCueDoesNotHoldTheRecording)
{
    SetCamera("pattern");
    // Encodes a 32-bit value as four bytes, lowest first. For example, 16 becomes "\x10\0\0\0" and
    // 600 becomes "\x58\x02\0\0".
    auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const std::string body = "WAVEfmt " + u32(16) + std::string("\x01\0\x01\0", 4) + u32(1) + u32(1) +
                             std::string("\x01\0\x08\0", 4) + "data" + u32(600) + std::string(600, '\x80');
    std::filesystem::create_directories(root_.path() / "Windows");
    // The temporary stream is flushed and closed at the end of this statement, before camtool
    // starts. The RIFF size field is the body's length.
    std::ofstream(root_.path() / "Windows" / "StartRecording.wav", std::ios::binary)
        << "RIFF" << u32(static_cast<std::uint32_t>(body.size())) << body;
    int status = -1;
    // timeout stops a camtool that keeps waiting and then exits with a non-zero code, so a held
    // recording fails the EXPECT below instead of hanging the test run.
    const std::string printed = Shell("timeout 120 " + kBin + "camtool --root " + root_.path().string() + " record 1", &status);
    EXPECT_EQ(status, 0) << printed;
}
