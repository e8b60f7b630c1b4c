/*
 * Drives the program's life: LumWinMain takes the single-instance mutexes and registry flags, Run
 * loads the language module, hooks hardware keys, checks the device may run, creates the main
 * frame and the black dialog and rotates the screen, and StartCamera brings up the camera, display
 * and helpers before running the message loop. EndRun and Term undo this, restoring saved registry
 * values, the orientation and the taskbar. Close requests made inside the key hook or on another
 * thread are reposted to the main window as WM_END_REQUEST. CCameraApp is a lazily created
 * singleton guarded by a mutex.
 */
#include "camera_app.h"

#include <cstdio>
#include <cwchar>
#include <mutex>

#include "ImagePack.h"
#include "LumHook.h"
#include "blank_dialog.h"
#include "camera_control.h"
#include "common_control.h"
#include "controls_setup.h"
#include "debug_print.h"
#include "display.h"
#include "file_control.h"
#include "font_manager.h"
#include "frame_capture_host.h"
#include "gps_control.h"
#include "gui_screens.h"
#include "keypad_state.h"
#include "layout_manager.h"
#include "main_frame.h"
#include "program_resources.h"
#include "notification.h"
#include "notification_sink.h"
#include "plat/com.h"
#include "registry_key.h"
#include "screen_links.h"
#include "settings.h"
#include "system.h"
#include "utility.h"

namespace {

constexpr const WCHAR* kSource = L".\\CameraApp";

// Function-local statics give one lock and one instance pointer, made on first use and shared by
// GetInstance and ReleaseInstance.
std::mutex& AppLock()
{
    static std::mutex lock;
    return lock;
}
CCameraApp*& AppSlot()
{
    static CCameraApp* app = nullptr;
    return app;
}

// Writes the same working flag under both value names, clears the recognizing state and flushes
// the key at once; LumWinMain calls it with 1 at start and 0 at the end.
void WriteKeypadValues(DWORD working)
{
    RegistrySetDWORD(HKEY_LOCAL_MACHINE, kKeypadStateKey, L"CameraWorking", working);
    RegistrySetDWORD(HKEY_LOCAL_MACHINE, kKeypadStateKey, L"LumOCRWorking", working);
    SetRecognizingState(0);
    RegFlushKey(HKEY_LOCAL_MACHINE);
}

DWORD ReadDword(HKEY root, LPCWSTR key, LPCWSTR name)
{
    // value starts at 0, so a read that leaves it untouched yields 0.
    DWORD value = 0;
    RegistryGetDWORD(root, key, name, &value);
    return value;
}

// A forced exit asked at start-up: the check's number is logged.
bool ForceExit(int check)
{
    // Only the settings' force-exit flag makes this true; StartCamera then returns true, which
    // makes EndRun restore the orientation.
    if (!(CSettings::GetInstance()->GetFlags() & SETTINGS_FLAG_FORCE_EXIT))
        return false;
    WCHAR text[80];
    std::swprintf(text, 80, L"[LUMOCR_CHECK: %d] ForceCameraExit()\r\n", check);
    DebugPrint(L"[ERROR] %ls\r\n", text);
    return true;
}

// The main loop: idle work while nothing waits, ends on WM_QUIT or when the
// main window is gone.
class CMainLoop : public CMessageLoop {
public:
    // Calls OnIdle with a rising count while the queue is empty, until a handler reports no more
    // work; then blocks in GetMessageW.
    int Run() override
    {
        BOOL idle = TRUE;
        int idleCount = 0;
        for (;;) {
            while (idle && !PeekMessageW(&m_msg, nullptr, 0, 0, PM_NOREMOVE)) {
                if (!OnIdle(idleCount++))
                    idle = FALSE;
            }
            // Returns the wParam of the last fetched message when no LUMOCR-class window is left.
            if (!FindWindowW(L"LUMOCR", nullptr))
                return static_cast<int>(m_msg.wParam);
            BOOL got = GetMessageW(&m_msg, nullptr, 0, 0);
            // GetMessageW reports an error with -1; the loop logs it and keeps going instead of
            // ending.
            if (got == -1) {
                plat::DebugLine(L"[LumOCR] I'm fail");
                continue;
            }
            if (!got) {
                plat::DebugLine(L"[LumOCR] I'm exiting");
                return static_cast<int>(m_msg.wParam);
            }
            // Registered filters, the frame among them, can take a message here before translation
            // and dispatch.
            if (!PreTranslateMessage(&m_msg)) {
                TranslateMessage(&m_msg);
                DispatchMessageW(&m_msg);
            }
            // Paint, mouse-move and message 0x118 do not re-arm idle work; any other message
            // resets the idle count to 0.
            if (m_msg.message != WM_PAINT && m_msg.message != 0x118 && m_msg.message != WM_MOUSEMOVE) {
                idle = TRUE;
                idleCount = 0;
            }
        }
    }
};

}  // namespace

// Nesting count of HardwareKeyFilter calls; MustDefer reads it so closing never runs inside the
// hook.
std::atomic<int>& CCameraApp::InKeyFilter()
{
    static std::atomic<int> inFilter{0};
    return inFilter;
}

// Made on the first call under the lock; a call after ReleaseInstance makes a fresh instance.
CCameraApp* CCameraApp::GetInstance()
{
    std::lock_guard lock(AppLock());
    if (!AppSlot())
        AppSlot() = new CCameraApp();
    return AppSlot();
}

