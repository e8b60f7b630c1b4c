/*
 * Checks the settings service by installing a recording capture setup that turns every
 * capture-control call into one formatted line, so a test can compare the exact order and
 * arguments of the calls a load makes. The fixture sets that setup after the base set-up and
 * clears it before the base tear-down, which also drops the settings singleton, so each test
 * starts from a fresh instance. Tests steer the settings through registry keys, library files
 * placed under \Windows, named events and the virtual clock, then read back status bits, stored
 * options and the calls.
 */
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "services_fixture.h"

namespace {

// The capture's controls as the settings set them: one line a call.
class RecordingSetup final : public CCaptureSetup {
public:
    void SetShotMode(int mode, int flag) override { Note("SetShotMode(%d, %d)", mode, flag); }
    void SetShotModeSize(int index, int value, int apply) override
    {
        // The value is printed in hex so the expected lines can show size codes such as 0x6660 as
        // they are.
        Note("SetShotModeSize(%d, 0x%x, %d)", index, value, apply);
    }
    void SetCaptureOption(int quality, int apply) override { Note("SetCaptureOption(%d, %d)", quality, apply); }
    void SelectSizeMode(int mode) override { Note("SelectSizeMode(%d)", mode); }
    void SetVideoSize(int selector, int value, int apply) override
    {
        Note("SetVideoSize(%d, 0x%x, %d)", selector, value, apply);
    }
    // The DWORD is cast to unsigned so it matches %u on every platform width.
    void SetStreamOption(DWORD quality) override { Note("SetStreamOption(%u)", static_cast<unsigned>(quality)); }
    void SetPictureSettings(const PictureSettings& p) override
    {
        Note("SetPictureSettings(iso %d, metering %d, contrast %d, saturation %d, sharpness %d, wdr %d)", p.iso,
             p.metering, p.contrast, p.saturation, p.sharpness, p.wdr);
    }
    void SetWidePreview(int wide) override { Note("SetWidePreview(%d)", wide); }
    void WriteSensorID(int value) override { Note("WriteSensorID(%d)", value); }
    void SetShutterSound(int index) override { Note("SetShutterSound(%d)", index); }
    void OpenGPS() override { Note("OpenGPS()"); }
    void CloseGPS() override { Note("CloseGPS()"); }

    // Public so a test can clear it before the step it checks and compare it whole afterwards.
    std::vector<std::string> calls;

private:
    // Argument 1 is the implicit this, so the format string is argument 2 and the variable
    // arguments start at 3; this lets the compiler check each Note call against its format.
    [[gnu::format(printf, 2, 3)]] void Note(const char* format, ...)
    {
        // Lines longer than 159 characters are cut by vsnprintf but stay terminated, so an
        // over-long note fails a comparison instead of overrunning.
        char line[160];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        calls.emplace_back(line);
    }
};

class Settings : public ServicesFixture {
protected:
    void SetUp() override
    {
        ServicesFixture::SetUp();
        // The capture member lives in the fixture, so the pointer is set here and cleared in
        // TearDown before the base tear-down releases the settings.
        CSettings::SetCaptureSetup(&capture);
    }
    void TearDown() override
    {
        CSettings::SetCaptureSetup(nullptr);
        ServicesFixture::TearDown();
    }
    // Creates a one-byte file at the host path the device path maps to, which is enough for a
    // library to be found.
    void PutMui(const wchar_t* name) { Touch(std::wstring(L"\\Windows\\") + name); }

    RecordingSetup capture;
};

// The active screen is picked by a fixed priority, not by bit value: 0x8 beats 0x2, 0x2 beats 0x4,
// 0x4 beats 0x20, 0x20 beats 0x200 and 0x200 beats 0x80; 0x4000 or 0x80 yields 0x4080, and 0x40,
// 0x1, 0x800, 0x400, 0x2000 or 0x1000 alone yield 0. With all low bits set, 0x8 wins.
TEST_F(Settings, ActiveScreenFollowsTheOrderOfTheBits)
{
    struct Case {
        DWORD mask;
        DWORD active;
    } cases[] = {
        {0x8 | 0x2, 0x8},       {0x2 | 0x4, 0x2},        {0x4 | 0x20, 0x4},     {0x20 | 0x200, 0x20},
        {0x200 | 0x80, 0x200},  {0x4000, 0x4080},        {0x80 | 0x10, 0x4080}, {0x10 | 0x100, 0x10},
        {0x100, 0x100},         {0x40, 0},               {0x1 | 0x800, 0},      {0x400 | 0x2000 | 0x1000, 0},
        {0xFFFF, 0x8},
    };
    CSettings* settings = CSettings::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // Every bit is cleared first so one case's mask never carries into the next.
        settings->RemoveGUIStatus(0xFFFFFFFF);
        settings->AddGUIStatus(c.mask);
        EXPECT_EQ(settings->GetActiveGUIStatus(), c.active);
    }
}

