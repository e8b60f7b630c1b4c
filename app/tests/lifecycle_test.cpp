// The application object's start-up exits and the hardware key filter, on
// the platform's window manager and hook chain with the neighbour doubles.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "LumHook.h"
#include "camera_app.h"
#include "layout_manager.h"
#include "main_frame.h"
#include "main_frame_peer.h"
#include "neighbour_doubles.h"
#include "notification.h"
#include "phone_control.h"
#include "plat/com.h"
#include "plat/debug.h"
#include "plat/utf.h"
#include "services_fixture.h"
#include "system.h"
#include "utility.h"

namespace {

// Sets up a device on which start-up can succeed: the English language file under the root's
// Windows folder, battery value 5, automatic orientation on, action method 3001 and the screen
// turned to 270. The start-up cases check afterwards that AutoOrientation is back at 1 and
// ActionMethod at 3001, so these are the values each exit must give back.
class LifecycleFixture : public ServicesFixture {
protected:
    void SetUp() override
    {
        ServicesFixture::SetUp();
        // The message-box texts the start-up cases look for in the log, such as the battery
        // message, are loaded from this real English strings file.
        std::filesystem::create_directories(root.path() / "Windows");
        std::filesystem::copy_file(std::filesystem::path(LUM_SOURCE_DIR) / "resources/strings/LumOCR.exe.0409.mui",
                                   root.path() / "Windows" / "LumOCR.exe.0409.mui");
        // Battery value 5 is the one start-up accepts; the "battery empty" case replaces it with
        // 0x30000, and each case puts 5 back.
        RegistrySetDWORD(HKEY_LOCAL_MACHINE, kBatteryKey, kBatteryValue, 5);
        RegistrySetDWORD(HKEY_CURRENT_USER, kMotionSensorKey, L"AutoOrientation", 1);
        RegistrySetDWORD(HKEY_LOCAL_MACHINE, kMouseKey, L"ActionMethod", 3001);
        DEVMODEW mode{};
        // 270 is the orientation start-up accepts; "display turned" moves to 90 and is refused,
        // and each case turns back to 270.
        CSystem::GetInstance()->RotateScreen(mode, DMDO_270);
    }

    // Removes the hook, releases the application and destroys any window that is left, pumping so
    // those messages are handled. Only then does it destroy the frame, clear the globals that
    // point at the window, and release the singletons in the order listed before the base fixture
    // runs.
    void TearDown() override
    {
        Pump();
        DeactivateKBHook();
        CCameraApp::ReleaseInstance();
        // A start-up that exited early leaves no frame or no live window, so destruction happens
        // only when both exist.
        if (CMainFrame* frame = CMainFrame::PeekInstance(); frame && IsWindow(frame->m_hWnd))
            DestroyWindow(frame->m_hWnd);
        Pump();
        CMainFrame::DestroyInstance();
        g_hMainWnd = nullptr;
        CDrawEvent::Instance().SetHwnd(nullptr);
        // Takes any draw events still queued, so that none of them carries over into the next
        // test.
        CDrawEvent::TakePending();
        for (auto release : {&CSystem::ReleaseInstance, &CLayoutManager::ReleaseInstance,
                             &CNotification::ReleaseInstance, &CUtility::ReleaseInstance,
                             &CPhoneControl::ReleaseInstance})
            release();
        ServicesFixture::TearDown();
    }

    // In these suites the neighbours are the doubles, so releasing the neighbours resets the
    // doubles.
    void ReleaseNeighbours() override { doubles::ReleaseAll(); }

    // Unlike the main-frame fixture's pump, this one does not translate messages. A WM_QUIT left
    // by an ended run is dropped and is not dispatched.
    static void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            if (msg.message != WM_QUIT)
                DispatchMessageW(&msg);
    }

    // Reports whether the keyboard hook chain is free by trying to install the filter. On success
    // it removes that hook again at once; when another hook holds the chain, installing fails and
    // the result is false.
    static bool HookRemoved()
    {
        if (!ActivateKBHook(nullptr, &HardwareKeyFilter))
            return false;
        DeactivateKBHook();
        return true;
    }
};

using LifecycleStartup = LifecycleFixture;

