// The main frame's routing on the real window manager, with the doubles of
// the screens and the camera services behind it.
#include <gtest/gtest.h>

#include "common_control.h"
#include "gui_screens.h"
#include "main_frame_fixture.h"
#include "plat/debug.h"

namespace {

using MainFrameRouting = MainFrameFixture;

// Each row sends one message and checks both what SendMessageW returns and the exact, ordered
// calls the screen and camera doubles recorded. An empty list means the frame consumed the message
// without reaching any double. The two WM_MAIN_COMMAND rows differ only in GUI_STATUS_POPUP:
// without it the command reaches Preview, with it MessagePopup.
TEST_F(MainFrameRouting, EachMessageReachesItsHandlerOrIsConsumed)
{
    // extraStatus is a GUI status bit that holds only for its own row; result is the value
    // SendMessageW must return.
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        DWORD extraStatus;
        LRESULT result;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {WM_MAIN_COMMAND, 0x10001, 0, 0, 7, {"Preview::OnCommand(0x10001, 0)"}},
        {WM_MAIN_COMMAND, 0x10001, 0, GUI_STATUS_POPUP, 7, {"MessagePopup::OnCommand(0x10001, 0)"}},
        {WM_TARGET_COMMAND, 0x20002, 0, 0, 7, {"Preview::OnCommand(0x20002, 0)"}},
        {WM_PANORAMA_FRAME, 5, 6, 0, 0, {"Preview::OnEvent(0x530, 5, 6)"}},
        {WM_GRAPH_NOTIFY, 0, 0, 0, 0, {"CDShowControl::HandleGraphEvent()"}},
        {WM_COMMAND, 1, 0, 0, 0, {}},
        {WM_HOTKEY, 2, 0, 0, 0, {}},
        {WM_ERASEBKGND, 0, 0, 0, 0, {}},
        {WM_SHOT_MOSAIC, 0, 0, 0, 0, {}},
        {WM_OTHER_APP_ACTIVE, 0, 0, 0, 1, {}},
    };
    CSettings* settings = CSettings::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "message 0x" << std::hex << c.message);
        // The status goes on before the send and comes off after the checks, so a popup status set
        // for one row cannot steer the next row's message.
        settings->AddGUIStatus(c.extraStatus);
        // Clearing right before the send leaves Calls() holding only what this one message caused.
        doubles::Clear();
        EXPECT_EQ(SendMessageW(hwnd, c.message, c.wParam, c.lParam), c.result);
        EXPECT_EQ(Calls(), c.calls);
        settings->RemoveGUIStatus(c.extraStatus);
    }
    // app.calls staying empty shows that no row reached the application itself, for example the
    // "FillBlackClose" the end-key test looks for.
    EXPECT_TRUE(IsWindow(hwnd)) << "no message of the table ends the frame";
    EXPECT_TRUE(app.calls.empty());
}

TEST_F(MainFrameRouting, TargetCommandGoesToTheNamedScreen)
{
    // With lParam 0 the table above saw WM_TARGET_COMMAND go to Preview. Here the lParam carries
    // the thumbnail screen, converted to its CBaseGUI base before it is packed into the LPARAM.
    auto* thumbnails = static_cast<CBaseGUI*>(CThumbnailGUI::GetInstance());
    SendMessageW(hwnd, WM_TARGET_COMMAND, 0x30003, reinterpret_cast<LPARAM>(thumbnails));
    EXPECT_EQ(Calls(), std::vector<std::string>{"Thumbnail::OnCommand(0x30003, 0)"});
}

TEST_F(MainFrameRouting, CancelOnSwitchCancelsTheDialogsRecognition)
{
    g_bCancelOnSwitch = 1;
    EXPECT_EQ(SendMessageW(hwnd, WM_OTHER_APP_ACTIVE, 0, 0), 1);
    g_bCancelOnSwitch = 0;
    EXPECT_EQ(Calls(), std::vector<std::string>{"CancelRecognition()"});
}