void CCameraApp::ReleaseInstance()
{
    std::lock_guard lock(AppLock());
    delete AppSlot();
    AppSlot() = nullptr;
}

CCameraApp::~CCameraApp()
{
    plat::DebugLine(L">>>>>>>>>>>> EVT_KovCamera_Finished");
    // The auto-reset event is signalled and its handle closed at once, so the event lives on only
    // while another handle holds it.
    if (HANDLE event = CreateEventW(nullptr, FALSE, FALSE, L"EVT_KovLumOCR_Finished")) {
        SetEvent(event);
        CloseHandle(event);
    }
    // With m_bPowerOffAtExit set, the destructor also reports a power-button press.
    if (m_bPowerOffAtExit) {
        plat::DebugLine(L"PowerPolicyNotify(PPN_POWERBUTTONPRESSED, 0);");
        PowerPolicyNotify(PPN_POWERBUTTONPRESSED, 0);
    }
}

// ---- Saved values ----

void CCameraApp::SaveNotifyOptions(BOOL save)
{
    // TRUE stores the current Options value and sets it to 1; FALSE writes the stored value back,
    // so calls must pair TRUE then FALSE, as LumWinMain does around Run.
    if (save) {
        m_dwNotifyOptions = ReadDword(HKEY_CURRENT_USER, kNotifyOptionsKey, L"Options");
        RegistrySetDWORD(HKEY_CURRENT_USER, kNotifyOptionsKey, L"Options", 1);
    } else {
        RegistrySetDWORD(HKEY_CURRENT_USER, kNotifyOptionsKey, L"Options", m_dwNotifyOptions);
    }
}

// FALSE, from AppInit, saves ActionMethod and replaces 3001 with 4001 for the run; TRUE, from
// Term, writes the saved value back.
void CCameraApp::SaveActionMethod(BOOL restore)
{
    if (restore) {
        RegistrySetDWORD(HKEY_LOCAL_MACHINE, kMouseKey, L"ActionMethod", m_dwActionMethod);
    } else {
        m_dwActionMethod = ReadDword(HKEY_LOCAL_MACHINE, kMouseKey, L"ActionMethod");
        if (m_dwActionMethod == 3001)
            RegistrySetDWORD(HKEY_LOCAL_MACHINE, kMouseKey, L"ActionMethod", 4001);
    }
    RegFlushKey(HKEY_LOCAL_MACHINE);
}

// TRUE remembers AutoOrientation, hands it to the frame and, when it was 1, sets ForcedOrientation
// to 1 and AutoOrientation to 0; FALSE clears ForcedOrientation and writes the remembered value
// back. The value read after the flush is only logged.
void CCameraApp::LockMotionSensor(BOOL lock)
{
    if (lock) {
        m_dwAutoOrientation = ReadDword(HKEY_CURRENT_USER, kMotionSensorKey, L"AutoOrientation");
        CMainFrame::GetInstance()->SetAutoOrientation(m_dwAutoOrientation);
        if (m_dwAutoOrientation == 1) {
            RegistrySetDWORD(HKEY_CURRENT_USER, kMotionSensorKey, L"ForcedOrientation", 1);
            RegistrySetDWORD(HKEY_CURRENT_USER, kMotionSensorKey, L"AutoOrientation", 0);
        }
    } else {
        RegistrySetDWORD(HKEY_CURRENT_USER, kMotionSensorKey, L"ForcedOrientation", 0);
        RegistrySetDWORD(HKEY_CURRENT_USER, kMotionSensorKey, L"AutoOrientation", m_dwAutoOrientation);
    }
    RegFlushKey(HKEY_CURRENT_USER);
    DWORD now = ReadDword(HKEY_CURRENT_USER, kMotionSensorKey, L"AutoOrientation");
    plat::DebugLine(now ? L"[MOTION SENSOR] Turn On" : L"[MOTION SENSOR] Turn Off");
}

// Unlocks the sensor and, only when auto-orientation was 0 at start, rotates back to the
// orientation recorded in Run while holding the frame's rotation mutex.
void CCameraApp::RestoreOrientation()
{
    LockMotionSensor(FALSE);
    if (m_dwAutoOrientation == 0) {
        CMainFrame* frame = CMainFrame::GetInstance();
        frame->HoldRotationMutex(TRUE, 50);
        plat::DebugLine(L"[TRAVEK] get first orientation [%d]<<<", static_cast<int>(frame->FirstOrientation()));
        DEVMODEW mode{};
        CSystem::GetInstance()->RotateScreen(mode, frame->FirstOrientation());
        frame->HoldRotationMutex(FALSE, 0);
    }
}

void CCameraApp::ResetAutoOff(int mode) { CSettings::GetInstance()->SetAutoOffMode(mode); }

// For each of the two window classes found, posts message 0x46A to the taskbar with that window as
// lParam and waits 500 ms; nothing is posted when the taskbar is absent.
void CCameraApp::HideShellWindows()
{
    HWND taskBar = FindWindowW(kTaskBarClass, nullptr);
    for (LPCWSTR className : {L"#NETCF_AGL_BASE_", L"FLOWPANE"}) {
        HWND window = FindWindowW(className, nullptr);
        if (window && taskBar) {
            PostMessageW(taskBar, 0x46A, 0, reinterpret_cast<LPARAM>(window));
            Sleep(500);
        }
    }
}

// ---- The black window and the ends ----