// These are globals because each case's prepare step is a plain function pointer, so its lambdas
// cannot capture anything. The cleanup at the end of each case closes these handles and resets
// them to null.
HANDLE heldAnimation = nullptr;
HANDLE heldGuard = nullptr;
HWND earlierWindow = nullptr;

// What a case does when a line is logged or a neighbour is called: the
// sleep notice's force-exit flag, or another program turning the display.
struct Trigger {
    // The text is looked for in each log line and in each neighbour call's name; null leaves the
    // trigger unused.
    const wchar_t* when = nullptr;
    void (*act)() = nullptr;
};
// There are two slots, matching Case::triggers. A case's triggers are copied in before its run and
// cleared after it.
Trigger g_triggers[2];

// Every trigger whose text occurs in the line fires, so one line can set off both slots.
void Fire(const std::wstring& text)
{
    for (const Trigger& t : g_triggers)
        if (t.when && text.find(t.when) != std::wstring::npos)
            t.act();
}

// The start-up's numbered checks see this flag and log "[LUMOCR_CHECK: n] ForceCameraExit()".
void ForceExit() { CSettings::GetInstance()->SetFlags(SETTINGS_FLAG_FORCE_EXIT); }

// Turns the display to 0 by the system call, as another program would, with only the orientation
// field set. In "display keeps being turned" it fires after DShow init and again when validation
// fails, so the restore never holds and "[TRAVEK]FAIL ORIENTATION" is logged.
void TurnDisplay()
{
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmFields = DM_DISPLAYORIENTATION;
    mode.dmDisplayOrientation = DMDO_0;
    ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_RESET, nullptr);
}

