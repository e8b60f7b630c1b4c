// The camera, common and camcorder controls over the platform's camera: the
// values they send the driver, what they keep when it refuses, zoom and
// self-timer, the preview frame and the shot list.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "app_messages.h"
#include "camcorder_control.h"
#include "camera_control.h"
#include "capture_fixture.h"
#include "common_control.h"
#include "dshow_control.h"
#include "file_control.h"
#include "plat/camera.h"
#include "plat/clock.h"
#include "plat/debug.h"
#include "plat/file.h"
#include "plat/registry.h"
#include "plat/utf.h"
#include "settings.h"
#include "shot_control.h"

using plat::camera::Face;

namespace {

// Pairs one setter call with the single driver set it must produce: the interface, the property
// number and the value.
struct SentCase {
    const char* name;
    std::function<void()> call;
    Face face;
    long property;
    long value;
};

CCommonControl* Common() { return CCommonControl::GetInstance(); }

// Real time only bounds a wait for another thread.
bool WaitUntil(const std::function<bool()>& done)
{
    // Polls every millisecond, up to 5000 times or about 5 s, then checks once more so that a
    // result arriving at the very end still counts.
    for (int i = 0; i < 5000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}
CCameraControl* Camera() { return CCameraControl::GetInstance(); }

}  // namespace

// The capture fixture is used unchanged, under a name for these tests.
class CameraControls : public CaptureFixture {};

TEST_F(CameraControls, SettersSendTheDriverTheirCodes)
{
    SetCameraSource(L"pattern");
    StartCamera();
    // Every call must send exactly one set; out-of-range inputs still send one, with a value
    // unlike the in-range ones, as EV 12 sends 750 where EV 7 sends 5750.
    const SentCase cases[] = {
        {"EV 7", [] { Common()->SetEV(7); }, Face::VideoProcAmp, 0, 5750},
        {"EV out of range", [] { Common()->SetEV(12); }, Face::VideoProcAmp, 0, 750},
        {"ISO 3", [] { Common()->SetISO(3, 1); }, Face::CameraControl, 3, 913},
        {"ISO out of range", [] { Common()->SetISO(9, 1); }, Face::CameraControl, 3, 910},
        {"white balance 2", [] { Common()->SetWhiteBalance(2); }, Face::VideoProcAmp, 7, 288},
        {"metering 0", [] { Common()->SetMetering(0, 1); }, Face::CameraControl, 3, 952},
        {"fps 120", [] { Common()->SetFPS(120); }, Face::CameraControl, 3, 899},
        {"fps 12", [] { Common()->SetFPS(12); }, Face::CameraControl, 3, 800},
        {"saturation -3", [] { Common()->SetSaturation(-3, 1); }, Face::VideoProcAmp, 3, 30},
        {"contrast 3", [] { Common()->SetContrast(3, 1); }, Face::VideoProcAmp, 1, 210},
        {"sharpness out of range", [] { Common()->SetSharpness(9, 1); }, Face::VideoProcAmp, 4, 56},
        {"colour accent 2", [] { Common()->SetColorAccent(2); }, Face::CameraControl, 3, 10200},
        {"colour swap 1, 5", [] { Common()->SetColorSwap(1, 5); }, Face::CameraControl, 3, 20105},
        {"WDR on", [] { Common()->SetUseWDR(1, 1); }, Face::CameraControl, 3, 924},
        {"zoom 4", [] { Common()->SetZoom(4); }, Face::CameraControl, 3, 14},
        {"focus off", [] { Common()->SetFocusOff(); }, Face::CameraControl, 3, 704},
        {"quality 2", [] { Camera()->SetCaptureOption(2, 1); }, Face::CameraControl, 3, 918},
        {"effect command", [] { Camera()->SetEffectCommand(0x10018, 1); }, Face::VideoProcAmp, 6, 22},
    };
    for (const SentCase& c : cases) {
        // The recorded sets are cleared before each call, so only that call's sets are counted.
        plat::camera::ClearRecordedSets();
        c.call();
        const auto sets = plat::camera::RecordedSets();
        ASSERT_EQ(sets.size(), 1u) << c.name;
        EXPECT_EQ(sets[0].face, c.face) << c.name;
        EXPECT_EQ(sets[0].property, c.property) << c.name;
        EXPECT_EQ(sets[0].value, c.value) << c.name;
    }
    // Automatic white balance is the driver's own: value 0 with the auto flag.
    plat::camera::ClearRecordedSets();
    Common()->SetWhiteBalance(0);
    const auto sets = plat::camera::RecordedSets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].value, 0);
    EXPECT_EQ(sets[0].flags, CameraControl_Flags_Auto);
}