void CCameraApp::ShowBlackWnd()
{
    // Does nothing until the dialog window exists; otherwise shows it on top, paints it black
    // through a synchronous WM_PAINT and switches to the wait cursor.
    plat::DebugLine(L"[LumOCR] ShowBlackWnd()<<<<<<<<<<<<<<<");
    if (!m_pBlankDialog || !m_pBlankDialog->IsWindow())
        return;
    m_pBlankDialog->ShowWindow(SW_SHOW);
    m_pBlankDialog->BringWindowToTop();
    m_pBlankDialog->SendMessage(WM_PAINT);
    m_pBlankDialog->ShowWait();
}

void CCameraApp::HideBlackWnd()
{
    if (!m_pBlankDialog || !m_pBlankDialog->IsWindow())
        return;
    // The cursor goes back before hiding so the wait cursor does not outlast the black window.
    m_pBlankDialog->RestoreCursor();
    m_pBlankDialog->ShowWindow(SW_HIDE);
}

// True inside the key hook, or on a thread other than the main window's owner; false while there
// is no main window.
bool CCameraApp::MustDefer() const
{
    if (InKeyFilter())
        return true;
    return IsWindow(g_hMainWnd) && GetWindowThreadProcessId(g_hMainWnd, nullptr) != GetCurrentThreadId();
}

void CCameraApp::FillBlackClose()
{
    plat::DebugLine(L"[LumOCR] FillBlackClose()<<<<<<<<<<<<<<<");
    // The shutdown may wait seconds: never inside a hook call or on another
    // thread; the GUI thread does it when it gets there.
    if (MustDefer()) {
        // wParam 1 tells the handler to repeat FillBlackClose; FillBlackClose2 posts 2.
        PostMessageW(g_hMainWnd, WM_END_REQUEST, 1, 0);
        return;
    }
    // The active window's menu bar is destroyed before closing.
    if (HWND active = GetActiveWindow())
        if (HWND bar = SHFindMenuBar(active))
            DestroyWindow(bar);
    const int view = CMainFrame::GetInstance()->View();
    // The black cover is skipped in the preview and single-picture views.
    if (view != VIEW_PREVIEW && view != VIEW_SINGLE_PICTURE && m_pBlankDialog && m_pBlankDialog->IsWindow()) {
        plat::DebugLine(L" [ LumOCR] FillBlack");
        m_pBlankDialog->ShowWindow(SW_SHOW);
        m_pBlankDialog->BringWindowToTop();
        m_pBlankDialog->SendMessage(WM_PAINT);
    }
    CPreviewCameraGUI::GetInstance();
    // SendMessageW handles WM_CLOSE before returning; FillBlackClose2 posts it instead and returns
    // at once, and also keeps the menu bar.
    SendMessageW(g_hMainWnd, WM_CLOSE, 0, 0);
}

void CCameraApp::FillBlackClose2()
{
    plat::DebugLine(L"[LumOCR] FillBlackClose2()<<<<<<<<<<<<<<<");
    if (MustDefer()) {
        PostMessageW(g_hMainWnd, WM_END_REQUEST, 2, 0);
        return;
    }
    const int view = CMainFrame::GetInstance()->View();
    if (view != VIEW_PREVIEW && view != VIEW_SINGLE_PICTURE && m_pBlankDialog && m_pBlankDialog->IsWindow()) {
        m_pBlankDialog->ShowWindow(SW_SHOW);
        m_pBlankDialog->BringWindowToTop();
        m_pBlankDialog->SendMessage(WM_PAINT);
    }
    CPreviewCameraGUI::GetInstance();
    PostMessageW(g_hMainWnd, WM_CLOSE, 0, 0);
}

void CCameraApp::DrawLoadingText(int stringId, HDC dc)
{
    // With no DC nothing is drawn; otherwise the whole screen is filled black first.
    if (!dc)
        return;
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    COLORREF old = SetBkColor(dc, 0);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &screen, L"", 0, nullptr);
    SetBkColor(dc, old);
    WCHAR text[MAX_PATH] = {};
    // A stringId of 0, no language module or a string that fails to load leaves only the black
    // fill.
    if (stringId == 0 || !m_hMuiModule || !LoadStringW(m_hMuiModule, stringId, text, MAX_PATH))
        return;
    HFONT font = nullptr;
    CreateRotatedFont(&font, 30, 700, L"Tahoma");
    HGDIOBJ previous = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    // The text goes into this fixed rectangle in a 30-high Tahoma font of weight 700; RotDrawText
    // gets the screen width and height to place it.
    RECT rect{79, 84, 321, 156};
    RotDrawText(dc, screen.right, screen.bottom, &rect, text, -1, 5);
    SelectObject(dc, previous);
    DeleteObject(font);
}

// ---- Start-up pieces ----

void CCameraApp::LoadMui()
{
    // Builds the Windows folder, a backslash and the file name from the settings; a null or empty
    // name loads nothing.
    WCHAR folder[MAX_PATH] = {};
    SHGetSpecialFolderPath(nullptr, folder, CSIDL_WINDOWS, FALSE);
    std::wstring windows = std::wstring(folder) + L"\\";
    LPCWSTR name = CSettings::GetInstance()->FindMuiFile();
    std::wstring candidate = windows + (name ? name : L"");
    m_hMuiModule = (name && name[0]) ? LoadLibraryW(candidate.c_str()) : nullptr;
    if (!m_hMuiModule) {
        // The program still starts, with empty texts.
        plat::DebugLine(L"[MUI] no language file %lsLumOCR.exe.*.mui", windows.c_str());
    } else {
        plat::DebugLine(L"[MUI] %ls", candidate.c_str());
    }
    // The layout manager gets the module even when it is null.
    CLayoutManager::GetInstance()->SetResource(m_hMuiModule);
}