// An earlier instance: its guard and its window of the program's class.
void EarlierInstance()
{
    // The guard is created without being owned: start-up detects an earlier instance by the name
    // already existing.
    heldGuard = CreateMutexW(nullptr, FALSE, L"LUMOCR");
    // Drops any earlier registration of the class, so this one, with DefWindowProcW, is the class
    // the window uses.
    UnregisterClassW(L"LUMOCR", nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = L"LUMOCR";
    RegisterClassW(&wc);
    // A visible window of class LUMOCR, so FindWindowW finds it and start-up can bring it to the
    // foreground; the case checks this afterwards.
    earlierWindow = CreateWindowExW(0, L"LUMOCR", L"earlier", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                    nullptr);
}

// Runs work while another thread moves the virtual clock to each wait's
// deadline (start-up sleeps between its attempts and its restores).
template <class Work>
auto WithClock(Work work)
{
    // Shared by both threads: the clock thread runs until the work returns and sets this flag.
    std::atomic<bool> done{false};
    std::thread clock([&] {
        while (!done) {
            // When a virtual wait is pending in the future, the clock jumps exactly to its
            // deadline. The waits therefore end at once in real time while virtual time moves by
            // their exact length, which is why the guard test can expect exactly 2500 ms.
            if (auto next = plat::NextVirtualDeadline(); next && *next > plat::NowMs())
                plat::AdvanceClock(*next - plat::NowMs());
            else
                std::this_thread::yield();
        }
    });
    // The work runs on the test thread, so the windows and hooks it creates belong to the thread
    // that Pump drains.
    auto result = work();
    done = true;
    // The clock thread is stopped and joined before the result is returned, so it cannot move the
    // clock after the work ends.
    clock.join();
    return result;
}

// Each case gives start-up one reason to stop, runs the application, and checks the exit code and
// the logged line. It then checks that the hook, COM, the motion-sensor and mouse values and the
// main window have all been given back, and restores a device that may run.
TEST_F(LifecycleStartup, EveryEarlyExitUndoesWhatItTook)
{
    struct Case {
        const char* name;
        void (*prepare)();
        const wchar_t* logged;  // the message box's text or the exit's log line
        // Both slots are empty unless the case fills them.
        Trigger triggers[2] = {};
        // Most exits return 1; bringing an earlier instance forward returns 0.
        int exitCode = 1;
        // Only the "hook taken" case sets this: its hook, installed by prepare, must outlive the
        // run.
        bool hookOfAnother = false;  // a hook installed before the start stays
    };
    const Case cases[] = {
        {"hook taken", [] { ActivateKBHook(nullptr, &HardwareKeyFilter); }, L"[TRAVEK]hooking error", {}, 1, true},
        {"an earlier instance", &EarlierInstance, L"CAMERA ACTIVATE PREVIOUSE INSTANCE", {}, 0},
        {"keys locked", [] { RegistrySetDWORD(HKEY_LOCAL_MACHINE, L"System\\State", L"Lock", 1); }, L"KEY LOCKED"},
        {"a call rings", [] { RegistrySetDWORD(HKEY_LOCAL_MACHINE, kPhoneStatusKey, L"Status", 0x10000); }, L""},
        {"a call is set up", [] { RegistrySetDWORD(HKEY_LOCAL_MACHINE, kPhoneStatusKey, L"Status", 0x20000); },
         L""},
        {"a video call",
         [] {
             RegistrySetDWORD(HKEY_LOCAL_MACHINE, L"Software\\Velmora\\VT\\Telephone", L"CallState", 1);
             RegistrySetDWORD(HKEY_LOCAL_MACHINE, L"Software\\Velmora\\VT\\KeyValue", L"IS_VMODE", 1);
         },
         L"The camera cannot be used during a video call."},
        {"battery empty", [] { RegistrySetDWORD(HKEY_LOCAL_MACHINE, kBatteryKey, kBatteryValue, 0x30000); },
         L"The battery is too low to use the camera."},
        {"display turned", [] {
             // Turns the screen to 90 through the system object, which start-up refuses.
             DEVMODEW mode{};
             CSystem::GetInstance()->RotateScreen(mode, DMDO_90);
         },
         L"The camera cannot start in this screen orientation."},
        {"rotation animation held",
         [] { heldAnimation = CreateMutexW(nullptr, TRUE, L":::LockRotationAnimation:::"); }, L"already exist mutex"},
        {"camera does not attach", [] { doubles::State().attachResult = -1; }, L"[LumOCR] Error => will be die"},
        {"camera module absent", [] { doubles::State().runResult = 0; },
         L"Application terminates due to the absence of camera module."},
        {"display keeps being turned", [] {}, L"[TRAVEK]FAIL ORIENTATION",
         {{L"[LUMOCR] DShow init END", &TurnDisplay}, {L"ValidateDisplayOrientation failed", &TurnDisplay}}},
        {"display fails", [] { doubles::State().displayInitResult = -1; }, L"[LumOCR] Error => will be die"},
        {"force exit at check 1", &ForceExit, L"[LUMOCR_CHECK: 1] ForceCameraExit()"},
        {"force exit at check 2", [] {}, L"[LUMOCR_CHECK: 2] ForceCameraExit()",
         {{L"CCameraControl::Run()", &ForceExit}}},
        {"force exit at check 3, the display restored once", [] {}, L"[LUMOCR_CHECK: 3] ForceCameraExit()",
         {{L"[LUMOCR] DShow init END", &TurnDisplay}, {L"ValidateDisplayOrientation failed", &ForceExit}}},
        {"force exit at check 4", [] {}, L"[LUMOCR_CHECK: 4] ForceCameraExit()", {{L"CDisplay::Init()", &ForceExit}}},
        {"force exit at check 5", [] {}, L"[LUMOCR_CHECK: 5] ForceCameraExit()",
         {{L"[LUMOCR] DDraw init END", &ForceExit}}},
        {"force exit at check 6", [] {}, L"[LUMOCR_CHECK: 6] ForceCameraExit()",
         {{L"CCameraControl::ResetPreview(1)", &ForceExit}}},
        {"force exit at check 7", [] {}, L"[LUMOCR_CHECK: 7] ForceCameraExit()",
         {{L"[LUMOCR] MESSAGE LOOP start", &ForceExit}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Prepare runs before the triggers are installed, so nothing it logs can set a trigger
        // off.
        c.prepare();
        g_triggers[0] = c.triggers[0];
        g_triggers[1] = c.triggers[1];
        // Neighbour calls arrive as UTF-8 and are widened, so one trigger text can match a call
        // name such as "CCameraControl::Run()" as well as a log line.
        doubles::State().onCall = [](const std::string& call) { Fire(plat::FromUtf8(call.c_str())); };
        std::wstring log;
        // The sink keeps the whole log for the checks and fires the triggers on each line. The
        // previous sink is put back after the run.
        auto previousSink = plat::SetDebugSink([&log](const std::wstring& text) {
            log += text;
            Fire(text);
        });
        // Start-up sleeps between its attempts, so it runs under the moving clock.
        int result = WithClock([] { return CCameraApp::GetInstance()->Run(nullptr, const_cast<LPWSTR>(L"")); });
        plat::SetDebugSink(std::move(previousSink));
        // Handles messages posted during the exit before the checks read any state.
        Pump();
        EXPECT_EQ(result, c.exitCode);
        EXPECT_NE(log.find(c.logged), std::wstring::npos) << "missing: " << plat::ToUtf8(c.logged);
        // Even in check 7, where the flag is set as the loop's start line is logged, the run ends
        // before any loop end is logged.
        EXPECT_EQ(log.find(L"MESSAGE LOOP end"), std::wstring::npos) << "the loop never ran";
        if (c.hookOfAnother) {
            EXPECT_FALSE(HookRemoved()) << "another's hook is left alone";
        }
        // Removes the hook that the "hook taken" case installed; for the other cases the chain is
        // then checked to be free.
        DeactivateKBHook();
        EXPECT_TRUE(HookRemoved());
        // S_OK shows that COM is no longer initialised on this thread, whereas S_FALSE would mean
        // the application still holds it.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK) << "COM is given back";
        CoUninitialize();
        // ForcedOrientation reads as 0 when it is absent, so a value left behind by the run would
        // show here.
        EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kMotionSensorKey, L"AutoOrientation"), 1u);
        EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kMotionSensorKey, L"ForcedOrientation", 0), 0u);
        EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, kMouseKey, L"ActionMethod"), 3001u);
        // Only the "an earlier instance" case sets this window.
        if (earlierWindow) {
            EXPECT_EQ(GetForegroundWindow(), earlierWindow) << "the earlier instance is brought forward";
            DestroyWindow(earlierWindow);
            earlierWindow = nullptr;
            UnregisterClassW(L"LUMOCR", nullptr);
        }
        EXPECT_FALSE(FindWindowW(L"LUMOCR", nullptr)) << "no main window is left behind";

        // Back to a device that may run.
        RegistrySetDWORD(HKEY_LOCAL_MACHINE, L"System\\State", L"Lock", 0);
        RegistrySetDWORD(HKEY_LOCAL_MACHINE, kPhoneStatusKey, L"Status", 0);
        RegistrySetDWORD(HKEY_LOCAL_MACHINE, L"Software\\Velmora\\VT\\Telephone", L"CallState", 0);
        RegistrySetDWORD(HKEY_LOCAL_MACHINE, kBatteryKey, kBatteryValue, 5);
        // Puts the doubles' results, such as attachResult, runResult and displayInitResult, back
        // to their defaults.
        doubles::State() = doubles::NeighbourState{};
        g_triggers[0] = g_triggers[1] = Trigger{};
        // The system object is recreated before the screen is turned back to 270, so the next case
        // starts from a fresh object.
        CSystem::ReleaseInstance();
        DEVMODEW mode{};
        CSystem::GetInstance()->RotateScreen(mode, DMDO_270);
        CCameraApp::ReleaseInstance();
        CSettings::ReleaseInstance();
        CMainFrame::DestroyInstance();
        // Iterates over pointers to the globals, so each handle can be both closed and reset.
        for (HANDLE* held : {&heldAnimation, &heldGuard}) {
            if (*held)
                CloseHandle(*held);
            *held = nullptr;
        }
    }
}