TEST_F(Settings, NoticeTimerRunsOnTheMainWindow)
{
    HWND window = CreatePlainWindow();
    ASSERT_NE(window, nullptr);
    CSettings* settings = CSettings::GetInstance();
    settings->SetHwnd(window);
    // Removes at most one WM_TIMER for this window and is true only when its id is the notice
    // timer, so each check consumes what it saw.
    auto timerDue = [&] {
        MSG msg = {};
        return PeekMessageW(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE) && msg.wParam == TM_CLEAR_GUI_STATUS;
    };

    settings->SetNoticeStatus(TRUE);
    EXPECT_TRUE(settings->IsGUIStatus(GUI_STATUS_NOTICE));
    // 2999 ms is not yet due and one more millisecond is, which pins the notice timer at exactly
    // 3000 ms.
    plat::AdvanceClock(2999);
    EXPECT_FALSE(timerDue());
    plat::AdvanceClock(1);
    EXPECT_TRUE(timerDue());

    // Turning the notice off must kill the timer, so a full further 3000 ms brings no timer
    // message.
    settings->SetNoticeStatus(FALSE);
    plat::AdvanceClock(3000);
    EXPECT_FALSE(timerDue());
    DestroyWindow(window);
}

// State 2 means on and 0 off; the capture setup must see one OpenGPS and then one CloseGPS,
// nothing more.
TEST_F(Settings, GpsDeviceFollowsTheSwitch)
{
    CSettings* settings = CSettings::GetInstance();
    settings->SetUseGPS(TRUE);
    EXPECT_EQ(settings->GetGPSState(), 2);
    EXPECT_TRUE(settings->IsGPSOn());
    settings->SetUseGPS(FALSE);
    EXPECT_EQ(settings->GetGPSState(), 0);
    EXPECT_FALSE(settings->IsGPSOn());
    EXPECT_EQ(capture.calls, (std::vector<std::string>{"OpenGPS()", "CloseGPS()"}));
}

TEST_F(Settings, GuiStatusChangesAreLogged)
{
    CSettings* settings = CSettings::GetInstance();
    EXPECT_EQ(settings->GetGUIStatus(), GUI_STATUS_START);
    plat::DebugCapture capture;
    // Adds 0x4000 and removes 0x1; the log shows the add first (status 1 gains 16384, giving
    // 16385) and then the remove of 1, both in decimal.
    settings->ChangeGUIStatus(0x4000, 0x1);
    EXPECT_EQ(settings->GetGUIStatus(), 0x4000u);
    EXPECT_TRUE(capture.Contains(L"[TRAVEK] [AddGUIStatus] [1] [16384]\n"));
    EXPECT_TRUE(capture.Contains(L"[TRAVEK] [RemoveGUIStatus] [16385] [1]\n"));
    // True for a mask with 0x2 while 0x2 alone is false, so a check passes when any bit of the
    // mask is set.
    EXPECT_TRUE(settings->IsGUIStatus(0x4000 | 0x2));
    EXPECT_FALSE(settings->IsGUIStatus(0x2));
}