TEST_F(MainFrameRouting, WaveOutDoneClosesThatDevice)
{
    // The device handle travels in wParam; the check is that the frame closed exactly that device.
    HWAVEOUT device = plat::OpenWaveOutDevice();
    SendMessageW(hwnd, WM_WAVE_OUT_DONE, reinterpret_cast<WPARAM>(device), 0);
    EXPECT_FALSE(plat::IsWaveOutDeviceOpen(device));
}

// The rows close one gate at a time. Input disabled, a camera state other than 1, or a recognition
// under way stops key down, key up and touch alike. A running input-flush timer stops key down and
// touch but lets key up through.
TEST_F(MainFrameRouting, KeysAndTouchesPassOnlyThroughOpenGates)
{
    struct Case {
        const char* name;
        int inputEnabled;
        unsigned long cameraState;
        bool flushRunning;
        int recognizing;
        bool keyDownReaches;
        bool keyUpReaches;
        bool touchReaches;
    };
    const Case cases[] = {
        {"open", 1, 1, false, 0, true, true, true},
        {"input disabled", 0, 1, false, 0, false, false, false},
        {"camera busy", 1, 0x10, false, 0, false, false, false},
        {"camera busy 0x400", 1, 0x401, false, 0, false, false, false},
        {"flush timer running", 1, 1, true, 0, false, true, false},
        {"recognizing", 1, 1, false, 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The peer writes the frame's atomics directly, setting the scene without driving the
        // frame into that state.
        Scene().InputEnabled() = c.inputEnabled;
        Scene().Recognizing() = c.recognizing;
        doubles::State().cameraState = c.cameraState;
        // The long period keeps the timer running across all three sends; the call at the end of
        // the loop stops it again, so the next row starts with it off.
        if (c.flushRunning)
            CSystem::GetInstance()->SetInputFlushTimer(TRUE, 100000);
        doubles::Clear();
        SendMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 0);
        EXPECT_EQ(Called("Preview::OnKeyDown(0xd)"), c.keyDownReaches);
        SendMessageW(hwnd, WM_KEYUP, VK_RETURN, 0);
        EXPECT_EQ(Called("Preview::OnKeyUp(0xd)"), c.keyUpReaches);
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
        EXPECT_EQ(Called("Preview::OnLButtonDown(30, 40)"), c.touchReaches);
        CSystem::GetInstance()->SetInputFlushTimer(FALSE, 0);
    }
}

// Even with input disabled, a key or a mouse move reloads the auto-off count to 120 while nothing
// reaches a screen.
TEST_F(MainFrameRouting, BlockedInputStillReloadsTheAutoOffCount)
{
    Scene().InputEnabled() = 0;
    CSettings::AutoOffSeconds() = 5;
    SendMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(CSettings::AutoOffSeconds().load(), 120);
    // The count goes back to 5 before the mouse move, so the second check proves the mouse move
    // itself reloaded it and the key down did not just leave 120 behind.
    CSettings::AutoOffSeconds() = 5;
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    EXPECT_EQ(CSettings::AutoOffSeconds().load(), 120);
    EXPECT_TRUE(Calls().empty());
}