// A guard with no window behind it makes FindPreviousInstance retry 25 times, 100 ms apart, and
// then carry on. The virtual clock makes that exactly 2500 ms.
TEST_F(LifecycleStartup, AnEarlierGuardWithoutAWindowIsWaitedForThenIgnored)
{
    HANDLE guard = CreateMutexW(nullptr, FALSE, L"LUMOCR");
    CMainFrame* frame = CMainFrame::GetInstance();
    const std::uint64_t start = plat::NowMs();
    // The frame is captured by value, because the clock helper's work takes no arguments.
    int result = WithClock([frame] { return frame->FindPreviousInstance(nullptr); });
    EXPECT_EQ(result, 0) << "start-up goes on";
    EXPECT_EQ(plat::NowMs() - start, 25u * 100u) << "25 attempts, 100 ms apart";
    CloseHandle(guard);

    // Once the guard is free the frame takes it and keeps it.
    EXPECT_EQ(frame->FindPreviousInstance(nullptr), 0);
    // Creating the guard again reports ERROR_ALREADY_EXISTS, which shows that the frame still
    // holds its own handle to it.
    HANDLE again = CreateMutexW(nullptr, FALSE, L"LUMOCR");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(again);
}

// An owned mutex named "OCR" marks a running first instance. LumWinMain logs "Exist Camera
// Process" either way and returns 1 only when a LUMOCR window could be brought forward, otherwise
// 0. In both cases the LumOCRRecognizing value of 7 must remain unwritten.
TEST_F(LifecycleStartup, ASecondStartEndsAt1OnlyWhenTheFirstIsBroughtForward)
{
    HANDLE first = CreateMutexW(nullptr, TRUE, L"OCR");
    RegistrySetDWORD(HKEY_LOCAL_MACHINE, kKeypadStateKey, L"LumOCRRecognizing", 7);
    const struct {
        const char* name;
        bool window;
        int result;
    } cases[] = {{"no window to bring forward", false, 0}, {"the first one's window", true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the second case creates the earlier instance's guard and window.
        if (c.window)
            EarlierInstance();
        // Collects the debug output while in scope, for the checks below.
        plat::DebugCapture log;
        EXPECT_EQ(LumWinMain(nullptr, const_cast<LPWSTR>(L"")), c.result);
        EXPECT_TRUE(log.Contains(L"Exist Camera Process"));
        EXPECT_EQ(log.Contains(L"Focus changed"), c.window);
        EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, kKeypadStateKey, L"LumOCRRecognizing"), 7u) << "nothing is written";
    }
    // Cleans up after the second case, the only one that created the window and guard.
    DestroyWindow(earlierWindow);
    earlierWindow = nullptr;
    UnregisterClassW(L"LUMOCR", nullptr);
    CloseHandle(heldGuard);
    heldGuard = nullptr;
    CloseHandle(first);
}