// A refused setter returns false and keeps its previous value in the getter; once the failures are
// cleared, repeating a value or passing apply 0 records no set.
TEST_F(CameraControls, ARefusedSettingKeepsThePreviousValueAndAnUnappliedOneSendsNothing)
{
    SetCameraSource(L"pattern");
    StartCamera();
    CCommonControl* common = Common();
    ASSERT_TRUE(common->SetEV(2));
    ASSERT_TRUE(common->SetFPS(15));
    ASSERT_TRUE(common->SetMetering(1, 1));
    ASSERT_TRUE(common->SetContrast(1, 1));
    // These three make EV (VideoProcAmp 0), FPS and metering (CameraControl 3) and contrast
    // (VideoProcAmp 1) fail with E_FAIL, matching the properties the previous test saw.
    plat::camera::FailSet(Face::VideoProcAmp, 0, -1, E_FAIL);
    plat::camera::FailSet(Face::CameraControl, 3, -1, E_FAIL);
    plat::camera::FailSet(Face::VideoProcAmp, 1, -1, E_FAIL);
    EXPECT_FALSE(common->SetEV(6));
    EXPECT_FALSE(common->SetFPS(30));
    EXPECT_FALSE(common->SetMetering(2, 1));
    EXPECT_FALSE(common->SetContrast(-2, 1));
    EXPECT_EQ(common->GetEV(), 2);
    EXPECT_EQ(common->GetFPS(), 15);
    EXPECT_EQ(common->GetMetering(), 1);
    EXPECT_EQ(common->GetContrast(), 1);
    plat::camera::ClearFailures();

    // The same value again, or apply 0, asks nothing of the driver.
    plat::camera::ClearRecordedSets();
    // EV 2 and FPS 15 are already the current values, so these calls succeed without a set.
    EXPECT_TRUE(common->SetEV(2));
    EXPECT_TRUE(common->SetFPS(15));
    // With apply 0 the value is stored but not sent: saturation reads back 3 and ISO reads 4, even
    // though SetISO returns false.
    EXPECT_TRUE(common->SetSaturation(3, 0));
    EXPECT_FALSE(common->SetISO(4, 0));
    EXPECT_TRUE(plat::camera::RecordedSets().empty());
    EXPECT_EQ(common->GetSaturation(), 3);
    EXPECT_EQ(common->GetISO(), 4);
}

// Zoom runs from 0 to 9; ZoomStep(1) adds one and ZoomStep(0) takes one away, stopping at the ends
// and sending a set only when the zoom changes.
TEST_F(CameraControls, ZoomStepsStopAtBothEnds)
{
    SetCameraSource(L"pattern");
    StartCamera();
    struct Step {
        int from;
        int in;
        int to;
        bool sent;
    };
    const Step steps[] = {{9, 1, 9, false}, {8, 1, 9, true}, {0, 0, 0, false}, {1, 0, 0, true}, {4, 1, 5, true}};
    for (const Step& s : steps) {
        // Setting the starting zoom sends a set of its own, so the recorded sets are cleared only
        // after it.
        Common()->SetZoom(s.from);
        plat::camera::ClearRecordedSets();
        Common()->ZoomStep(s.in);
        EXPECT_EQ(Common()->GetZoom(), s.to) << s.from << " " << s.in;
        EXPECT_EQ(!plat::camera::RecordedSets().empty(), s.sent) << s.from << " " << s.in;
    }
}

TEST_F(CameraControls, FocusModesSendTheirCodesInOrder)
{
    SetCameraSource(L"pattern");
    StartCamera();
    struct FocusCase {
        int mode;
        int force;
        std::vector<long> sent;
    };
    // From the initial mode 1.
    const FocusCase cases[] = {
        {1, 0, {}},
        {2, 0, {705, 901}},
        {0, 0, {900}},
        {1, 0, {706}},
        {1, 1, {706}},
    };
    for (const FocusCase& c : cases) {
        plat::camera::ClearRecordedSets();
        EXPECT_TRUE(Common()->SetFocus(c.mode, c.force));
        std::vector<long> sent;
        for (const auto& set : plat::camera::RecordedSets())
            sent.push_back(set.value);
        EXPECT_EQ(sent, c.sent) << c.mode << " " << c.force;
    }
}