// Enters a multithreaded COM apartment, starts the module, records the window at point 100,100 and
// saves ActionMethod; it always returns TRUE.
BOOL CCameraApp::AppInit(HINSTANCE instance)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    m_AppModule.Init(instance);
    m_hWndAtStart = WindowFromPoint(POINT{100, 100});
    SaveActionMethod(FALSE);
    return TRUE;
}

// Reverses AppInit and releases the singletons; Run calls it on its later failure paths and EndRun
// calls it at the normal end.
void CCameraApp::Term()
{
    m_AppModule.RemoveMessageLoop();
    m_AppModule.Term();
    CoUninitialize();
    CSettings::GetInstance()->SignalStart(0);
    CSettings::GetInstance()->SignalEnd();
    CNotification::ReleaseInstance();
    CSettings::ReleaseInstance();
    CeImagePack::DeleteInstance();
    CTitleLayout::ReleaseInstance();
    SaveActionMethod(TRUE);
    if (m_hMuiModule) {
        // The shutdown deletes the layout manager; one made again since must not keep the library.
        if (CLayoutManager* layout = CLayoutManager::PeekInstance())
            layout->SetResource(nullptr);
        FreeLibrary(m_hMuiModule);
        m_hMuiModule = nullptr;
    }
}

void CCameraApp::ShowRunMessage(UINT textId)
{
    // The caption is string 241 and the text is textId; without the language module both stay
    // empty but the box still appears.
    WCHAR caption[MAX_PATH] = {}, text[MAX_PATH] = {};
    if (m_hMuiModule) {
        LoadStringW(m_hMuiModule, 241, caption, MAX_PATH);
        LoadStringW(m_hMuiModule, textId, text, MAX_PATH);
    }
    MessageBoxW(nullptr, text, caption, MB_ICONEXCLAMATION | MB_TOPMOST);
}

// Checks in order: the named process or a call, a video call, battery, storage, start orientation
// and key lock; each failure restores the orientation before returning FALSE. On success media
// playback is stopped and paused.
BOOL CCameraApp::IsRunnable(HINSTANCE)
{
    CNotification* phone = CNotification::GetInstance();
    // These cases return FALSE without a message.
    if (CUtility::GetInstance()->IsProcessRunning(L"hopper.exe") || phone->IsCallCalling() ||
        phone->IsIncomingCall()) {
        RestoreOrientation();
        return FALSE;
    }
    if (phone->GetVTCallState()) {
        RestoreOrientation();
        ShowRunMessage(256);
        return FALSE;
    }
    if (!phone->ReadBatteryLevel()) {
        RestoreOrientation();
        ShowRunMessage(18);
        return FALSE;
    }
    UINT storageMessage = 0;
    // CheckStorage supplies the string id to show.
    if (!phone->CheckStorage(&storageMessage)) {
        RestoreOrientation();
        ShowRunMessage(storageMessage);
        return FALSE;
    }
    // CloseFrameApp runs only after the earlier checks pass.
    CUtility::GetInstance()->CloseFrameApp();
    DWORD first = CMainFrame::GetInstance()->FirstOrientation();
    // Only the 0 and 270 degree start orientations are accepted; any other shows message 259.
    if (first != DMDO_0 && first != DMDO_270) {
        RestoreOrientation();
        ShowRunMessage(259);
        return FALSE;
    }
    if (phone->IsKeyLocked()) {
        DebugPrint(L"Error:%d-line(%ls||%ls)\r\n    ->", 129, L"CCameraApp::IsRunnable", kSource);
        DebugPrint(L"KEY LOCKED\r\n");
        RestoreOrientation();
        return FALSE;
    }
    CUtility* utility = CUtility::GetInstance();
    utility->StopMediaPlayer();
    utility->PauseMediaPlayers();
    utility->StopRadioPlayback();
    return TRUE;
}

// A second, shorter check run once the main window exists: failures also hide that window, most
// show the taskbar again, and the orientation and key-lock checks are left out.
BOOL CCameraApp::IsRunnable2(HINSTANCE)
{
    CNotification* phone = CNotification::GetInstance();
    HWND taskBar = FindWindowW(kTaskBarClass, nullptr);
    if (CUtility::GetInstance()->IsProcessRunning(L"hopper.exe") || phone->IsCallCalling() ||
        phone->IsIncomingCall()) {
        RestoreOrientation();
        ShowWindow(g_hMainWnd, SW_HIDE);
        return FALSE;
    }
    if (phone->GetVTCallState() || !phone->ReadBatteryLevel()) {
        // A video call wins: message 256 while one is active, otherwise 18 for the battery.
        const UINT message = phone->GetVTCallState() ? 256 : 18;
        RestoreOrientation();
        if (taskBar)
            ShowWindow(taskBar, SW_SHOW);
        ShowWindow(g_hMainWnd, SW_HIDE);
        ShowRunMessage(message);
        return FALSE;
    }
    UINT storageMessage = 0;
    if (!phone->CheckStorage(&storageMessage)) {
        if (taskBar)
            ShowWindow(taskBar, SW_SHOW);
        RestoreOrientation();
        ShowWindow(g_hMainWnd, SW_HIDE);
        ShowRunMessage(storageMessage);
        return FALSE;
    }
    CUtility* utility = CUtility::GetInstance();
    utility->StopMediaPlayer();
    utility->PauseMediaPlayers();
    utility->StopRadioPlayback();
    return TRUE;
}

