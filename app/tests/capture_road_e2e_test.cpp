// The camera road of lumocr as a user takes it: the automatic shot, a
// still that fails, a volume that fills during a series.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lumocr_run.h"

namespace {

namespace fs = std::filesystem;
using lumrun::Device;
using lumrun::Outcome;

int Pictures(const lumtest::TempDir& dir)
{
    const fs::path folder = fs::path(Device(dir)) / "My Documents" / "KVIM";
    int found = 0;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            found += entry.path().extension() == ".jpg";
    return found;
}

// The shutter is the user's: the card guide without the automatic shot.
void ShutterOnly(const lumtest::TempDir& dir)
{
    lumrun::Lumreg(dir, "set 'HKCU\\SOFTWARE\\Quarlo\\LumOCR' EnableAutoFocus dword 0");
}

}  // namespace

// Card mode on the drawn sample card: nobody presses a key, the edges are
// found, the picture is taken and read, and the card view opens. The shot
// waits out the mode notice's 3 s, whose preview frames the idle clock still
// draws one by one at the machine's pace (some 5 s of real time under
// ThreadSanitizer on two busy cores); the first look after it finds the card.
TEST(CaptureRoadE2E, CardModeTakesTheCardByItselfAndOpensTheCardView)
{
    lumtest::TempDir dir;
    Outcome r = lumrun::Lumocr(dir, std::string(lumrun::kStarted) +
                                        "wait-file \"\\My Documents\\KVIM\\B*.jpg\" 30000\n"
                                        "wait-window Textiva 120000\n"
                                        "wait-log \"card view laid out\" 20000\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("CMD_PREVIEW_AUTO_SHOT GO!"), std::string::npos) << r.output;
    EXPECT_EQ(Pictures(dir), 1);
}

// A still the camera fails to take leaves the preview taking the shutter:
// the next press takes the picture.
TEST(CaptureRoadE2E, AFailedStillIsFollowedByAShutterThatWorks)
{
    lumtest::TempDir dir;
    ShutterOnly(dir);
    Outcome r = lumrun::Lumocr(dir, std::string(lumrun::kStarted) +
                                        "reg \"HKLM\\Platform\\Camera\" Still dword 0\n"
                                        "key APP3\n"
                                        "wait-log \"PREVIEW_CAMERA - the still failed\" 20000\n"
                                        "reg \"HKLM\\Platform\\Camera\" Still dword 1\n"
                                        "key APP3\n"
                                        "wait-file \"\\My Documents\\KVIM\\B*.jpg\" 20000\n"
                                        "wait-window Textiva 120000\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("the still capture fails"), std::string::npos) << r.output;
    EXPECT_EQ(Pictures(dir), 1);
}

// The volume fills during a series: the next shutter gives the storage
// popup, and the set taken so far is not sent to the recognition.
TEST(CaptureRoadE2E, AFullVolumeDuringASeriesGivesItsPopupAndStartsNoRecognition)
{
    lumtest::TempDir dir;
    ShutterOnly(dir);
    Outcome r = lumrun::Lumocr(dir, std::string(lumrun::kStarted) +
                                        "tap 374 120\n"
                                        "wait-log \"CMD_SWITCH_SINGLE_MULTI 0\" 20000\n"
                                        "key APP3\n"
                                        "wait-file \"\\My Documents\\KVIM\\B??????001.jpg\" 20000\n"
                                        "wait-log \"TM_GOBACK_PREVIEW\" 20000\n"
                                        "wait-log \"PREVIEW_CAMERA - ready for input\" 60000\n"
                                        "reg \"HKLM\\Platform\\Disk\" FreeKB dword 0\n"
                                        "key APP3\n"
                                        "wait-log \"POPUP MAKE END\" 30000\n"
                                        "wait 3000\n"
                                        "reg \"HKLM\\Platform\\Disk\" FreeKB dword 1000000\n");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("progress panel shown"), std::string::npos) << r.output;
    EXPECT_EQ(Pictures(dir), 1);
}
