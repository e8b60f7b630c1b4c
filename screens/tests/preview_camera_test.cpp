/*
 * Tests the camera preview screen against doubles: a host double stands in for the frame, the
 * neighbour doubles log calls as text, and registry values give the phone status and free storage.
 * SetUp makes a frame window that only drains draw requests. It puts the host in card,
 * single-shot, auto-focus mode with both automatic shot flags set, creates the picture folder and
 * takes the preview singleton. It clears the log last, so only the test's own calls show. Tests
 * drive the preview's key, touch and command entry points, then read the call log, host fields,
 * files in the picture folder, or the pixels and text calls of one layer painted on a 400 x 240
 * canvas.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ce_container.h"
#include "common_control.h"
#include "haptic_control.h"
#include "plat/clock.h"
#include "display.h"
#include "draw_context.h"
#include "gui_screens.h"
#include "gui_stack.h"
#include "layout_manager.h"
#include "screen_host_double.h"
#include "neighbour_doubles.h"
#include "notification.h"
#include "phone_control.h"
#include "plat/debug.h"
#include "plat/file.h"
#include "plat/gdi.h"
#include "plat/registry.h"
#include "preview_doubles.h"
#include "screens_fixture.h"
#include "settings.h"

namespace {

// Device path of the picture folder: SetUp creates it and makes it the host's result folder, and
// Picture and Exists build file names from it.
constexpr const WCHAR* kFolder = L"\\My Documents\\KVIM\\";

// Drains draw requests without painting, so tests paint layers themselves and PendingCount only
// rises until the next TakePending.
LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DRAW_SCREEN) {
        CDrawEvent::TakePending();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class PreviewCameraTest : public ScreensFixture {
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        doubles::ReleaseAll();
        // Capture() returns a reference, so assigning {} resets what the capture double reports
        // before the preview is made.
        screens_test::Capture() = {};
        // Registered once per process; RegisterClassW fails for a class name that already exists.
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &FrameProc;
            wc.lpszClassName = L"PreviewTestFrame";
            return RegisterClassW(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        window = CreateWindowExW(0, L"PreviewTestFrame", L"frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
        screens_test::g_frameWindow = window;
        CDrawEvent::Instance().SetHwnd(window);
        // Drops any request pending from earlier, so a later PendingCount counts only new draw
        // requests.
        CDrawEvent::TakePending();
        frame = &screens_test::Host();
        frame->m_results.Folder() = kFolder;
        frame->m_options.bcrOcrMode = 1;
        frame->m_options.singleMultiMode = 1;
        frame->m_options.enableAutoFocus = 1;
        // With both automatic shot flags at 1 and the other defaults, CMD_PREVIEW_AUTO_SHOT
        // reaches "GO!" and captures.
        frame->m_nAutoShot1 = 1;
        frame->m_nAutoShot2 = 1;
        CreateDirectoryW(L"\\My Documents", nullptr);
        CreateDirectoryW(L"\\My Documents\\KVIM", nullptr);
        CSettings::GetInstance()->ClearFlags(SETTINGS_FLAG_DRAW_HELD);
        CSettings::GetInstance()->AddGUIStatus(GUI_STATUS_CAMERA);
        // Made only after the host, folder and settings are ready, because GetInstance builds the
        // screen on its first call.
        preview = CPreviewCameraGUI::GetInstance();
        // Cleared last, so calls made while the preview was built are not in the log.
        doubles::Clear();
    }
    void TearDown() override
    {
        // The preview goes before the host and doubles are reset.
        CPreviewCameraGUI::ReleaseInstance();
        screens_test::ResetHost();
        doubles::ReleaseAll();
        CHapticControl::ReleaseInstance();
        CSettings::ReleaseInstance();
        CNotification::ReleaseInstance();
        CTitleLayout::ReleaseInstance();
        CDrawEvent::Instance().SetHwnd(nullptr);
        screens_test::g_frameWindow = nullptr;
        DestroyWindow(window);
        ScreensFixture::TearDown();
    }

    // rfind(prefix, 0) == 0 is a starts-with test: "CCommonControl::ZoomStep" keeps
    // "CCommonControl::ZoomStep(0)" and "(1)" in logged order.
    static std::vector<std::string> Calls(const char* prefix)
    {
        std::vector<std::string> out;
        for (const std::string& c : doubles::Calls())
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }
    // Whole-line match, so the arguments in the call text must match too.
    static bool Called(const std::string& call)
    {
        const auto& calls = doubles::Calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    // Registry values the code under test reads; the shutter test uses PHONE_TALKING and free
    // sizes of 1024 and 1025 KB.
    static void SetPhoneStatus(DWORD status) { RegistrySetDWORD(HKEY_LOCAL_MACHINE, kPhoneStateKey, L"Status", status); }
    static void SetFreeKB(DWORD kb) { RegistrySetDWORD(HKEY_LOCAL_MACHINE, plat::kDiskKey, L"FreeKB", kb); }

    // A picture of the set in slot, as a file in the picture folder.
    void Picture(int slot, const std::wstring& name)
    {
        // An empty file is enough: the deletion tests check both the file's existence and the
        // slot's picture name.
        const std::wstring path = std::wstring(kFolder) + name;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
        frame->Slot(slot).pictureName = name;
    }
    static bool Exists(const std::wstring& name)
    {
        return GetFileAttributesW((std::wstring(kFolder) + name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    // One layer drawn on a 400 x 240 canvas, its text calls recorded.
    struct Painted {
        std::vector<plat::TextCall> texts;
        std::vector<uint16_t> pixels;
        // Row-major with 400 pixels a row: (26, 56) is index 56 * 400 + 26 = 22426.
        uint16_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * 400 + x]; }
    };
    template <class Layer>
    Painted Paint(Layer layer)
    {
        // Every pixel starts at 0x7C1F, which differs from the grey, green and black values
        // compared below, so an unpainted point fails.
        Canvas canvas(400, 240, 0x7C1F);
        // Recording is switched on before the layer draws and read back after it.
        plat::RecordTextCalls(canvas.dc, true);
        CDrawContext context;
        context.Attach(canvas.dc);
        context.m_nSurfaceWidth = 400;
        context.m_nSurfaceHeight = 240;
        layer(&context);
        Painted p;
        p.texts = plat::RecordedTextCalls(canvas.dc);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 400; ++x)
                p.pixels.push_back(canvas.At(x, y));
        // The context drops the canvas's DC before it is destroyed, leaving that DC to the canvas.
        context.m_hDC = nullptr;
        return p;
    }

    HWND window = nullptr;
    screens_test::HostDouble* frame = nullptr;
    CPreviewCameraGUI* preview = nullptr;
};

// 0xA5 >> 3 is 20, so the value is (20 << 10) | (20 << 5) | 20 = 20480 + 640 + 20 = 0x5294.
constexpr uint16_t kGrey555 = (0xA5 >> 3) << 10 | (0xA5 >> 3) << 5 | (0xA5 >> 3);
// Only the five green bits set: 31 << 5 = 0x3E0.
constexpr uint16_t kGreen555 = 31 << 5;
constexpr uint16_t kBlack555 = 0;

TEST_F(PreviewCameraTest, EachFoundEdgeTurnsOnlyItsOwnMarkersGreen)
{
    // Centre points of the two markers of each edge: left, top, right, bottom.
    const POINT markers[4][2] = {{{26, 56}, {26, 183}}, {{58, 37}, {290, 37}},
                                 {{321, 56}, {321, 183}}, {{58, 202}, {290, 202}}};
    const POINT bars[4] = {{19, 120}, {174, 29}, {329, 120}, {174, 211}};
    // found = -1 means no edge found; otherwise RECT{found == 0, ...} sets one field, e.g. found =
    // 2 gives {0, 0, 1, 0}, the right edge only.
    for (int found = -1; found < 4; ++found) {
        SCOPED_TRACE(found);
        CCommonControl::GetInstance()->SetEdgeRect(RECT{found == 0, found == 1, found == 2, found == 3});
        // Markers are read from the guide lines painted with auto focus on, and bars from the
        // overlay areas painted with it off, both from the same edge rect.
        frame->m_options.enableAutoFocus = 1;
        Painted guide = Paint([&](CDrawContext* dc) { preview->DrawGuideLines(dc); });
        frame->m_options.enableAutoFocus = 0;
        Painted areas = Paint([&](CDrawContext* dc) { preview->DrawOverlayAreas(dc); });
        for (int e = 0; e < 4; ++e) {
            for (const POINT& m : markers[e])
                EXPECT_EQ(guide.At(m.x, m.y), e == found ? kGreen555 : kGrey555) << e;
            // An unfound bar stays black while an unfound marker stays grey.
            EXPECT_EQ(areas.At(bars[e].x, bars[e].y), e == found ? kGreen555 : kBlack555) << e;
        }
    }
}

// The preview worker writes the edge flags while the GUI thread draws them:
// each drawing sees one whole set of flags (ThreadSanitizer watches the rest).
TEST_F(PreviewCameraTest, TheGuideIsDrawnWhileTheWorkerWritesTheEdges)
{
    frame->m_options.enableAutoFocus = 1;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // The worker alternates between all four flags set and none, so a drawing that mixed two
        // writes would show left and right markers that disagree.
        for (int i = 0; !done.load(); ++i)
            CCommonControl::GetInstance()->SetEdgeRect(i % 2 ? RECT{1, 1, 1, 1} : RECT{0, 0, 0, 0});
    });
    for (int i = 0; i < 20; ++i) {
        Painted guide = Paint([&](CDrawContext* dc) { preview->DrawGuideLines(dc); });
        const bool left = guide.At(26, 56) == kGreen555;
        // A left marker and a right marker from the same drawing must both be green or both not.
        EXPECT_EQ(guide.At(321, 183) == kGreen555, left) << "the left and right markers of one set";
    }
    done = true;
    // Joined before the final reset so the worker cannot write after it; the rect is left all zero
    // for later tests.
    worker.join();
    CCommonControl::GetInstance()->SetEdgeRect(RECT{0, 0, 0, 0});
}

TEST_F(PreviewCameraTest, TheSeriesCounterShowsOnlyInSeriesMode)
{
    const struct {
        DWORD mode;
        int slot;
        const wchar_t* text;
    } cases[] = {{0, 0, L"1/20"}, {0, 19, L"20/20"}, {1, 0, nullptr}, {2, 0, nullptr}};
    for (const auto& c : cases) {
        frame->m_options.singleMultiMode = c.mode;
        frame->m_options.bcrOcrMode = 0;
        frame->m_nCurrentSlot = c.slot;
        // The qualified call runs CPreviewGUI's DrawLayer2 rather than the camera screen's
        // override.
        Painted p = Paint([&](CDrawContext* dc) { preview->CPreviewGUI::DrawLayer2(dc); });
        if (!c.text) {
            EXPECT_TRUE(p.texts.empty()) << c.mode;
            continue;
        }
        // Nine white copies around the black one.
        ASSERT_EQ(p.texts.size(), 10u);
        EXPECT_EQ(p.texts.back().text, c.text);
        EXPECT_EQ(p.texts.back().colour, RGB(0, 0, 0));
        EXPECT_EQ(p.texts.back().at.x, 45);
        EXPECT_EQ(p.texts.back().at.y, 7);
        EXPECT_EQ(p.texts.front().colour, RGB(255, 255, 255));
    }
}

TEST_F(PreviewCameraTest, ShutterKeysTakeThePictureOnlyWhenNothingStandsInTheWay)
{
    struct Case {
        const char* name;
        UINT key;
        void (*prepare)(screens_test::HostDouble*);
        bool captures;
        int popup;
    };
    // 1024 KB free blocks the shot with the low-storage popup while 1025 KB captures, so the limit
    // lies between them.
    const Case cases[] = {
        {"enter", VK_RETURN, [](screens_test::HostDouble*) {}, true, 0},
        {"full", VK_FULL_SHUTTER, [](screens_test::HostDouble*) {}, true, 0},
        {"call", VK_RETURN, [](screens_test::HostDouble*) { SetPhoneStatus(PHONE_TALKING); }, false, 0},
        {"call full", VK_FULL_SHUTTER, [](screens_test::HostDouble*) { SetPhoneStatus(PHONE_TALKING); }, false, 0},
        {"popup", VK_FULL_SHUTTER, [](screens_test::HostDouble* f) { f->m_bPopupShown = 1; }, false, 0},
        {"low space", VK_FULL_SHUTTER, [](screens_test::HostDouble*) { SetFreeKB(1024); }, false, POPUP_LOW_STORAGE},
        {"enough space", VK_FULL_SHUTTER, [](screens_test::HostDouble*) { SetFreeKB(1025); }, true, 0},
        {"too dark", VK_RETURN, [](screens_test::HostDouble*) { screens_test::Capture().brightness = 0; }, false, POPUP_LOW_LIGHT},
        {"focus failed", VK_RETURN, [](screens_test::HostDouble*) { screens_test::Capture().focusOk = 0; }, false, 0},
        {"camera stopped", VK_RETURN, [](screens_test::HostDouble*) { screens_test::Capture().running = 0; }, false, 0},
        {"capture under way", VK_RETURN, [](screens_test::HostDouble* f) { f->m_bCapturePending = 1; }, false, 0},
    };
    screens_test::CountingApp app;
    frame->SetApplication(&app);
    // Moves the clock on so GetTickCount is non-zero and a noted tick differs from the 0 that
    // NoteShutterDown(0) resets to.
    plat::AdvanceClock(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a state that captures: no call, plenty of space, no popup and
        // nothing pending, before its own prepare breaks one thing.
        app.NoteShutterDown(0);
        screens_test::Capture() = {};
        SetPhoneStatus(0);
        SetFreeKB(100000);
        frame->m_bPopupShown = 0;
        frame->m_bCapturePending = 0;
        preview->m_bShotPending = 0;
        c.prepare(frame);
        // Cleared after prepare so only the key press's calls are checked.
        doubles::Clear();
        preview->OnKeyDown(window, c.key, 0);
        EXPECT_EQ(Called("CCameraControl::CameraCapture()"), c.captures);
        // For cases with popup 0 this asserts "ScreenHost::ShowPopup(0)" never appears.
        EXPECT_EQ(Called("ScreenHost::ShowPopup(" + std::to_string(c.popup) + ")"), c.popup != 0);
        // The shot's start is noted once the storage check passed, for the still capture's log.
        const bool started = c.captures || c.popup == POPUP_LOW_LIGHT;
        // Only the capturing cases and the too-dark case note the shutter-down tick; low space, a
        // call, a popup, failed focus, a stopped camera and a pending capture leave it at 0.
        EXPECT_EQ(app.ShutterDownTick(), started ? GetTickCount() : 0u);
        if (!c.captures) {
            // Nothing left half done: the next shot may start (a capture under way goes on).
            EXPECT_EQ(frame->m_bCapturePending, std::string(c.name) == "capture under way" ? 1 : 0);
            EXPECT_EQ(preview->m_bShotPending, 0);
        }
    }
    // The app is a local, so the host lets go of it before the test ends.
    frame->SetApplication(nullptr);
}

TEST_F(PreviewCameraTest, EveryAutomaticShotBreakLeavesItsLog)
{
    struct Case {
        const char* log;
        void (*prepare)(CPreviewCameraGUI*, screens_test::HostDouble*);
        bool captures;
    };
    // Two cases expect "break 2": a shown popup and a capture already pending.
    const Case cases[] = {
        {"break 1", [](CPreviewCameraGUI* p, screens_test::HostDouble*) { p->m_bAutoShot = 0; }, false},
        {"break 2", [](CPreviewCameraGUI*, screens_test::HostDouble* f) { f->m_bPopupShown = 1; }, false},
        {"break 2", [](CPreviewCameraGUI*, screens_test::HostDouble* f) { f->m_bCapturePending = 1; }, false},
        {"break 3", [](CPreviewCameraGUI*, screens_test::HostDouble*) { screens_test::Capture().running = 0; }, false},
        {"break 4", [](CPreviewCameraGUI*, screens_test::HostDouble*) { screens_test::Capture().focusOk = 0; }, false},
        {"break 6", [](CPreviewCameraGUI*, screens_test::HostDouble*) { SetFreeKB(1024); }, false},
        {"break 7", [](CPreviewCameraGUI*, screens_test::HostDouble*) { screens_test::Capture().brightness = 0; }, false},
        {"LAST EDGE CHECK END",
         [](CPreviewCameraGUI* p, screens_test::HostDouble*) {
             // A last edge check with no focus count ends at "LAST EDGE CHECK END" without
             // capturing; a count of 2 with m_nLastEdge 1 reaches "GO!".
             p->m_bLastEdgeCheck = 1;
             CCommonControl::GetInstance()->m_nFocusCount = 0;
         },
         false},
        {"GO!",
         [](CPreviewCameraGUI* p, screens_test::HostDouble*) {
             p->m_bLastEdgeCheck = 1;
             CCommonControl::GetInstance()->m_nFocusCount = 2;
             CCommonControl::GetInstance()->m_nLastEdge = 1;
         },
         true},
        {"GO!", [](CPreviewCameraGUI*, screens_test::HostDouble*) {}, true},
        // Document mode chosen, or the shutter pressed, after the card was found.
        {"break 1", [](CPreviewCameraGUI*, screens_test::HostDouble* f) { f->m_nAutoShot2 = 0; }, false},
        {"break 1", [](CPreviewCameraGUI*, screens_test::HostDouble* f) { f->m_nAutoShot1 = 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        // Resets to the state in which the empty prepare reaches "GO!", so each case differs from
        // it only by its own prepare.
        screens_test::Capture() = {};
        SetFreeKB(100000);
        frame->m_bPopupShown = 0;
        frame->m_bCapturePending = 0;
        preview->m_bAutoShot = 1;
        frame->m_nAutoShot1 = 1;
        frame->m_nAutoShot2 = 1;
        preview->m_bLastEdgeCheck = 0;
        c.prepare(preview, frame);
        doubles::Clear();
        // Begins after Clear and just before the command, so it holds only this command's debug
        // text.
        plat::DebugCapture log;
        preview->OnCommand(CMD_PREVIEW_AUTO_SHOT, 0);
        EXPECT_TRUE(log.Contains(std::wstring(L"CMD_PREVIEW_AUTO_SHOT start")));
        const std::string expected = c.log;
        // The ASCII expectation is widened one character at a time.
        EXPECT_TRUE(log.Contains(std::wstring(expected.begin(), expected.end()))) << "missing " << c.log;
        EXPECT_EQ(Called("CCameraControl::CameraCapture()"), c.captures);
        if (!c.captures) {
            // Capture-free lambdas become distinct function pointers, so comparing with
            // cases[2].prepare picks the pending-capture case, the only one whose flag stays 1.
            EXPECT_EQ(frame->m_bCapturePending, c.prepare == cases[2].prepare ? 1 : 0);
        }
    }
}

TEST_F(PreviewCameraTest, ModeSwitchesDeleteTheUnfinishedSetAndStartAtSlotZero)
{
    const DWORD commands[] = {CMD_SWITCH_CARD_DOCUMENT, CMD_SWITCH_SINGLE_MULTI, CMD_TO_THUMBNAILS, CMD_PREVIEW_EXIT};
    for (DWORD command : commands) {
        SCOPED_TRACE(command);
        // Card mode in series with two pictures and current slot 2, rebuilt for each command
        // because the previous one deleted them.
        frame->m_options.bcrOcrMode = 1;
        frame->m_options.singleMultiMode = 0;
        Picture(0, L"B000000001.jpg");
        Picture(1, L"B000000002.jpg");
        frame->m_nCurrentSlot = 2;
        preview->OnCommand(command, 0);
        EXPECT_FALSE(Exists(L"B000000001.jpg"));
        EXPECT_FALSE(Exists(L"B000000002.jpg"));
        EXPECT_FALSE(frame->Slot(0).HasPicture());
        EXPECT_FALSE(frame->Slot(1).HasPicture());
        // Each command removes both files, empties both slots and goes back to slot 0.
        EXPECT_EQ(frame->m_nCurrentSlot, 0);
    }
}

TEST_F(PreviewCameraTest, SwitchesFlipTheirModeAndDeleteLastStepsBack)
{
    // Drained first, so a pending draw afterwards comes from the switch's notice.
    CDrawEvent::TakePending();
    preview->OnCommand(CMD_SWITCH_CARD_DOCUMENT, 0);
    // SetUp set card mode (1), so one switch gives 0; the single/multi switch likewise turns 1
    // into 0.
    EXPECT_EQ(frame->m_options.bcrOcrMode, 0u);
    EXPECT_EQ(preview->m_bModeNotice.load(), 1);
    EXPECT_GT(CDrawEvent::PendingCount(), 0) << "the notice waits for its timer to be drawn";
    preview->OnCommand(CMD_SWITCH_SINGLE_MULTI, 0);
    EXPECT_EQ(frame->m_options.singleMultiMode, 0u);

    Picture(0, L"D000000001.jpg");
    Picture(1, L"D000000002.jpg");
    frame->m_nCurrentSlot = 2;
    // With current slot 2, slot 1's picture goes and the current slot becomes 1.
    preview->OnCommand(CMD_DELETE_LAST_PICTURE, 0);
    EXPECT_TRUE(Exists(L"D000000001.jpg"));
    EXPECT_FALSE(Exists(L"D000000002.jpg"));
    EXPECT_EQ(frame->m_nCurrentSlot, 1);
    preview->OnCommand(CMD_DELETE_LAST_PICTURE, 0);
    // The second delete removes slot 0's picture; the third, already at slot 0, leaves the slot at
    // 0.
    preview->OnCommand(CMD_DELETE_LAST_PICTURE, 0);
    EXPECT_FALSE(Exists(L"D000000001.jpg"));
    EXPECT_EQ(frame->m_nCurrentSlot, 0);
}

TEST_F(PreviewCameraTest, TouchBarSendsACommandOnlyForAReleaseOnThePressedButton)
{
    struct Step {
        char what;  // d down, m move, u up
        int x, y;
    };
    struct Case {
        const char* name;
        DWORD singleMulti;
        bool picture;
        int capturePending;
        std::vector<Step> steps;
        std::string command;  // the log line the command leaves, empty for none
    };
    // Single mode button at (370, 200) logs StopGraph(0) only when released on it; in series mode
    // (380, 150) logs SetState(16) only once a picture is in the set.
    const Case cases[] = {
        {"single settings", 1, false, 0, {{'d', 370, 200}, {'u', 370, 200}}, "CDShowControl::StopGraph(0)"},
        {"slide off", 1, false, 0, {{'d', 370, 200}, {'m', 370, 100}, {'u', 370, 100}}, ""},
        {"slide off and back", 1, false, 0, {{'d', 370, 200}, {'m', 100, 100}, {'m', 370, 200}, {'u', 370, 200}},
         "CDShowControl::StopGraph(0)"},
        {"capture pending", 1, false, 1, {{'d', 370, 200}, {'u', 370, 200}}, ""},
        {"series recognise without picture", 0, false, 0, {{'d', 380, 150}, {'u', 380, 150}}, ""},
        {"series recognise", 0, true, 0, {{'d', 380, 150}, {'u', 380, 150}}, "CCameraControl::SetState(16)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->m_options.singleMultiMode = c.singleMulti;
        // Slot 0 emptied each time; the picture case fills it and moves the current slot to 1.
        frame->m_results.Release(0);
        frame->m_nCurrentSlot = 0;
        if (c.picture) {
            Picture(0, L"B000000009.jpg");
            frame->m_nCurrentSlot = 1;
        }
        preview->m_bCapturePending = c.capturePending;
        preview->ResetState();
        doubles::Clear();
        for (const Step& s : c.steps) {
            const POINT p{s.x, s.y};
            if (s.what == 'd')
                preview->OnLButtonDown(p, 0);
            else if (s.what == 'm')
                preview->OnMouseMove(p, 0);
            else
                preview->OnLButtonUp(p, 0);
        }
        if (c.command.empty()) {
            // A case with no command may log neither a DShow call nor a camera state change.
            EXPECT_TRUE(Calls("CDShowControl").empty());
            EXPECT_TRUE(Calls("CCameraControl::SetState").empty());
        } else {
            EXPECT_TRUE(Called(c.command));
        }
        // After any sequence no button of either bar is left pressed.
        EXPECT_EQ(preview->SinglePressed(), 0);
        EXPECT_EQ(preview->MultiPressed(), 0);
    }
}

// The delete button of a series takes back the last picture, and only while
// the set's first slot holds one.
TEST_F(PreviewCameraTest, TheSeriesDeleteButtonWorksOnlyOnceTheSetHoldsAPicture)
{
    struct Case {
        const char* name;
        bool first;  // a picture in slot 0
        bool deleted;
    } cases[] = {{"set with a picture", true, true}, {"first slot empty", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->m_options.singleMultiMode = 0;
        frame->m_results.Release(0);
        // Slot 1 always gets a picture and the current slot is 2, so only slot 0 decides whether
        // delete works.
        frame->m_results.Release(1);
        if (c.first)
            Picture(0, L"B000000001.jpg");
        Picture(1, L"B000000002.jpg");
        frame->m_nCurrentSlot = 2;
        preview->ResetState();
        preview->OnLButtonDown(POINT{380, 200}, 0);
        preview->OnLButtonUp(POINT{380, 200}, 0);
        EXPECT_EQ(!Exists(L"B000000002.jpg"), c.deleted);
        EXPECT_EQ(!frame->Slot(1).HasPicture(), c.deleted);
        // A delete steps the current slot back from 2 to 1; without one it stays at 2.
        EXPECT_EQ(frame->m_nCurrentSlot, c.deleted ? 1 : 2);
        EXPECT_TRUE(!c.first || Exists(L"B000000001.jpg")) << "the first picture stays";
    }
}

TEST_F(PreviewCameraTest, AnEmptyTouchTogglesTheControlsAndOnlyClosesAPushedMenu)
{
    CSettings* settings = CSettings::GetInstance();
    settings->SetControlsHidden(FALSE);
    preview->OnCommand(CMD_TOUCH_EMPTY, 0);
    // Each empty touch flips the hidden state.
    EXPECT_TRUE(settings->IsControlsHidden());
    preview->OnCommand(CMD_TOUCH_EMPTY, 0);
    EXPECT_FALSE(settings->IsControlsHidden());

    CeContainer menu;
    // A local container pushed as a menu; the next empty touch is expected to pop it.
    preview->Stack()->Push(&menu, FALSE);
    preview->OnCommand(CMD_TOUCH_EMPTY, 0);
    EXPECT_TRUE(preview->Stack()->IsEmpty());
    // With a menu pushed, the touch only pops it and leaves the controls shown.
    EXPECT_FALSE(settings->IsControlsHidden()) << "closing the menu is all";
}

TEST_F(PreviewCameraTest, PreviewStartEndsOnAForcedExitElseDoesTheFirstStartOnce)
{
    screens_test::CountingApp app;
    frame->SetApplication(&app);
    CSettings* settings = CSettings::GetInstance();
    struct Case {
        const char* name;
        DWORD flags;
        int closes;
        bool firstStart;
    } cases[] = {
        {"forced exit", SETTINGS_FLAG_FORCE_EXIT | SETTINGS_FLAG_DRAW_HELD, 1, false},
        {"first start", SETTINGS_FLAG_DRAW_HELD, 0, true},
        {"later start", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags cleared before setting the case's own, so no flag carries over from the
        // previous case.
        settings->ClearFlags(SETTINGS_FLAG_FORCE_EXIT | SETTINGS_FLAG_DRAW_HELD);
        settings->SetFlags(c.flags);
        app.closes = 0;
        preview->m_bModeNotice = 0;
        doubles::Clear();
        preview->OnCommand(CMD_PREVIEW_STARTED, 0);
        EXPECT_EQ(app.closes, c.closes);
        EXPECT_EQ(Called("CCommonControl::ResumeWorker()"), c.firstStart);
        EXPECT_EQ(Called("CCommonControl::SetZoom(0)"), c.firstStart);
        if (c.firstStart) {
            EXPECT_EQ(preview->m_bModeNotice.load(), 1);
            // DRAW_HELD is cleared by the first start, which is why the later start with flags 0
            // repeats none of it.
            EXPECT_EQ(settings->GetFlags() & SETTINGS_FLAG_DRAW_HELD, 0u) << "done once";
        }
    }
    frame->SetApplication(nullptr);
}

TEST_F(PreviewCameraTest, ZoomCommandsStepOutAndIn)
{
    preview->OnCommand(CMD_ZOOM_OUT, 0);
    preview->OnCommand(CMD_ZOOM_IN, 0);
    // Zoom out logs ZoomStep(0) and zoom in ZoomStep(1), in call order.
    EXPECT_EQ(Calls("CCommonControl::ZoomStep"),
              (std::vector<std::string>{"CCommonControl::ZoomStep(0)", "CCommonControl::ZoomStep(1)"}));
}

// A shot handed on to the recognition, then the preview again: the bar works
// and the shot's pending text is gone.
TEST_F(PreviewCameraTest, TheBarTakesTouchesAgainOnceThePreviewIsBackAfterAShot)
{
    // Enough free space that the storage check lets the shutter capture.
    SetFreeKB(100000);
    preview->OnKeyDown(window, VK_FULL_SHUTTER, 0);
    ASSERT_TRUE(Called("CCameraControl::CameraCapture()"));
    preview->OnKeyUp(window, VK_FULL_SHUTTER, 0);
    preview->m_bShotPending = 1;  // as the review left it
    preview->OnCommand(CMD_PREVIEW_STARTED, 0);
    // Coming back to the preview clears the pending shot left by the review.
    EXPECT_EQ(preview->m_bShotPending, 0);
    const POINT modeSwitch{374, 72};
    preview->OnLButtonDown(modeSwitch, 0);
    preview->OnLButtonUp(modeSwitch, 0);
    // SetUp put the host in card mode, so a working touch at (374, 72) flips it to 0.
    EXPECT_EQ(frame->m_options.bcrOcrMode, 0u) << "the card/document switch";
}

TEST_F(PreviewCameraTest, UpsideDownTouchesAreTurnedHalfATurn)
{
    SetOrientation(DMDO_90);
    frame->m_options.singleMultiMode = 1;
    // (1, 1) turned is (399, 239): the fifth button.
    preview->OnLButtonDown(POINT{1, 1}, 0);
    // The press shows on button 5 of the single-mode bar.
    EXPECT_EQ(preview->SinglePressed(), 5);
    EXPECT_EQ(preview->SingleState(5), BAR_PRESSED);
    preview->OnLButtonUp(POINT{1, 1}, 0);
    // Releasing at the same point completes the press and logs the same StopGraph(0) as the single
    // settings button at (370, 200).
    EXPECT_TRUE(Called("CDShowControl::StopGraph(0)"));
}

TEST_F(PreviewCameraTest, SeriesButtonsLookDisabledUntilTheSetHoldsAPicture)
{
    frame->m_options.singleMultiMode = 0;
    Paint([&](CDrawContext* dc) { preview->DrawLayer1(dc); });
    // In series mode with an empty set, buttons 3 and 4 are disabled while 2 stays normal.
    EXPECT_EQ(preview->MultiState(3), BAR_DISABLED);
    EXPECT_EQ(preview->MultiState(4), BAR_DISABLED);
    EXPECT_EQ(preview->MultiState(2), BAR_NORMAL);
    Picture(0, L"B000000003.jpg");
    frame->m_bStorageFull = 1;
    Paint([&](CDrawContext* dc) { preview->DrawLayer1(dc); });
    EXPECT_EQ(preview->MultiState(3), BAR_NORMAL);
    EXPECT_EQ(preview->MultiState(4), BAR_NORMAL);
    // With a picture in the set and storage full, 3 and 4 become normal and 2 is disabled.
    EXPECT_EQ(preview->MultiState(2), BAR_DISABLED);
}

TEST_F(PreviewCameraTest, PopupButtonsRunTheFramesActions)
{
    const struct {
        int style;
        POINT down, up;
        const char* action;
    } cases[] = {
        {2, {150, 170}, {150, 170}, "ScreenHost::ActOnPopupButton(1)"},
        {2, {250, 170}, {250, 170}, "ScreenHost::ActOnPopupButton(2)"},
        {1, {200, 170}, {200, 170}, "ScreenHost::ActOnPopupButton(0)"},
        {2, {150, 170}, {150, 100}, nullptr},
        {1, {200, 100}, {200, 170}, nullptr},
    };
    for (const auto& c : cases) {
        frame->m_bPopupShown = 1;
        frame->m_nPopupType = POPUP_SMS;
        frame->m_nPopupButtonStyle = c.style;
        doubles::Clear();
        preview->OnLButtonDown(c.down, 0);
        preview->OnLButtonUp(c.up, 0);
        EXPECT_EQ(Calls("ScreenHost::ActOnPopupButton").size(), c.action ? 1u : 0u);
        if (c.action) {
            EXPECT_TRUE(Called(c.action));
        }
        // Whatever the outcome, no popup button is left pressed.
        EXPECT_EQ(frame->m_bPopupLeftPressed + frame->m_bPopupRightPressed + frame->m_bPopupCenterPressed, 0);
    }
}

TEST_F(PreviewCameraTest, ALongPopupLineIsCutToTwentyTwoCharacters)
{
    frame->m_nPopupType = POPUP_LOW_STORAGE;
    frame->m_nPopupButtonStyle = 1;
    std::wcscpy(frame->m_szPopupText1, L"There is not enough free storage for a picture.");
    std::wcscpy(frame->m_szPopupText2, L"Short");
    Painted p = Paint([&](CDrawContext* dc) { preview->DrawLayer2(dc); });
    // The host's own buffer is shortened: the first 22 characters, "There is not enough fr", plus
    // "...".
    EXPECT_STREQ(frame->m_szPopupText1, L"There is not enough fr...");
    bool seen = false;
    for (const plat::TextCall& t : p.texts)
        seen = seen || (t.text == L"There is not enough fr..." && t.at.x == 200 && t.at.y == 104);
    EXPECT_TRUE(seen);
    // A line that fits stays whole.
    std::wcscpy(frame->m_szPopupText1, L"Too dark");
    Paint([&](CDrawContext* dc) { preview->DrawLayer2(dc); });
    EXPECT_STREQ(frame->m_szPopupText1, L"Too dark");
}

TEST_F(PreviewCameraTest, NoticeLinesAreCentredInTheBoxOneBlankHeightApart)
{
    // In the table "\\n" is a backslash and n inside entry 252, which the notice splits into three
    // lines; the real newlines end the entries.
    HMODULE texts = LoadTextTable(L"Notice.mui", "252\tcard\\nwith\\nfocus\n261\tcard frame\n260\tdocument\n");
    ASSERT_NE(texts, nullptr);
    CLayoutManager::GetInstance()->SetResource(texts);

    const struct {
        DWORD card, autoFocus;
        std::vector<std::wstring> lines;
    } cases[] = {{1, 1, {L"card", L"with", L"focus"}}, {1, 0, {L"card frame"}}, {0, 1, {L"document"}}};
    for (const auto& c : cases) {
        frame->m_options.bcrOcrMode = c.card;
        frame->m_options.enableAutoFocus = c.autoFocus;
        frame->m_nFocusIndicator = 7;  // no indicator image
        preview->SetModeNotice(TRUE);
        Painted p = Paint([&](CDrawContext* dc) { preview->DrawLayer0(dc); });
        ASSERT_EQ(p.texts.size(), c.lines.size());
        const int n = static_cast<int>(c.lines.size());
        // Gap between the first two lines; 0 for a single-line notice.
        const int height = n > 1 ? p.texts[1].at.y - p.texts[0].at.y : 0;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(p.texts[i].text, c.lines[i]);
            EXPECT_EQ(p.texts[i].at.x, 174);
            EXPECT_EQ(p.texts[i].colour, static_cast<COLORREF>(0x0AF5FA));
            if (i > 0) {
                EXPECT_EQ(p.texts[i].at.y - p.texts[i - 1].at.y, height);
            }
        }
        if (n == 3) {
            // As much room above the first line as below the last one.
            EXPECT_GT(height, 0);
            // The box runs from y = 55 to 185: space above the first line and below the last may
            // differ by at most one pixel.
            EXPECT_LE(std::abs((p.texts[0].at.y - 55) - (185 - (p.texts[2].at.y + height))), 1);
        }
    }
    preview->SetModeNotice(FALSE);
    // With the notice off, layer 0 draws no text.
    EXPECT_TRUE(Paint([&](CDrawContext* dc) { preview->DrawLayer0(dc); }).texts.empty());
    // The layout manager drops the module before FreeLibrary unloads it.
    CLayoutManager::GetInstance()->SetResource(nullptr);
    FreeLibrary(texts);
}

TEST_F(PreviewCameraTest, TheShippedNoticesFitTheirBox)
{
    CreateDirectoryW(L"\\Windows", nullptr);
    for (const char* language : {"0409", "0407"}) {
        SCOPED_TRACE(language);
        const std::string name = std::string("LumOCR.exe.") + language + ".mui";
        const std::wstring device = L"\\Windows\\" + std::wstring(name.begin(), name.end());
        // The device path maps to a host file, where the shipped string file is copied so
        // LoadLibraryW can open it by its device name.
        auto host = plat::MapDevicePath(device.c_str());
        ASSERT_TRUE(host);
        std::filesystem::copy_file(std::filesystem::path(LUM_SOURCE_DIR) / "resources" / "strings" / name, *host,
                                   std::filesystem::copy_options::overwrite_existing);
        HMODULE texts = LoadLibraryW(device.c_str());
        ASSERT_NE(texts, nullptr);
        CLayoutManager::GetInstance()->SetResource(texts);
        // All four card and auto-focus combinations must draw some text, each line inside x 39 to
        // 309 and y 55 to 185.
        for (const DWORD card : {1u, 0u})
            for (const DWORD autoFocus : {1u, 0u}) {
                frame->m_options.bcrOcrMode = card;
                frame->m_options.enableAutoFocus = autoFocus;
                frame->m_nFocusIndicator = 7;
                preview->SetModeNotice(TRUE);
                Painted p = Paint([&](CDrawContext* dc) { preview->DrawLayer0(dc); });
                ASSERT_FALSE(p.texts.empty()) << "card " << card << ", auto focus " << autoFocus;
                for (const plat::TextCall& t : p.texts) {
                    const std::string line(t.text.begin(), t.text.end());
                    EXPECT_GE(t.box.left, 39) << line;
                    EXPECT_LE(t.box.right, 309) << line;
                    EXPECT_GE(t.box.top, 55) << line;
                    EXPECT_LE(t.box.bottom, 185) << line;
                }
            }
        CLayoutManager::GetInstance()->SetResource(nullptr);
        FreeLibrary(texts);
    }
}

}  // namespace

// The automatic shot is on where the mode notice promises it (card mode with
// EnableAutoFocus) while the preview shows, and off once it stops or the
// user picks document mode.
TEST_F(PreviewCameraTest, TheAutomaticShotIsOnOnlyWhereTheNoticePromisesIt)
{
    struct Case {
        DWORD card, autoFocus;
        int on;
    } cases[] = {{1, 1, 1}, {1, 0, 0}, {0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card * 10 + c.autoFocus);
        frame->m_options.bcrOcrMode = c.card;
        frame->m_options.enableAutoFocus = c.autoFocus;
        // Started from AutoShot1 0 and AutoShot2 -1, so both values seen afterwards were written
        // by the start.
        frame->m_nAutoShot1 = 0;
        frame->m_nAutoShot2 = -1;
        preview->OnCommand(CMD_PREVIEW_STARTED, 0);
        EXPECT_EQ(frame->m_nAutoShot1.load(), 1) << "no capture under way";
        // AutoShot2 becomes 1 only for card mode with auto focus; the other two cases give 0.
        EXPECT_EQ(frame->m_nAutoShot2.load(), c.on);
    }
    frame->m_options.bcrOcrMode = 1;
    frame->m_options.enableAutoFocus = 1;
    preview->OnCommand(CMD_PREVIEW_STARTED, 0);
    // From card mode with auto focus, the switch turns the automatic shot off and the next switch
    // turns it back on.
    preview->OnCommand(CMD_SWITCH_CARD_DOCUMENT, 0);
    EXPECT_EQ(frame->m_nAutoShot2.load(), 0);
    preview->OnCommand(CMD_SWITCH_CARD_DOCUMENT, 0);
    EXPECT_EQ(frame->m_nAutoShot2.load(), 1);
    preview->OnCommand(CMD_PREVIEW_STOPED, 0);
    // Stopping the preview turns the automatic shot off.
    EXPECT_EQ(frame->m_nAutoShot2.load(), 0);
}