// ---- The start-up sequence ----

int CCameraApp::Run(HINSTANCE instance, LPCWSTR commandLine)
{
    // Clears the layout manager's reference before freeing the module, so the layout never keeps a
    // freed handle.
    auto freeLibrary = [this] {
        if (m_hMuiModule) {
            CLayoutManager::GetInstance()->SetResource(nullptr);
            FreeLibrary(m_hMuiModule);
            m_hMuiModule = nullptr;
        }
    };
    LoadMui();
    plat::DebugLine(L"[LUMOCR] LOADed MUI");
    CMainFrame* frame = CMainFrame::GetInstance();
    frame->SetApplication(this);
    frame->EnterView(VIEW_STARTUP);
    plat::DebugLine(L"[TRAVEK] CMainFrame::setThisView[%d]", 0);
    m_hInstance = instance;
    CUtility::GetInstance()->SetProgramCloser(this);
    BlankDialog::RegisterTemplate();

    // The keyboard hook comes first; without it the run returns 1 with nothing else started.
    if (!ActivateKBHook(instance, &HardwareKeyFilter)) {
        plat::DebugLine(L"[TRAVEK]hooking error");
        freeLibrary();
        return 1;
    }
    // A nonzero result means an earlier instance was found; this run returns 0.
    if (frame->FindPreviousInstance(instance) != 0) {
        plat::DebugLine(L"CAMERA ACTIVATE PREVIOUSE INSTANCE");
        freeLibrary();
        DeactivateKBHook();
        return 0;
    }

    // Records the orientation current after the sensor lock; RestoreOrientation rotates back to it
    // at the end.
    LockMotionSensor(TRUE);
    DEVMODEW mode{};
    frame->SetFirstOrientation(CSystem::GetInstance()->GetDisplayOrientation(mode));
    plat::DebugLine(L"[TRAVEK] set first orientation [%d]<<<", static_cast<int>(frame->FirstOrientation()));
    HideShellWindows();

    int result = 1;
    HDC clientDc = nullptr;
    CMainLoop loop;
    HWND taskBar = nullptr;

    // A failed IsRunnable has already restored the orientation.
    if (!IsRunnable(instance)) {
        freeLibrary();
        DeactivateKBHook();
        return 1;
    }
    plat::DebugLine(L"[LUMOCR] Check Runnable END");
    AppInit(instance);
    plat::DebugLine(L"[LUMOCR] App init END");
    CSettings* settings = CSettings::GetInstance();
    // Settings read the capture setup, then the command line, then OCR options copied from the
    // frame, filled in and handed back.
    CSettings::SetCaptureSetup(&ControlsSetup());
    settings->Load(commandLine);
    OcrOptions options = frame->Options();
    settings->LoadOcrOptions(options);
    frame->UseOptions(options);
    plat::DebugLine(L"[LUMOCR] Setting Load END");
    m_AppModule.AddMessageLoop(&loop);

    // From here on a failure also needs Term, because AppInit ran.
    if (!frame->CreateEx()) {
        freeLibrary();
        Term();
        RestoreOrientation();
        DeactivateKBHook();
        return 1;
    }
    g_hMainWnd = frame->m_hWnd;
    // The notifications react through the frame from here on.
    CNotification::GetInstance()->SetHwnd(g_hMainWnd);
    CNotification::GetInstance()->SetSink(CFrameNotificationSink::GetInstance());
    plat::DebugLine(L"[LumOCR] SMS Noti REGIST!!!!!!!!!!!!!!!!!!!!!!!");
    CNotification::GetInstance()->RegisterSMSNotification();
    settings->SetAutoOffMode(2);
    plat::DebugLine(L"[LUMOCR] Create MainFrame END");

    // The black dialog has the main window as parent and starts hidden.
    m_pBlankDialog = new BlankDialog();
    m_pBlankDialog->Create(g_hMainWnd);
    m_pBlankDialog->ShowWindow(SW_HIDE);

    // The named mutex is created owned while the frame's rotation mutex is held with 50; if it
    // cannot be made or already exists, everything built so far is torn down and 1 is returned.
    frame->HoldRotationMutex(TRUE, 50);
    HANDLE animation = CreateMutexW(nullptr, TRUE, L":::LockRotationAnimation:::");
    plat::DebugLine(L"[LumOCR] :::LockRotationAnimation::: Handle[%x]",
                    static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(animation)));
    if (!animation || GetLastError() == ERROR_ALREADY_EXISTS) {
        plat::DebugLine(animation ? L"already exist mutex" : L"Invalid mutex");
        if (animation)
            CloseHandle(animation);
        frame->HoldRotationMutex(FALSE, 0);
        freeLibrary();
        Term();
        RestoreOrientation();
        CNotification::GetInstance()->UnregisterSMSNotification();
        m_pBlankDialog->DestroyWindow();
        delete m_pBlankDialog;
        m_pBlankDialog = nullptr;
        DestroyWindow(g_hMainWnd);
        CMainFrame::DestroyInstance();
        DeactivateKBHook();
        return 1;
    }
    frame->HoldRotationMutex(FALSE, 0);

    // Hides the taskbar and input panel, shows the frame filled black, rotates to 270 degrees
    // under the rotation mutex, then closes the animation mutex.
    SHFullScreen(g_hMainWnd, SHFS_HIDETASKBAR);
    taskBar = FindWindowW(kTaskBarClass, nullptr);
    if (taskBar)
        ShowWindow(taskBar, SW_HIDE);
    SipShowIM(SIPF_OFF);
    ShowWindow(g_hMainWnd, SW_SHOWNORMAL);
    frame->FillOutBlack();
    frame->HoldRotationMutex(TRUE, 50);
    CSystem::GetInstance()->RotateScreen(mode, DMDO_270);
    frame->HoldRotationMutex(FALSE, 0);
    BOOL closed = CloseHandle(animation);
    plat::DebugLine(L"[LumOCR] Close Handle(MotionAnimation[%x])",
                    static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(animation)));
    plat::DebugLine(closed ? L"[LumOCR] Close Handle return TRUE" : L"[LumOCR] Close Handle return FALSE");
    // This DC is held for the whole run and released in EndRun.
    clientDc = GetDC(g_hMainWnd);
    plat::DebugLine(L"[LUMOCR] Fill Black END");

    // StartCamera returns true when EndRun must restore the orientation; result stays 1 unless the
    // loop runs.
    const bool restore = StartCamera(instance, frame, loop, clientDc, taskBar, &result);
    EndRun(clientDc, taskBar, restore);
    // EndRun has already destroyed the dialog window; here the object is deleted.
    if (m_pBlankDialog) {
        if (m_pBlankDialog->IsWindow())
            m_pBlankDialog->DestroyWindow();
        delete m_pBlankDialog;
        m_pBlankDialog = nullptr;
    }
    return result;
}