// With no stored options, loading falls back to defaults and writes them back; the language comes
// from the recognition library found in \Windows, and 0 when there is none or, as the comment
// says, the library has no language of its own. In the last case the locale names a library that
// is absent, so the only library present is used.
TEST_F(Settings, OcrOptionDefaultsAreWrittenBack)
{
    struct Case {
        const wchar_t* mui;  // library in \Windows, or none
        DWORD lcid;          // system locale, 0: not set
        DWORD language;
    } cases[] = {
        {nullptr, 0, 0},
        {L"LumOCR.exe.0412.mui", 0, 0},  // Korean: no recognition language of its own
        {L"LumOCR.exe.0407.mui", 0, 1},
        {L"LumOCR.exe.040c.mui", 0, 2},
        {L"LumOCR.exe.0410.mui", 0, 3},
        {L"LumOCR.exe.0c0a.mui", 0, 4},
        {L"LumOCR.exe.0816.mui", 0, 5},
        {L"LumOCR.exe.0419.mui", 0, 6},
        {L"LumOCR.exe.0422.mui", 0, 7},
        {L"LumOCR.exe.0409.mui", 0x0422, 0},  // no Ukrainian library: the first found
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mui ? c.mui : L"none");
        // Libraries left by the previous case are removed so each case sees only its own.
        std::filesystem::remove_all(root.path() / "Windows");
        CRegistryKey key;
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, kOcrOptionsKey));
        // Deleting the four stored values forces the default path; the key itself stays.
        for (const wchar_t* name : {L"EnableAutoFocus", L"SelectedLanguage", L"EnableAutoSave", L"BCROCR_MODE"})
            RegDeleteValueW(key.GetKey(), name);
        key.Close();
        if (c.lcid)
            RegistrySetDWORD(HKEY_LOCAL_MACHINE, L"nls", L"DefaultLCID", c.lcid);
        if (c.mui)
            PutMui(c.mui);

        OcrOptions options;
        CSettings::GetInstance()->LoadOcrOptions(options);
        EXPECT_EQ(options.enableAutoFocus, 1u);
        EXPECT_EQ(options.selectedLanguage, c.language);
        EXPECT_EQ(options.enableAutoSave, 1u);
        EXPECT_EQ(options.bcrOcrMode, 1u);
        // Single or multi mode is checked only in the struct; it is not among the values read back
        // below.
        EXPECT_EQ(options.singleMultiMode, 1u);
        EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kOcrOptionsKey, L"EnableAutoFocus"), 1u);
        EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kOcrOptionsKey, L"SelectedLanguage"), c.language);
        EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kOcrOptionsKey, L"EnableAutoSave"), 1u);
        EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kOcrOptionsKey, L"BCROCR_MODE"), 1u);
        // Put back to 0, the value the cases treat as no locale set, so the next case is not
        // steered by this one.
        RegistrySetDWORD(HKEY_LOCAL_MACHINE, L"nls", L"DefaultLCID", 0);
    }
}

// With two libraries present, the one matching the system locale is chosen over the other, and its
// language index is 6.
TEST_F(Settings, SystemLanguageLibraryComesFirst)
{
    PutMui(L"LumOCR.exe.0407.mui");
    PutMui(L"LumOCR.exe.0419.mui");
    RegistrySetDWORD(HKEY_LOCAL_MACHINE, L"nls", L"DefaultLCID", 0x0419);
    EXPECT_STREQ(CSettings::GetInstance()->FindMuiFile(), L"LumOCR.exe.0419.mui");
    EXPECT_EQ(CSettings::GetInstance()->GetDefaultOcrLanguage(), 6);
}

// Values already stored are used as they are and not replaced by defaults, including a mode of 2
// that differs from the default 1.
TEST_F(Settings, StoredOptionsAreKept)
{
    CRegistryKey key;
    ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, kOcrOptionsKey));
    key.SetDWORD(L"EnableAutoFocus", DWORD{0});
    key.SetDWORD(L"SelectedLanguage", DWORD{4});
    key.SetDWORD(L"EnableAutoSave", DWORD{0});
    key.SetDWORD(L"BCROCR_MODE", DWORD{2});
    key.Close();
    OcrOptions options;
    CSettings::GetInstance()->LoadOcrOptions(options);
    EXPECT_EQ(options.enableAutoFocus, 0u);
    EXPECT_EQ(options.selectedLanguage, 4u);
    EXPECT_EQ(options.enableAutoSave, 0u);
    EXPECT_EQ(options.bcrOcrMode, 2u);
}