// After AppInit a further CoInitializeEx returns S_FALSE because COM is already initialised on
// this thread, and the test's own CoUninitialize balances that call. After Term the same call
// returns S_OK.
TEST_F(LifecycleStartup, ComIsHeldFromAppInitToTerm)
{
    CCameraApp* app = CCameraApp::GetInstance();
    ASSERT_TRUE(app->AppInit(nullptr));
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE) << "initialised by the application";
    CoUninitialize();
    app->Term();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK) << "given back by Term";
    CoUninitialize();
}

// Gives the real frame a live window, marks the camera as started and installs HardwareKeyFilter,
// so keys sent by plat::HardwareKey pass through the hook. The doubles' calls are cleared after
// setup, so each case sees only what its key caused.
class LifecycleKeyFilter : public LifecycleFixture {
protected:
    void SetUp() override
    {
        LifecycleFixture::SetUp();
        frame = CMainFrame::GetInstance();
        frame->SetApplication(CCameraApp::GetInstance());
        ASSERT_NE(frame->CreateEx(), nullptr);
        g_hMainWnd = frame->m_hWnd;
        CDrawEvent::Instance().SetHwnd(g_hMainWnd);
        CSystem::GetInstance()->SetInputFlushTimer(FALSE, 0);
        CSettings::GetInstance()->ChangeGUIStatus(GUI_STATUS_CAMERA, GUI_STATUS_START);
        // 1 is the hook install's success; the chain must be free for the filter to see keys.
        ASSERT_EQ(ActivateKBHook(nullptr, &HardwareKeyFilter), 1);
        Pump();
        doubles::Clear();
    }

    struct Seen {
        int keysQueued = 0;
        int endRequests = 0;
        int closes = 0;
    };