TEST_F(CameraControls, AFocusNotesItsStartAndAStillLogsTheTimeSinceTheShutter)
{
    SetCameraSource(L"pattern");
    StartCamera();
    plat::AdvanceClock(5000);
    const DWORD focusStart = GetTickCount();
    // SetFocusing hands the host the tick at which focusing starts.
    Common()->SetFocusing();
    EXPECT_EQ(host_.focusStarts, std::vector<DWORD>{focusStart});

    // CameraCapture logs the milliseconds from the shutter tick the host holds to the trigger,
    // here 120 ms of virtual clock.
    host_.shutterTick = GetTickCount();
    plat::AdvanceClock(120);
    // DebugCapture gathers the debug text written while it exists, so the capture's log line can
    // be searched.
    plat::DebugCapture log;
    ASSERT_EQ(CDShowControl::GetInstance()->CameraCapture(), S_OK);
    EXPECT_TRUE(log.Contains(L"***** VK_FULLSHUTTER Down => VideoControlFlag_Trigger : 120 ms"))
        << plat::ToUtf8(log.Text());
}

TEST_F(CameraControls, ReturningToThePreviewEndsTheStopForAStill)
{
    SetCameraSource(L"pattern");
    StartCamera();
    // A camera stopped for a still goes back to idle when the preview is reset.
    Camera()->SetState(CAPTURE_STATE_STILL_STOPPED);
    ASSERT_TRUE(Camera()->ResetPreview(1));
    EXPECT_EQ(Camera()->GetState(), CAPTURE_STATE_IDLE) << "preview frames reach the worker only when idle";
}

TEST_F(CameraControls, SelfTimerCountsDownWithItsCuesThenTakesThePicture)
{
    CCommonControl* common = Common();
    // Self-timer mode 2 counts down five one-second virtual ticks with the capturing status on,
    // and on the sixth posts a single WM_TARGET_COMMAND.
    common->SetSelfTimerMode(2);
    common->StartSelfTimer();
    for (int tick = 1; tick <= 5; ++tick) {
        plat::AdvanceClock(1000);
        // The countdown runs on another thread, so each tick is awaited: 4 after tick 1 and 0
        // after tick 5.
        ASSERT_TRUE(WaitUntil([&] { return common->GetCountdown() == 5 - tick; })) << tick;
        EXPECT_TRUE(CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_CAPTURING)) << tick;
    }
    // Nothing is posted while the countdown is still running.
    EXPECT_TRUE(Posted().empty());
    plat::AdvanceClock(1000);
    std::vector<MSG> posted;
    // The post comes from the timer thread, so the list is polled until it is no longer empty.
    ASSERT_TRUE(WaitUntil([&] { return !(posted = Posted()).empty(); }));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, WM_TARGET_COMMAND);
    EXPECT_EQ(posted[0].wParam, 0x30005u);
    // The countdown is ready for the next shot and the capture bit is off.
    EXPECT_EQ(common->GetCountdown(), 5);
    EXPECT_FALSE(CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_CAPTURING));
    EXPECT_EQ(common->SelfTimerTick(3), 0);
}

TEST_F(CameraControls, ARecordingCamcorderPassesEverySecondFrame)
{
    CCommonControl* common = Common();
    // The preview buffer must be set before any frame is copied into it.
    common->SetPreviewBuf();
    // 320 x 240 x 3 / 2 = 115200 bytes, a frame of 12 bits per pixel.
    std::vector<BYTE> frame(320 * 240 * 3 / 2, 0x80);
    CCamcorderControl::GetInstance()->SetState(RECORD_STATE_RECORDING);
    std::string taken;
    for (int i = 0; i < 6; ++i)
        taken += SUCCEEDED(common->CopyFrame(frame.data(), 320, 240)) ? '1' : '0';
    // While recording, CopyFrame succeeds on alternate calls starting with the first; when idle,
    // every call succeeds.
    EXPECT_EQ(taken, "101010");
    CCamcorderControl::GetInstance()->SetState(RECORD_STATE_IDLE);
    EXPECT_EQ(common->CopyFrame(frame.data(), 320, 240), S_OK);
}