void CCameraApp::EndRun(HDC clientDc, HWND taskBar, bool restore)
{
    // Releases the DC, restores the orientation when asked, unregisters SMS and runs Term before
    // destroying any windows left, the frame singleton and the hook.
    if (clientDc)
        ReleaseDC(g_hMainWnd, clientDc);
    if (restore) {
        plat::DebugLine(L"[LumOCR] Error => will be die");
        RestoreOrientation();
    }
    plat::DebugLine(L"[LumOCR] LumOCR_END => will be die");
    CNotification::GetInstance()->UnregisterSMSNotification();
    Term();
    // An early end leaves windows that outlive their objects otherwise.
    if (m_pBlankDialog && m_pBlankDialog->IsWindow())
        m_pBlankDialog->DestroyWindow();
    if (IsWindow(g_hMainWnd))
        DestroyWindow(g_hMainWnd);
    CMainFrame::DestroyInstance();
    if (!DeactivateKBHook())
        plat::DebugLine(L"[TRAVEK]hooking end error");
    // The taskbar hidden in Run is shown again last.
    if (taskBar)
        ShowWindow(taskBar, SW_SHOW);
}

// Every ForceExit hit and init failure returns true so EndRun restores the orientation; the
// IsRunnable2 and missing-camera failures return false because they already restored it, and so
// does the normal end of the loop.
bool CCameraApp::StartCamera(HINSTANCE instance, CMainFrame* frame, CMessageLoop& loop, HDC clientDc, HWND taskBar,
                             int* result)
{
    CSettings* settings = CSettings::GetInstance();
    if (!IsRunnable2(instance)) {
        plat::DebugLine(L"[LumOCR] Break!!! on isRunnable2!!! GOTO LumOCR_END>>>>>>>>>>>>>>>>>>>>>>>>>>>>");
        return false;
    }
    plat::DebugLine(L"[LUMOCR] Check Runnable again END");
    CNotification::GetInstance()->RegisterAll();
    plat::DebugLine(L"[LUMOCR] Noti Reg again END");
    // String id 0 means only the black fill is drawn.
    DrawLoadingText(0, clientDc);
    if (ForceExit(1))
        return true;
    CCameraControl* camera = CCameraControl::GetInstance();
    // A negative attach result ends the start-up.
    if (camera->AttachCamera() < 0)
        return true;
    camera->SetupCaptureGraph(g_hMainWnd);
    // A zero from Run is reported as a missing camera module, after the taskbar, orientation and
    // main window are dealt with.
    if (camera->Run() == 0) {
        if (taskBar)
            ShowWindow(taskBar, SW_SHOW);
        RestoreOrientation();
        ShowWindow(g_hMainWnd, SW_HIDE);
        MessageBoxW(nullptr, L"Application terminates due to the absence of camera module.", L"Warning",
                    MB_ICONEXCLAMATION | MB_TOPMOST);
        return false;
    }
    plat::DebugLine(L"[LUMOCR] DShow init END");
    if (ForceExit(2))
        return true;
    if (!CSystem::GetInstance()->ValidateDisplayOrientation())
        return true;
    if (ForceExit(3))
        return true;
    // A display failure still restores the orientation.
    if (CDisplay::GetInstance()->Init(g_hMainWnd) < 0)
        return true;
    if (ForceExit(4))
        return true;
    plat::DebugLine(L"[LUMOCR] DDraw init END");
    if (ForceExit(5))
        return true;
    // Every helper gets the main window handle only after the display is up.
    CLayoutManager::GetInstance()->SetHwnd(g_hMainWnd);
    settings->SetHwnd(g_hMainWnd);
    CSystem::GetInstance()->SetHwnd(g_hMainWnd);
    CNotification::GetInstance()->SetHwnd(g_hMainWnd);
    CUtility::GetInstance()->SetHwnd(g_hMainWnd);
    CFileControl::GetInstance()->SetHwnd(g_hMainWnd);
    CFileControl::GetInstance()->SetOcrPictureOwner(frame);
    SetCaptureHost(&FrameCaptureHost());
    camera->SetHwnd(g_hMainWnd);
    CCommonControl::GetInstance()->SetHwnd(g_hMainWnd);
    CDrawEvent::Instance().SetHwnd(g_hMainWnd);
    plat::DebugLine(L"[LUMOCR] All view start END");
    camera->ResetPreview(1);
    if (ForceExit(6))
        return true;
    settings->SetFlags(SETTINGS_FLAG_DRAW_HELD);
    // From here the frame filters messages and does idle work inside the loop.
    loop.AddMessageFilter(frame);
    loop.AddIdleHandler(frame);
    // The pictures' GPS fields follow the indicator the settings keep.
    CGPSControl::GetInstance()->SetIndicatorSink([](int state) { CSettings::GetInstance()->SetGPSState(state); });
    // GPS starts only when it is on and the mode is 0.
    if (settings->IsGPSOn() && settings->GetMode() == 0)
        CGPSControl::GetInstance()->Init();
    plat::DebugLine(L"[LUMOCR] MESSAGE LOOP start");
    if (ForceExit(7))
        return true;
    *result = loop.Run();
    plat::DebugLine(L"[LUMOCR] MESSAGE LOOP end");
    return false;
}