// At DMDO_0 the arrows turn a quarter: left becomes down, up becomes left, right becomes up, down
// becomes right. Other keys pass unchanged, and at DMDO_270 nothing is turned. A touch (x, y)
// arrives as (y, 239 - x): (10, 20) gives (20, 229), (0, 399) gives (399, 239), and (239, 0) gives
// (0, 0).
TEST_F(MainFrameRouting, ArrowsAndTouchesTurnWithTheLayoutAtOrientationZero)
{
    struct KeyCase {
        DWORD orientation;
        UINT sent;
        UINT received;
    };
    const KeyCase keys[] = {
        {DMDO_0, VK_LEFT, VK_DOWN}, {DMDO_0, VK_UP, VK_LEFT},       {DMDO_0, VK_RIGHT, VK_UP},
        {DMDO_0, VK_DOWN, VK_RIGHT}, {DMDO_0, VK_RETURN, VK_RETURN}, {DMDO_0, 0x24, 0x24},
        {DMDO_0, 0x29, 0x29},       {DMDO_270, VK_LEFT, VK_LEFT},   {DMDO_270, VK_DOWN, VK_DOWN},
    };
    for (const KeyCase& k : keys) {
        SCOPED_TRACE(testing::Message() << "orientation " << k.orientation << " key 0x" << std::hex << k.sent);
        TurnDisplay(k.orientation);
        doubles::Clear();
        SendMessageW(hwnd, WM_KEYDOWN, k.sent, 0);
        // 64 bytes hold the call's fixed text plus any hexadecimal key code.
        char expected[64];
        std::snprintf(expected, sizeof expected, "Preview::OnKeyDown(0x%x)", k.received);
        EXPECT_EQ(Calls(), std::vector<std::string>{expected});
    }
    struct TouchCase {
        DWORD orientation;
        int x, y;
        std::string received;
    };
    const TouchCase touches[] = {
        {DMDO_0, 10, 20, "Preview::OnLButtonUp(20, 229)"},
        {DMDO_0, 0, 399, "Preview::OnLButtonUp(399, 239)"},
        {DMDO_0, 239, 0, "Preview::OnLButtonUp(0, 0)"},
        {DMDO_270, 10, 20, "Preview::OnLButtonUp(10, 20)"},
    };
    for (const TouchCase& t : touches) {
        TurnDisplay(t.orientation);
        doubles::Clear();
        SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(t.x, t.y));
        EXPECT_EQ(Calls(), std::vector<std::string>{t.received});
    }
}

// dialerCommand is what the frame wrote to DialerCmd. ends means the last application call is
// "FillBlackClose". popupLeft means POPUP_CALL is still the first popup entry. For example, talk
// with a call popup in preview writes 1, ends the program and leaves the popup shown, while end
// without a popup in preview only asks Preview to exit.
TEST_F(MainFrameRouting, EndAndTalkKeysFollowTheCallPopupAndTheView)
{
    struct Case {
        const char* name;
        bool callPopup;
        int view;
        UINT key;
        DWORD dialerCommand;
        bool ends;
        bool previewExit;
        bool popupLeft;
    };
    const Case cases[] = {
        {"end, call, preview", true, VIEW_PREVIEW, VK_F4, 2, false, false, false},
        {"end, call, review", true, VIEW_SINGLE_PICTURE, VK_F4, 2, false, false, false},
        {"end, call, settings", true, VIEW_OCR_SETTINGS, VK_F4, 0, false, false, true},
        {"end, preview", false, VIEW_PREVIEW, VK_F4, 0, false, true, false},
        {"end, review", false, VIEW_SINGLE_PICTURE, VK_F4, 0, true, false, false},
        {"end, card result", false, VIEW_CARD_RESULT, VK_F4, 0, true, false, false},
        {"talk, call, preview", true, VIEW_PREVIEW, VK_F3, 1, true, false, true},
        {"talk, call, gallery", true, VIEW_GALLERY, VK_F3, 0, false, false, true},
        {"talk, preview", false, VIEW_PREVIEW, VK_F3, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting to 0 keeps a value written by an earlier row from passing as this row's
        // command.
        RegistrySetDWORD(HKEY_LOCAL_MACHINE, kDialerKey, L"DialerCmd", 0);
        frame->EnterView(c.view);
        if (c.callPopup)
            frame->ShowPopup(POPUP_CALL);
        app.calls.clear();
        doubles::Clear();
        SendMessageW(hwnd, WM_KEYUP, c.key, 0);
        // Pumping lets work the key handler posted run before anything is checked.
        Pump();
        EXPECT_EQ(DialerCommand(), c.dialerCommand);
        EXPECT_EQ(!app.calls.empty() && app.calls.back() == "FillBlackClose", c.ends);
        EXPECT_EQ(Called(doubles::CommandCall("Preview", CMD_PREVIEW_EXIT)), c.previewExit);
        EXPECT_EQ(frame->GetPopupEntry(0) == POPUP_CALL, c.popupLeft);
        // The call popup is hidden after every row, so the next row starts without it whatever
        // this row left.
        frame->HideDialogBoxEx(POPUP_CALL);
    }
}

// A stored shot is always fetched and added to the file list first. With the review switch on, the
// review screen then opens and the pending flag stays 1. With it off, the camera state is set, all
// shots are saved and released, and both the pending flag and GUI_STATUS_CAPTURING are cleared.
TEST_F(MainFrameRouting, SingleShotStoredOpensTheReviewOrSavesByTheSwitch)
{
    doubles::State().shotCount = 1;
    CPreviewCameraGUI::GetInstance()->m_bShotPending = 1;
    CSettings::GetInstance()->SetReviewSwitch(TRUE);
    SendMessageW(hwnd, WM_SINGLE_SHOT, 0, kShotDoneParam);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"CShotControl::GetShot(0)", "CImageFileList::AddFile(0)",
                                                 "ReviewSingle::OnOpen()"}));
    EXPECT_EQ(CPreviewCameraGUI::GetInstance()->m_bShotPending, 1);

    CSettings::GetInstance()->SetReviewSwitch(FALSE);
    CSettings::GetInstance()->AddGUIStatus(GUI_STATUS_CAPTURING);
    doubles::Clear();
    SendMessageW(hwnd, WM_SINGLE_SHOT, 0, kShotDoneParam);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"CShotControl::GetShot(0)", "CImageFileList::AddFile(0)",
                                                 "CCameraControl::SetState(1)", "CShotControl::SaveAllShots()",
                                                 "CShotControl::ReleaseShots()"}));
    EXPECT_EQ(CPreviewCameraGUI::GetInstance()->m_bShotPending, 0);
    EXPECT_FALSE(CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_CAPTURING));

    CPreviewCameraGUI::GetInstance()->m_bShotPending = 1;
    doubles::Clear();
    SendMessageW(hwnd, WM_SINGLE_SHOT, 0, 0x10003);
    EXPECT_TRUE(Calls().empty()) << "a shot that was not stored only clears the pending flag";
    EXPECT_EQ(CPreviewCameraGUI::GetInstance()->m_bShotPending, 0);
}