TEST_F(Settings, LoadPublishesTheRunningState)
{
    // Set to 1 beforehand so the test proves that loading clears it.
    RegistrySetDWORD(HKEY_LOCAL_MACHINE, kKeypadStateKey, L"SleepSoon", 1);
    // A watcher holds both events open, as the handset's camera monitor does.
    HANDLE start = CreateEventW(nullptr, FALSE, FALSE, kStartEventName);
    // Both events are auto-reset, so each zero-timeout wait consumes a signal; the second wait on
    // the start event can only succeed if SignalStart set it again.
    HANDLE end = CreateEventW(nullptr, FALSE, FALSE, kEndEventName);
    ASSERT_NE(start, nullptr);
    ASSERT_NE(end, nullptr);
    CSettings* settings = CSettings::GetInstance();
    settings->Load(L"");
    EXPECT_EQ(WaitForSingleObject(start, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(end, 0), WAIT_TIMEOUT);
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kCameraStateKey, L"Run"), 1u);
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, kKeypadStateKey, L"SleepSoon"), 0u);
    EXPECT_EQ(settings->GetGUIStatus(), GUI_STATUS_START | GUI_STATUS_NOTICE | GUI_STATUS_CAMERA);
    // Auto-off mode 2 gives 120 seconds, the same figures the auto-off test lists.
    EXPECT_EQ(settings->GetAutoOffMode(), 2);
    EXPECT_EQ(CSettings::AutoOffSeconds().load(), 120);
    EXPECT_EQ(settings->GetFlags(), SETTINGS_FLAG_DRAW_HELD);
    settings->SignalStart(0);
    settings->SignalEnd();
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kCameraStateKey, L"Run"), 0u);
    EXPECT_EQ(WaitForSingleObject(start, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(end, 0), WAIT_OBJECT_0);
    CloseHandle(start);
    CloseHandle(end);
}

TEST_F(Settings, LoadSetsTheCameraDefaults)
{
    CSettings* settings = CSettings::GetInstance();
    // Every screen setting is set to 7 first so the loop below can tell which ones the load resets
    // and which it leaves.
    for (int number = 1; number <= 10; ++number)
        settings->SetScreenSetting(number, 7);
    // Turned off first so the check below shows that loading turns it back on.
    settings->SetReviewSwitch(FALSE);
    settings->Load(L"");
    // A shot opens its review, where the recognition runs with its progress.
    EXPECT_TRUE(settings->IsReviewSwitchOn());
    // Indexed by number - 1; setting 10 becomes -1 and settings 2, 7, 8 and 9 keep the 7 set
    // before the load.
    const int screenSettings[] = {1, 7, 0, 0, 1, 0, 7, 7, 7, -1};  // 2, 7, 8, 9 are the screens' own
    for (int number = 1; number <= 10; ++number)
        EXPECT_EQ(settings->GetScreenSetting(number), screenSettings[number - 1]) << "setting " << number;
    // The defaults reach the capture setup in exactly this order, each with its apply flag 0.
    EXPECT_EQ(capture.calls, (std::vector<std::string>{
                                 "SetShotMode(0, 0)",
                                 "SetShotModeSize(4, 0x6660, 0)",
                                 "SetCaptureOption(0, 0)",
                                 "SelectSizeMode(0)",
                                 "SetVideoSize(2, 0x76, 0)",
                                 "SetStreamOption(0)",
                                 "SetPictureSettings(iso 0, metering 2, contrast 3, saturation 0, sharpness 3, wdr 0)",
                                 "SetShutterSound(0)",
                                 "SetWidePreview(0)",
                                 "WriteSensorID(0)",
                             }));
    EXPECT_EQ(CSettings::GetInstance()->GetGPSState(), 0);
}