    // What the key left behind in the GUI thread's queue.
    Seen Drain()
    {
        Seen seen;
        MSG msg;
        // Each message in the queue is counted once by kind; any other message is taken out and
        // ignored.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP)
                ++seen.keysQueued;
            else if (msg.message == 0x8202)
                ++seen.endRequests;
            else if (msg.message == WM_CLOSE)
                ++seen.closes;
        }
        return seen;
    }

    CMainFrame* frame = nullptr;
};

TEST_F(LifecycleKeyFilter, ViewKeyAndPhoneDecideWhatAKeyDoes)
{
    struct Case {
        const char* name;
        int view;
        BYTE key;
        bool ringing;
        bool startKeyFirst;
        // A key's down and up count as 2, and 4 when the start key went first and was passed on as
        // well.
        int keysQueued;  // down and up that went on to the window
        bool ends;
        const char* frameCall;
    };
    const Case cases[] = {
        {"start-up swallows everything", VIEW_STARTUP, VK_RETURN, false, false, 0, false, nullptr},
        {"preview resends the shutter key", VIEW_PREVIEW, VK_RETURN, false, false, 0, false,
         "Preview::OnKeyDown(0xd)"},
        {"preview swallows the volume key", VIEW_PREVIEW, VK_F6, false, false, 0, false, nullptr},
        {"preview end key reaches the preview", VIEW_PREVIEW, VK_F4, false, false, 0, false,
         "Preview::OnCommand(0x640001, 0)"},
        {"result view end key ends", VIEW_CARD_RESULT, VK_F4, false, false, 2, true, nullptr},
        {"result view end key with a ringing call passes", VIEW_DOCUMENT_RESULT, VK_F4, true, false, 2, false,
         nullptr},
        {"result view talk key ends", VIEW_OCR_SETTINGS, VK_F3, false, false, 2, true, nullptr},
        {"result view other keys pass", VIEW_CARD_RESULT, VK_RETURN, false, false, 2, false, nullptr},
        {"result view key 0x0E is swallowed", VIEW_CARD_RESULT, 0x0E, false, false, 0, false, nullptr},
        {"app key after the start key ends", VIEW_CARD_RESULT, VK_APP1, false, true, 4, true, nullptr},
        {"app key alone passes", VIEW_CARD_RESULT, VK_APP1, false, false, 2, false, nullptr},
        {"gallery while recognising swallows others", VIEW_GALLERY, VK_RETURN, false, false, 0, false, nullptr},
        {"view 5 swallows others", VIEW_UNUSED, VK_RETURN, false, false, 0, false, nullptr},
        {"view 5 talk key ends", VIEW_UNUSED, VK_F3, false, false, 2, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->EnterView(c.view);
        // Input is enabled only in the preview case, matching how that view is entered at run
        // time.
        MainFramePeer(frame).InputEnabled() = c.view == VIEW_PREVIEW ? 1 : 0;
        // The recognition is running only in the gallery case.
        frame->SetRecognitionRunning(c.view == VIEW_GALLERY);
        // 0x10000 is the phone status that the start-up cases also treat as a ringing call.
        RegistrySetDWORD(HKEY_LOCAL_MACHINE, kPhoneStatusKey, L"Status", c.ringing ? 0x10000 : 0);
        doubles::Clear();
        // The start key is pressed and released before the key under test.
        if (c.startKeyFirst) {
            plat::HardwareKey(VK_LWIN, true);
            plat::HardwareKey(VK_LWIN, false);
        }
        plat::HardwareKey(c.key, true);
        plat::HardwareKey(c.key, false);
        // The hook closes nothing itself; an end is only a message left in the queue.
        EXPECT_TRUE(IsWindow(frame->m_hWnd)) << "no close runs inside the hook";
        Seen seen = Drain();
        EXPECT_EQ(seen.keysQueued, c.keysQueued);
        EXPECT_EQ(seen.endRequests > 0, c.ends);
        EXPECT_EQ(seen.closes, 0);
        // The key's effect on the frame shows as a call recorded by the doubles.
        if (c.frameCall) {
            bool called = false;
            for (const auto& call : doubles::Calls())
                called = called || call == c.frameCall;
            EXPECT_TRUE(called) << c.frameCall;
        }
    }
}

}  // namespace