// Creates the singleton if none exists, then restores the orientation.
void RestoreAppOrientation() { CCameraApp::GetInstance()->RestoreOrientation(); }

// ---- The entry ----

int LumWinMain(HINSTANCE instance, LPWSTR commandLine)
{
    // Returns 1 when an existing instance was brought to the front, 0 for the other refusals,
    // otherwise Run's result.
    CSystem::MarkStart();
    InstallProgramResources();
    // The mutex is created owned; if it already exists, this process only tries to bring the first
    // instance's window forward.
    HANDLE ocrMutex = CreateMutexW(nullptr, TRUE, L"OCR");
    DWORD error = GetLastError();
    plat::DebugLine(L"CreateMutex handle : %x, GetLastError() : %d",
                    static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(ocrMutex)), static_cast<int>(error));
    if (ocrMutex && error == ERROR_ALREADY_EXISTS) {
        plat::DebugLine(L"Exist Camera Process");
        CloseHandle(ocrMutex);
        // The first instance's window: its title may not be "OCR", its class is ours.
        HWND previous = FindWindowW(nullptr, L"OCR");
        if (!previous)
            previous = FindWindowW(L"LUMOCR", nullptr);
        if (previous) {
            plat::DebugLine(L"Finded Window");
            if (SetForegroundWindow(previous)) {
                plat::DebugLine(L"Focus changed");
                // Only a successful focus change returns 1; every other path here returns 0.
                return 1;
            }
        }
        return 0;
    }
    if (!ocrMutex || ocrMutex == INVALID_HANDLE_VALUE) {
        plat::DebugLine(L"Invalid mutex");
        return 0;
    }
    // A second named mutex for the motion sensor; if it already exists, both handles close and 0
    // is returned.
    HANDLE sensorMutex = CreateMutexW(nullptr, TRUE, L":::LockMotionSensor:::");
    error = GetLastError();
    plat::DebugLine(L"CreateMutex[LockMotionSensor] handle : %d, GetLastError() : %d",
                    static_cast<int>(reinterpret_cast<std::uintptr_t>(sensorMutex)), static_cast<int>(error));
    if (!sensorMutex || sensorMutex == INVALID_HANDLE_VALUE) {
        CloseHandle(ocrMutex);
        plat::DebugLine(L"Invalid mutex");
        return 0;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        plat::DebugLine(L":::LockMotionSensor::: ===> [ON]");
        CloseHandle(sensorMutex);
        CloseHandle(ocrMutex);
        return 0;
    }
    // A device root without a battery keeps the level the power service would.
    DWORD battery = 0;
    // The level 5 is written only when the read does not return S_OK.
    if (RegistryGetDWORD(HKEY_LOCAL_MACHINE, kBatteryKey, kBatteryValue, &battery) != S_OK)
        RegistrySetDWORD(HKEY_LOCAL_MACHINE, kBatteryKey, kBatteryValue, 5);
    WriteKeypadValues(1);
    CNotification::GetInstance()->RegisterSleepNotification();
    plat::DebugLine(L"***************************************************************");
    plat::DebugLine(L"******** LumOCR STARTED [build : %s %s] ********", __DATE__, __TIME__);
    CSystem::GetInstance()->LogMemoryStatus(0);
    CCameraApp* app = CCameraApp::GetInstance();
    app->m_dwStartTick = GetTickCount();
    // Options is saved and set before Run and written back after it.
    app->SaveNotifyOptions(TRUE);
    int result = app->Run(instance, commandLine);
    app->SaveNotifyOptions(FALSE);
    plat::DebugLine(L"******** LumOCR ENDED   [build : %s %s] ********", __DATE__, __TIME__);
    plat::DebugLine(L"***************************************************************");
    // Deleting the app runs its destructor, which signals the finished event.
    CCameraApp::ReleaseInstance();
    CSystem::ReleaseInstance();
    CNotification::GetInstance()->UnregisterSleepNotification();
    // The keypad flags go back to 0, and the mutexes close last, so until then a new process still
    // finds the OCR mutex existing.
    WriteKeypadValues(0);
    CloseHandle(sensorMutex);
    CloseHandle(ocrMutex);
    OutputDebugStringA("[LumOCR]END>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n");
    return result;
}