TEST_F(CameraControls, ShotModeSizesArePackedAndAppliedOnlyWhereTheyBelong)
{
    CCameraControl* camera = Camera();
    // Index 4 writes the packed sizes of all modes, one nibble per mode with mode 0 in the low
    // nibble: 0x6663 gives mode 0 a 3 and mode 1 a 6.
    ASSERT_EQ(camera->SetShotModeSize(4, 0x6663, 1), 1);
    EXPECT_EQ(camera->GetShotModeSize(0), 3);
    EXPECT_EQ(camera->GetShotModeSize(1), 6);
    EXPECT_EQ(camera->SetShotModeSize(5, 1, 0), 0);
    // Other indices replace one nibble, so mode 2's 6 becomes 5 and the value becomes 0x6563; mode
    // 5 is refused with 0.
    ASSERT_EQ(camera->SetShotModeSize(2, 5, 0), 1);
    EXPECT_EQ(camera->GetShotModeSize(4), 0x6563);

    LONG width = -1;
    LONG height = -1;
    // Shot mode 2 with its nibble 5 gives a 400 x 240 shot.
    camera->SetShotMode(2, 0);
    camera->GetShotSize(&width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 240);
    // An index above 7 leaves the caller's values.
    camera->SetShotModeSize(2, 9, 0);
    camera->GetShotSize(&width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 240);
    // SetShotMode(4, 1) is refused with 0 and the mode stays 2.
    EXPECT_EQ(camera->SetShotMode(4, 1), 0);
    EXPECT_EQ(camera->GetShotMode(), 2);
    EXPECT_EQ(camera->CameraCapture(), 1);  // mode 2 takes no picture of its own
}

TEST_F(CameraControls, CamcorderSizesArePackedByMode)
{
    CCamcorderControl* camcorder = CCamcorderControl::GetInstance();
    // Camcorder sizes pack the same way: 0x76 gives mode 0 a 6 and mode 1 a 7, and mode 3 reads
    // mode 0's nibble.
    camcorder->SetVideoSize(2, 0x76, 0);
    EXPECT_EQ(camcorder->GetVideoSizeOf(0), 6);
    EXPECT_EQ(camcorder->GetVideoSizeOf(1), 7);
    EXPECT_EQ(camcorder->GetVideoSizeOf(3), 6);
    EXPECT_EQ(camcorder->SetVideoSize(1, 7, 0), 1);
    EXPECT_EQ(camcorder->GetVideoSizeOf(2), 0x76);
    // Reading mode 3 works, but setting mode 3 is refused with 0.
    EXPECT_EQ(camcorder->SetVideoSize(3, 1, 0), 0);
}

TEST_F(CameraControls, ShotModeSizesReachTheCamerasStreamSlot)
{
    SetCameraSource(L"pattern");
    StartCamera();
    CCameraControl* camera = Camera();
    struct Case {
        const char* name;
        std::function<int()> call;
        int result;
        DWORD still;
        DWORD preview;
    };
    // The cases run in order and share the slot. In shot mode 0 the current size becomes the still
    // size, and in mode 1 the preview size. The two Apply calls read nibbles 2 and 7 of 0x0072,
    // return 0, and mode 1's call leaves the still from the case before it.
    const Case cases[] = {
        {"current size in mode 0",
         [camera] {
             camera->SetShotMode(0, 0);
             return camera->SetCurrentShotModeSize(RESOLUTION_1280_960);
         },
         1, RESOLUTION_1280_960, RESOLUTION_320_240},
        {"current size in mode 1",
         [camera] {
             camera->SetShotMode(1, 0);
             return camera->SetCurrentShotModeSize(RESOLUTION_640_480);
         },
         1, RESOLUTION_1280_960, RESOLUTION_640_480},
        {"mode 0's size",
         [camera] {
             camera->SetShotModeSize(4, 0x0072, 0);
             return camera->ApplyShotModeSize0();
         },
         0, RESOLUTION_1600_1200, RESOLUTION_320_240},
        {"mode 1's size",
         [camera] {
             camera->SetShotModeSize(4, 0x0072, 0);
             return camera->ApplyShotModeSize1();
         },
         0, RESOLUTION_1600_1200, RESOLUTION_176_144},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.result) << c.name;
        const CDShowControl::StreamConfig& slot = CDShowControl::GetInstance()->GetStreamConfig(CAPTURE_MODE_CAMERA);
        EXPECT_EQ(slot.stillResolution, c.still) << c.name;
        EXPECT_EQ(slot.previewResolution, c.preview) << c.name;
    }
}

TEST_F(CameraControls, RemainingShotsDivideTheFreeStorageByEachQualitysSize)
{
    CFileControl::GetInstance()->SetStorageType(0);
    // 23500 KB free divided by 235, 93 and 61 KB gives 100, 252.7 and 385.2, rounded down.
    plat::SetFakeFreeSpace(std::uint64_t{23500} * 1024);
    const DWORD expected[] = {100, 252, 385};  // 235, 93 and 61 KB a picture
    ASSERT_EQ(Camera()->GetCaptureOptionCount(), 3);
    for (int option = 0; option < Camera()->GetCaptureOptionCount(); ++option) {
        Camera()->SetCaptureOption(option, 0);
        EXPECT_EQ(Camera()->GetRemainingShots(), expected[option]) << option;
    }
    plat::SetFakeFreeSpace(0);
    // With no free space, the remaining shot count is 0.
    EXPECT_EQ(Camera()->GetRemainingShots(), 0u);
    plat::SetFakeFreeSpace(std::nullopt);
}