// In still mode the width picks the size code (2560 to 0, 2048 to 1, 1600 to 2, 1280 to 3, 640 to
// 4, any other width, here 320 and 800, to 6), and quality 3, 2 and 1 pick options 0, 1 and 2
// while 0 and 7 fall to 0. Any nonzero mode reports as mode 1, and sound is off when AudioEnabled
// is 0 or the mode is 1.
TEST_F(Settings, LaunchParametersChooseTheCameraOrCamcorderSize)
{
    struct Case {
        DWORD mode, width, height, quality, videoType, audio;
        std::vector<std::string> calls;  // before the defaults of every start
        int recordWithoutSound;          // as the launch left it
    } cases[] = {
        {0, 2560, 1920, 3, 0, 1, {"SetShotMode(0, 1)", "SetShotModeSize(0, 0x0, 0)", "SetCaptureOption(0, 0)"}, 0},
        {0, 2048, 1536, 2, 0, 1, {"SetShotMode(0, 1)", "SetShotModeSize(0, 0x1, 0)", "SetCaptureOption(1, 0)"}, 0},
        {0, 1600, 1200, 1, 0, 1, {"SetShotMode(0, 1)", "SetShotModeSize(0, 0x2, 0)", "SetCaptureOption(2, 0)"}, 0},
        {0, 1280, 960, 0, 0, 1, {"SetShotMode(0, 1)", "SetShotModeSize(0, 0x3, 0)", "SetCaptureOption(0, 0)"}, 0},
        {0, 640, 480, 7, 0, 1, {"SetShotMode(0, 1)", "SetShotModeSize(0, 0x4, 0)", "SetCaptureOption(0, 0)"}, 0},
        {0, 320, 999, 3, 0, 1, {"SetShotMode(0, 1)", "SetShotModeSize(0, 0x6, 0)", "SetCaptureOption(0, 0)"}, 0},
        {0, 800, 600, 3, 0, 1, {"SetShotMode(0, 1)", "SetShotModeSize(0, 0x6, 0)", "SetCaptureOption(0, 0)"}, 0},
        // Camcorder: normal size from the width, MMS size 176 x 144.
        {2, 640, 480, 3, 0, 1, {"SelectSizeMode(0)", "SetVideoSize(0, 0x4, 0)", "SetVideoSize(1, 0x7, 0)", "SetStreamOption(0)"}, 0},
        // MMS type: the MMS size from the width, normal 320 x 240.
        {2, 176, 144, 1, 2, 0, {"SelectSizeMode(1)", "SetVideoSize(0, 0x6, 0)", "SetVideoSize(1, 0x7, 0)", "SetStreamOption(2)"}, 1},
        // Mode 1 records without sound whatever AudioEnabled says.
        {1, 999, 1, 2, 0, 1, {"SelectSizeMode(0)", "SetVideoSize(0, 0x6, 0)", "SetVideoSize(1, 0x7, 0)", "SetStreamOption(1)"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " width " << c.width);
        CRegistryKey key;
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, kLaunchParametersKey));
        key.SetDWORD(L"Mode", c.mode);
        key.SetDWORD(L"Width", c.width);
        key.SetDWORD(L"Height", c.height);
        key.SetDWORD(L"QualitySetting", c.quality);
        key.SetDWORD(L"VideoType", c.videoType);
        key.SetDWORD(L"AudioEnabled", c.audio);
        key.Close();
        // Cleared so only the calls made by this launch load are compared.
        capture.calls.clear();
        CSettings* settings = CSettings::GetInstance();
        settings->LoadLaunchParameters();
        EXPECT_EQ(capture.calls, c.calls);
        EXPECT_EQ(settings->GetMode(), c.mode ? 1 : 0);
        EXPECT_EQ(settings->GetRecordWithoutSound(), c.recordWithoutSound);
        EXPECT_TRUE(settings->IsLaunchedByOther());
        // Released so the next case loads into a fresh instance; the capture setup is set on the
        // class and stays installed.
        CSettings::ReleaseInstance();
    }
}

TEST_F(Settings, OnlyTheExactCommandLineCountsAsLaunch)
{
    // A different case, a space on either side, an extra letter or an empty line must not count as
    // a launch by another program.
    for (const wchar_t* line : {L"vor", L"VOR ", L"VORX", L" VOR", L""}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(line)));
        CSettings::GetInstance()->Load(line);
        EXPECT_FALSE(CSettings::GetInstance()->IsLaunchedByOther());
        CSettings::ReleaseInstance();
    }
    // Only the exact text VOR marks the launch.
    CSettings::GetInstance()->Load(L"VOR");
    EXPECT_TRUE(CSettings::GetInstance()->IsLaunchedByOther());
}

TEST_F(Settings, AutoOffModes)
{
    CSettings* settings = CSettings::GetInstance();
    struct Case {
        int mode;
        int seconds;
    } cases[] = {{0, -1}, {1, 60}, {3, 180}, {2, 120}, {5, 120}};
    for (const Case& c : cases) {
        settings->SetAutoOffMode(c.mode);
        EXPECT_EQ(settings->GetAutoOffMode(), c.mode);
        EXPECT_EQ(CSettings::AutoOffSeconds().load(), c.seconds);
    }
}

TEST_F(Settings, CommandFamily)
{
    CSettings::GetInstance()->SetCurrentCommand(0x00120034);
    EXPECT_EQ(CSettings::GetInstance()->GetCurrentCommand(), 0x00120034u);
    // The family is the high word of the command, so 0x00120034 gives 0x12.
    EXPECT_EQ(CSettings::GetInstance()->GetCurrentCommandFamily(), 0x12u);
}

}  // namespace