// ---- The hardware key filter ----

namespace {

// Set by the Start key in ResultViewKey; the next key clears it and is judged by the
// application-key rule.
std::atomic<int> startKeyFlag{0};

// line is the caller's source line for the log; since InKeyFilter is nonzero here, FillBlackClose
// posts the close instead of running it.
void EndFromFilter(int line)
{
    DebugPrint(L"[LumOCR] Call End Process [%ls][%d]<<<<<<<<<<<<<<<<", kSource, line);
    CCameraApp::GetInstance()->FillBlackClose();
}

// The result-view keys: the talk and end keys end the program unless the
// phone wants them; the application keys after the Start key end it unless
// the second soft key is held.
LRESULT ResultViewKey(DWORD vk)
{
    // Key 0x0E is blocked with 1; every other path returns 0 and lets the key pass.
    if (vk == 0x0E)
        return 1;
    if (vk == VK_F4) {
        if (!CNotification::GetInstance()->IsIncomingVoiceCall())
            EndFromFilter(__LINE__);
        return 0;
    }
    if (vk == VK_LWIN) {
        startKeyFlag = 1;
        return 0;
    }
    if (startKeyFlag) {
        startKeyFlag = 0;
        // Reads the pressed state of the active menu bar's button at index 1; a pressed button
        // lets the key pass without ending.
        TBBUTTONINFOW info{};
        info.cbSize = 32;
        info.dwMask = TBIF_BYINDEX | TBIF_STATE;
        HWND bar = SHFindMenuBar(GetActiveWindow());
        if (bar && SendMessageW(bar, TB_GETBUTTONINFO, 1, reinterpret_cast<LPARAM>(&info)) != -1 &&
            (info.fsState & TBSTATE_PRESSED))
            return 0;
        // Only these two application keys end the program after Start.
        if (vk == VK_APP1 || vk == VK_APP3)
            EndFromFilter(__LINE__);
        return 0;
    }
    if (vk == VK_F3)
        EndFromFilter(__LINE__);
    return 0;
}

}  // namespace

// Low-level keyboard hook: returning 1 blocks the key, 0 lets it pass without calling the next
// hook.
LRESULT HardwareKeyFilter(int code, WPARAM wParam, LPARAM lParam)
{
    auto* record = reinterpret_cast<KBDLLHOOKSTRUCT*>(lParam);
    // A null record gives key code 0.
    const DWORD vk = record ? record->vkCode : 0;
    // A diagnostic line of every key, kept in the debug log.
    char line[64];
    std::snprintf(line, sizeof line, "%x %x %lx %x\n", static_cast<unsigned>(code), static_cast<unsigned>(wParam),
                  static_cast<unsigned long>(lParam), static_cast<unsigned>(vk));
    OutputDebugStringA(line);
    // Negative codes go to the next hook untouched.
    if (code < 0)
        return CallNextHookEx(nullptr, code, wParam, lParam);
    // Only key down and key up are handled; other key messages pass.
    if (wParam != WM_KEYDOWN && wParam != WM_KEYUP)
        return 0;
    CMainFrame* frame = CMainFrame::PeekInstance();
    // Without a frame the start-up view applies, which blocks every key.
    const int view = frame ? frame->View() : VIEW_STARTUP;
    // Views beyond the document result pass every key.
    if (view > VIEW_DOCUMENT_RESULT)
        return 0;
    // Counts this call in InKeyFilter until it returns on any path, so closes asked from here are
    // posted.
    struct Scope {
        Scope() { ++CCameraApp::InKeyFilter(); }
        ~Scope() { --CCameraApp::InKeyFilter(); }
    } scope;
    switch (view) {
    case VIEW_STARTUP: return 1;
    case VIEW_PREVIEW:
    case VIEW_SINGLE_PICTURE:
        // Preview views forward these five keys to the main window as the same key message with
        // the key code in wParam; every key is blocked either way.
        if (vk == VK_F4 || vk == VK_F3 || vk == VK_RETURN || vk == 0x0E || vk == VK_APP3) {
            CPreviewCameraGUI::GetInstance();
            SendMessageW(g_hMainWnd, static_cast<UINT>(wParam), vk, 0);
        }
        return 1;
    case VIEW_GALLERY:
        // While recognition runs, F3 ends, F4 ends unless a voice call is incoming, and every
        // other key is blocked.
        if (frame->IsRecognitionRunning()) {
            if (vk == VK_F3) {
                EndFromFilter(__LINE__);
                return 0;
            }
            if (vk == VK_F4) {
                if (!CNotification::GetInstance()->IsIncomingVoiceCall())
                    EndFromFilter(__LINE__);
                return 0;
            }
            return 1;
        }
        return ResultViewKey(vk);
    // Unlike ResultViewKey, keys not listed here are blocked with 1.
    case VIEW_UNUSED: {
        if (vk == 0x0E)
            return 1;
        if (vk == VK_F4 || vk == VK_LWIN || startKeyFlag)
            return ResultViewKey(vk);
        if (vk == VK_F3) {
            EndFromFilter(__LINE__);
            return 0;
        }
        return 1;
    }
    default: return ResultViewKey(vk);
    }
}