TEST_F(MainFrameRouting, MultiShotDoneOpensTheThumbnailsOnlyWithShots)
{
    // Zero and three shots both save and set the camera state, in that order, and clear
    // m_bCaptureRunning; only three shots also open the thumbnails.
    for (int shots : {0, 3}) {
        SCOPED_TRACE(shots);
        doubles::State().shotCount = shots;
        CCommonControl::GetInstance()->m_bCaptureRunning = 1;
        doubles::Clear();
        SendMessageW(hwnd, WM_MULTI_SHOT_DONE, 0, 0);
        std::vector<std::string> expected = {"CShotControl::SaveAllShots()", "CCameraControl::SetState(1)"};
        if (shots)
            expected.push_back("Thumbnail::OnOpen()");
        EXPECT_EQ(Calls(), expected);
        EXPECT_EQ(CCommonControl::GetInstance()->m_bCaptureRunning, 0);
    }
}

// Every record made by plat::NewFileChangeRecord must be freed by the frame, so the outstanding
// count returns to its starting value after each row. A removed drive sends the storage-changed
// command twice with 0. An added drive sends storage-changed and then storage-added, both with 1.
// Any other event sends nothing.
TEST_F(MainFrameRouting, FileChangeRecordsAreAlwaysGivenBack)
{
    const long before = plat::OutstandingFileChangeRecords();
    SendMessageW(hwnd, WM_FILECHANGEINFO, 0, 0);
    EXPECT_TRUE(Calls().empty());
    struct Case {
        LONG event;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {SHCNE_DRIVEREMOVED, {doubles::CommandCall("SettingMenu", CMD_SETTING_STORAGE_CHANGED, 0), doubles::CommandCall("SettingMenu", CMD_SETTING_STORAGE_CHANGED, 0)}},
        {SHCNE_DRIVEADD, {doubles::CommandCall("SettingMenu", CMD_SETTING_STORAGE_CHANGED, 1), doubles::CommandCall("SettingMenu", CMD_SETTING_STORAGE_ADDED, 1)}},
        {0x2, {}},
    };
    for (const Case& c : cases) {
        doubles::Clear();
        SendMessageW(hwnd, WM_FILECHANGEINFO, 0, reinterpret_cast<LPARAM>(plat::NewFileChangeRecord(c.event)));
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(plat::OutstandingFileChangeRecords(), before);
    }

    // A record the shell never handed out (anyone may post this message) is
    // not read nor freed: dropped with a log line.
    plat::DebugCapture log;
    doubles::Clear();
    // Sizes and event look genuine, but the record lives on the stack and never came from
    // plat::NewFileChangeRecord. The count staying at its starting value shows that neither it nor
    // the bare number sent next was freed.
    FILECHANGENOTIFY madeUp{1, {sizeof(FILECHANGEINFO), SHCNE_DRIVEADD, 0, 0, 0, 0, {}, 0}};
    SendMessageW(hwnd, WM_FILECHANGEINFO, 0, reinterpret_cast<LPARAM>(&madeUp));
    SendMessageW(hwnd, WM_FILECHANGEINFO, 0, static_cast<LPARAM>(0x1234));
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(log.Contains(L"unknown change record")) << log.Text();
    EXPECT_EQ(plat::OutstandingFileChangeRecords(), before);
}

}  // namespace