TEST_F(CameraControls, TheSensorIdTogglesBetweenTwoAndIsWrittenEachTime)
{
    // The id starts at 0 and each toggle returns the new id, alternating 1, 0, 1; starting written
    // at 0xDEAD shows each read value came from the registry.
    DWORD written = 0xDEAD;
    for (int expected : {1, 0, 1}) {
        EXPECT_EQ(Common()->ToggleSensorID(), expected);
        ASSERT_EQ(RegistryGetDWORD(HKEY_CURRENT_USER, L"\\Software\\Microsoft\\Pictures\\Camera\\USER", L"Sensor_ID",
                                   &written),
                  S_OK);
        EXPECT_EQ(written, static_cast<DWORD>(expected));
    }
}

TEST_F(CameraControls, TheLightModeChoosesTheLightsCodes)
{
    SetCameraSource(L"pattern");
    StartCamera();
    struct Case {
        int mode;
        std::vector<std::pair<long, long>> sent;  // value, flags of property 7
    };
    const Case cases[] = {
        {0, {}},
        {1, {{3, CameraControl_Flags_Manual}, {2, CameraControl_Flags_Manual}}},
        {2, {{3, CameraControl_Flags_Auto}, {2, CameraControl_Flags_Manual}}},
        {3, {{2, CameraControl_Flags_Manual}, {2, CameraControl_Flags_Manual}}},
    };
    for (const Case& c : cases) {
        Common()->SetLightMode(c.mode);
        EXPECT_EQ(Common()->GetLightMode(), c.mode);
        plat::camera::ClearRecordedSets();
        EXPECT_TRUE(Common()->SetLightOn(2));
        EXPECT_TRUE(Common()->SetLightOff(2));
        std::vector<std::pair<long, long>> sent;
        for (const auto& set : plat::camera::RecordedSets()) {
            EXPECT_EQ(set.property, 7) << c.mode;
            sent.push_back({set.value, set.flags});
        }
        EXPECT_EQ(sent, c.sent) << c.mode;
    }
}

TEST_F(CameraControls, TheExpectedPreviewFrameFollowsTheScreenAndTheTurn)
{
    CSettings* settings = CSettings::GetInstance();
    // Camcorder size mode 0 is set to the 176 x 144 resolution, which the camcorder cases expect.
    CCamcorderControl::GetInstance()->SetVideoSize(0, RESOLUTION_176_144, 0);
    struct Case {
        const char* name;
        DWORD status;
        int mode;
        int width, height;  // on the turned display; the other way round upright
    };
    // Each case gives the frame on the turned display; upright, width and height swap, and the
    // viewer expects 0 x 0 either way.
    const Case cases[] = {
        {"camera", GUI_STATUS_CAMERA, 0, 320, 240},
        {"camcorder", GUI_STATUS_CAMCORDER, 1, 176, 144},
        {"camera settings", GUI_STATUS_SETTING, 0, 320, 240},
        {"camcorder settings", GUI_STATUS_SETTING, 1, 176, 144},
        {"viewer", GUI_STATUS_VIEWER, 0, 0, 0},
    };
    auto turnDisplay = [](DWORD code) {
        DEVMODEW display{};
        display.dmSize = sizeof display;
        display.dmFields = DM_DISPLAYORIENTATION;
        display.dmDisplayOrientation = code;
        return ChangeDisplaySettingsEx(nullptr, &display, nullptr, CDS_RESET, nullptr);
    };
    // The starting orientation is saved and restored at the end, so the display is left as it was.
    const DWORD upright = plat::DisplayOrientation();
    for (DWORD turn : {DWORD{DMDO_90}, DWORD{DMDO_0}}) {
        ASSERT_EQ(turnDisplay(turn), DISP_CHANGE_SUCCESSFUL);
        for (const Case& c : cases) {
            // Each case switches the GUI status to its own and sets the mode before the frame size
            // is read.
            settings->ChangeGUIStatus(c.status, settings->GetGUIStatus() & ~c.status);
            settings->SetMode(c.mode);
            const bool turned = turn != DMDO_0;
            EXPECT_EQ(Common()->GetPreviewFrameWidth(), turned ? c.width : c.height) << c.name << " " << turn;
            EXPECT_EQ(Common()->GetPreviewFrameHeight(), turned ? c.height : c.width) << c.name << " " << turn;
        }
    }
    turnDisplay(upright);
}