// A turn of the handset: the frame fits the turned screen and, while a
// camera screen shows, makes the display and that screen's bitmaps again and
// draws; behind a dialog or while closing it leaves the screens alone.
TEST_F(MainFrameRouting, ATurnIsFollowedWhereACameraScreenShows)
{
    // The window starts each row at 400 by 240 under DMDO_270. A real turn with input open, no
    // close, no own turn and drawing unblocked resizes it to 240 by 400 and calls, in order,
    // display init, Preview's resource load and paint. Rows behind a dialog, under the program's
    // own turn or on the way to a dialog still resize but call nothing. The closing row and the
    // input panel's notice leave the size as it was.
    struct Case {
        const char* name;
        int inputEnabled;
        int closing;
        bool turned;  // a real turn, else another setting's notice
        bool ownTurn;  // the program turns the screen itself, under its mutex
        int drawBlocked;
        SIZE size;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"camera screen", 1, 0, true, false, 0, {240, 400},
         {"CDisplay::Init()", "Preview::LoadResource()", "Preview::OnPaint()"}},
        {"a dialog in front", 0, 0, true, false, 0, {240, 400}, {}},
        {"the program's own turn", 1, 0, true, true, 0, {240, 400}, {}},
        {"on the way to a dialog", 1, 0, true, false, 1, {240, 400}, {}},
        {"closing", 1, 1, true, false, 0, {400, 240}, {}},
        {"the input panel's notice", 1, 0, false, false, 0, {400, 240}, {}},
    };
    CCommonControl* common = CCommonControl::GetInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TurnDisplay(DMDO_270);
        ::MoveWindow(hwnd, 0, 0, 400, 240, FALSE);
        Scene().InputEnabled() = c.inputEnabled;
        Scene().Closing() = c.closing;
        Scene().SurfaceDrawBlocked() = c.drawBlocked;
        // Cleared before every row, so the check that the lock is 0 afterwards shows nothing left
        // the camera's frames held.
        common->m_bPreviewLock = 0;
        if (c.ownTurn)
            frame->HoldRotationMutex(TRUE, 0);
        doubles::Clear();
        if (c.turned) {
            DEVMODEW mode{};
            mode.dmSize = sizeof mode;
            mode.dmFields = DM_DISPLAYORIENTATION;
            mode.dmDisplayOrientation = DMDO_0;
            // ASSERT ends the test if the display refuses the change, since no later check would
            // mean anything then.
            ASSERT_EQ(ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_RESET, nullptr), DISP_CHANGE_SUCCESSFUL);
        } else {
            SendMessageW(hwnd, WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
        }
        Pump();
        // The mutex is released after pumping, so the frame has already handled the turn while it
        // was held.
        frame->HoldRotationMutex(FALSE, 0);
        RECT r{};
        GetWindowRect(hwnd, &r);
        EXPECT_EQ(r.right - r.left, c.size.cx);
        EXPECT_EQ(r.bottom - r.top, c.size.cy);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(common->m_bPreviewLock.load(), 0) << "the camera's frames flow again";
    }
    // The frame's gates go back to open so the fixture's teardown does not find it closing,
    // blocked or without input.
    Scene().Closing() = 0;
    Scene().SurfaceDrawBlocked() = 0;
    frame->EnableInput();
}
