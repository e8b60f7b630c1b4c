// The main frame: its instance, window, result store, and the messages it
// routes to the screens. Shutdown, input, timers and popups, and the
// hand-offs to the dialogs have files of their own (main_frame_*.cpp).
#include "main_frame.h"

#include <cstdio>
#include <cwchar>
#include <mutex>

#include "camcorder_control.h"
#include "camera_control.h"
#include "common_control.h"
#include "debug_print.h"
#include "dshow_control.h"
#include "gui_screens.h"
#include "display.h"
#include "font_manager.h"
#include "frame_screen_host.h"
#include "ImageFactory.h"
#include "gps_control.h"
#include "lum_image_item_list.h"
#include "image_file_list.h"
#include "notification.h"
#include "registry_key.h"
#include "sound_control.h"
#include "utility.h"
#include "layout_manager.h"
#include "phone_control.h"
#include "player_control.h"
#include "program_resources.h"
#include "recognition_cancel.h"
#include "shot_control.h"
#include "system.h"

#include "main_frame_parts.h"

// The window that both hosts post their commands and results to.
HWND g_hMainWnd = nullptr;
// Cleared by the frame's constructor. While it is nonzero, OnOtherAppActive cancels any
// recognition under way.
std::atomic<int> g_bCancelOnSwitch{0};

namespace mainframe {

// Copies at most the buffer's length less one and always terminates.
void CopyText(LPWSTR to, LPCWSTR from, std::size_t length)
{
    // length must be at least one, because length - 1 is the index of the terminator. A null
    // source copies as an empty string.
    std::wcsncpy(to, from ? from : L"", length - 1);
    to[length - 1] = 0;
}

// Called at the end of OnSingleShot, whichever way the shot ended.
void DiscardInput()
{
    PumpKeyMessages(FALSE, TRUE);
    PumpMouseMessages(FALSE, TRUE);
}

}  // namespace mainframe

using namespace mainframe;

CMainFrame::CMainFrame()
{
    // Runs in this order: the cancel flag is cleared, the resources are installed, the frame
    // becomes the draw gate and then the screens' host. The destructor removes the gate before the
    // frame goes away.
    g_bCancelOnSwitch = 0;
    InstallProgramResources();
    DebugPrint(L"[LumOCR] Surface Draw Blocked End [%ls][%d]", kSource, 2060);
    CDrawEvent::InstallGate(this);
    SetScreenHost(&FrameScreenHost());
}

CMainFrame::~CMainFrame()
{
    CDrawEvent::InstallGate(nullptr);
    // Both mutex handles belong to the frame and are closed here if they are still held.
    if (m_hRotationMutex)
        CloseHandle(m_hRotationMutex);
    if (m_hInstanceMutex)
        CloseHandle(m_hInstanceMutex);
}

std::wstring CMainFrame::GetWndClassName() const
{
    WCHAR name[64] = {};
    // Read from the program's own resources, at most 63 characters. The same id names the
    // single-instance mutex and the window class that FindPreviousInstance searches for.
    LoadStringW(nullptr, IDS_MAINFRAME_CLASS, name, 64);
    return name;
}

HWND CMainFrame::CreateEx()
{
    WCHAR title[MAX_PATH] = {};
    LoadStringW(nullptr, IDR_MAINFRAME, title, MAX_PATH);
    HWND hwnd = CFrameWindowImpl::CreateEx(nullptr, nullptr, WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU,
                                           WS_EX_CAPTIONOKBTN, title);
    if (!hwnd)
        return nullptr;
    // The accelerators are loaded only once the window exists. PreTranslateMessage skips
    // translation while m_hAccel is null.
    m_hAccel = LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(IDR_MAINFRAME));
    return hwnd;
}

void CMainFrame::SetSurfaceDrawBlocked(int value)
{
    // A value of 1 logs the start and any other value logs the end, and the value is stored
    // unchanged. OnSettingChange makes nothing again while it is nonzero.
    if (value == 1)
        DebugPrint(L"[LumOCR] Surface Draw Blocked Start [%ls][%d]", kSource, 2056);
    else
        DebugPrint(L"[LumOCR] Surface Draw Blocked End [%ls][%d]", kSource, 2060);
    m_bSurfaceDrawBlocked = value;
}

DWORD CMainFrame::SwitchCardDocument()
{
    // A mode of 1 becomes 0 and any other value becomes 1. The new mode is returned.
    m_options.bcrOcrMode = m_options.bcrOcrMode == 1 ? 0 : 1;
    return m_options.bcrOcrMode;
}

DWORD CMainFrame::SwitchSingleSeries()
{
    m_options.singleMultiMode = m_options.singleMultiMode == 1 ? 0 : 1;
    return m_options.singleMultiMode;
}

void CMainFrame::AdvanceShot()
{
    // The count always grows, but the slot follows it only while it is below kResultSlots. After
    // the last slot, further shots leave m_nCurrentSlot on the last slot reached, so it stays a
    // valid index.
    ++m_nShotCount;
    if (m_nShotCount < kResultSlots)
        m_nCurrentSlot = m_nShotCount;
}

void CMainFrame::RewindShots(int slot)
{
    // Sets both to the same value without a range check. SetOcrPicture skips a slot outside [0,
    // kResultSlots).
    m_nCurrentSlot = slot;
    m_nShotCount = slot;
}

void CMainFrame::SetOcrPicture(LPCWSTR folder, LPCWSTR name)
{
    // The lock covers the whole update. The folder is cut to MAX_PATH - 1 characters, and a null
    // folder or name is stored as an empty string.
    CResultLock store(m_results);
    store.Store().Folder() = std::wstring(folder ? folder : L"").substr(0, MAX_PATH - 1);
    if (m_nCurrentSlot >= 0 && m_nCurrentSlot < kResultSlots)
        store[m_nCurrentSlot].pictureName = name ? name : L"";
}

void CMainFrame::FillOutBlack()
{
    DebugPrint(L"[LUMOCR] CMainFrm::FillOutBlack\n");
    // Hides the taskbar and the input button, then makes the window topmost and paints a fixed 400
    // x 400 square black, whatever the window's size. OnSize repeats the fill while closing.
    SHFullScreen(m_hWnd, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
    RECT rect{0, 0, 400, 400};
    DebugPrint(L"[TRAVEK] clientRect[%d,%d,%d,%d]\n", static_cast<int>(rect.left), static_cast<int>(rect.top),
               static_cast<int>(rect.right), static_cast<int>(rect.bottom));
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 400, 400, 0);
    if (HDC dc = ::GetDC(m_hWnd)) {
        FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ::ReleaseDC(m_hWnd, dc);
    }
}

void CMainFrame::HoldRotationMutex(BOOL take, int retries)
{
    // A false take closes the held handle and clears it.
    if (!take) {
        if (m_hRotationMutex) {
            DebugPrint(L"[LumOCR] Waiting Mutex handle close.......................");
            CloseHandle(m_hRotationMutex);
            m_hRotationMutex = nullptr;
        }
        return;
    }
    DebugPrint(L"[LumOCR] Waiting Mutex handle Create.......................");
    auto create = [this] {
        // The mutex is created already owned. Success means it was newly made;
        // ERROR_ALREADY_EXISTS means another holder has it.
        HANDLE h = CreateMutexW(nullptr, TRUE, L":::RotationWorking:::");
        if (h == INVALID_HANDLE_VALUE)
            h = nullptr;
        m_hRotationMutex = h;
        return h != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
    };
    if (m_hRotationMutex) {
        CloseHandle(m_hRotationMutex);
        m_hRotationMutex = nullptr;
    }
    // The call returns at once when the mutex was newly made, or when creation failed outright,
    // which leaves m_hRotationMutex null.
    if (create() || !m_hRotationMutex)
        return;
    // Otherwise it tries again up to retries times, 50 ms apart. When the retries run out, the
    // handle to the existing mutex stays in m_hRotationMutex, and while it is set OnSettingChange
    // does not follow a turn.
    for (int count = 0; count < retries; ++count) {
        DebugPrint(L"[TRAVEK] Sleeping... Rotation>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>");
        Sleep(50);
        CloseHandle(m_hRotationMutex);
        m_hRotationMutex = nullptr;
        if (create()) {
            DebugPrint(L"[LumOCR] nCount[%d]>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>", count);
            return;
        }
        if (!m_hRotationMutex)
            return;
    }
}

int CMainFrame::FindPreviousInstance(HINSTANCE instance)
{
    WCHAR className[64] = {};
    LoadStringW(instance, IDS_MAINFRAME_CLASS, className, 64);
    plat::DebugLine(L"lpszClassName:%ls", className);
    if (!className[0])
        return E_FAIL;
    if (m_hInstanceMutex)
        return 0;  // the guard is already ours
    // The first creator of the mutex named after the class keeps it as the guard. A later instance
    // tries up to kPreviousInstanceAttempts times to bring the earlier window forward and returns
    // 1 when that succeeds. The result is 0 when the guard is held or just taken, and also when
    // the attempts run out. E_FAIL means there is no class name, and a failed create gives
    // E_INVALIDARG or E_FAIL.
    for (int attempt = 0; attempt < kPreviousInstanceAttempts; ++attempt) {
        HANDLE mutex = CreateMutexW(nullptr, FALSE, className);
        if (!mutex || mutex == INVALID_HANDLE_VALUE)
            return GetLastError() == ERROR_INVALID_HANDLE ? E_INVALIDARG : E_FAIL;
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            m_hInstanceMutex = mutex;
            return 0;
        }
        CloseHandle(mutex);
        // The earlier instance may not have its window yet.
        HWND previous = FindWindowW(className, nullptr);
        if (!previous) {
            // Waits 100 ms for the earlier instance to make its window, then tries the mutex
            // again.
            Sleep(100);
            continue;
        }
        if (SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(previous) | 1)))
            return 1;
    }
    return 0;
}

// ---- Helpers ----

CBaseGUI* CMainFrame::ActiveScreen() const { return GetActiveGUI(); }

// The camera counts as busy when any of CAMERA_BUSY_BITS is set in its state.
bool CMainFrame::CameraBusy() const { return (CCameraControl::GetInstance()->GetState() & CAMERA_BUSY_BITS) != 0; }

bool CMainFrame::InputFlushRunning() const { return !CSystem::GetInstance()->IsInputFlushStopped(); }

bool CMainFrame::OnGuiThread() const
{
    // Before the window exists or after it is destroyed, every thread counts as the GUI thread.
    if (!::IsWindow(m_hWnd))
        return true;
    return GetWindowThreadProcessId(m_hWnd, nullptr) == GetCurrentThreadId();
}

void CMainFrame::ReloadAutoOff()
{
    int mode = CSettings::GetInstance()->GetAutoOffMode();
    // With an application the mode goes to ResetAutoOff. Without one it is only written back to
    // the settings.
    if (m_pApp)
        m_pApp->ResetAutoOff(mode);
    else
        CSettings::GetInstance()->SetAutoOffMode(mode);
}

void CMainFrame::EndApplication(LPCWSTR source, int line)
{
    DebugPrint(L"[LumOCR] Call End Process [%ls][%d]<<<<<<<<<<<<<<<<", source, line);
    // Without an application only the log line is written.
    if (m_pApp)
        m_pApp->FillBlackClose();
}

LPCWSTR CMainFrame::LoadMuiString(UINT id, LPWSTR buffer, int length) const
{
    // The buffer comes back empty when the layout manager has no language resource or the string
    // is missing. length must be at least one.
    buffer[0] = 0;
    if (HINSTANCE mui = CLayoutManager::GetInstance()->GetResource())
        LoadStringW(mui, id, buffer, length);
    return buffer;
}

// ---- Message handlers ----

LRESULT CMainFrame::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    // Set first, because OnSettingChange ignores turns until it is set.
    m_bWindowCreated = 1;
    WCHAR title[MAX_PATH];
    ::SetWindowTextW(m_hWnd, LoadMuiString(254, title, MAX_PATH));
    SetForegroundWindow(m_hWnd);
    SHFullScreen(m_hWnd, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
    ::MoveWindow(m_hWnd, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), FALSE);
    ::SetTimer(m_hWnd, TM_USER_ACTIVITY, 7000, nullptr);
    ::SetTimer(m_hWnd, TM_AUTO_OFF, 1000, nullptr);
    SetForegroundWindow(m_hWnd);
    return 0;
}

LRESULT CMainFrame::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    OutputDebugStringA("MainFrame::OnDestroy\n");
    // Ends the message loop with result 0.
    PostQuitMessage(0);
    return 0;
}

LRESULT CMainFrame::OnDrawScreen(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // A message queued before a synchronous request took its place.
    if (CDrawEvent::PendingCount() == 0) {
        handled = FALSE;
        return 0;
    }
    // Each message uses up one pending draw. It skips the painting while the settings hold
    // drawing, and otherwise the active screen paints.
    CDrawEvent::TakePending();
    if (CSettings::GetInstance()->GetFlags() & SETTINGS_FLAG_DRAW_HELD)
        return 0;
    if (CBaseGUI* screen = ActiveScreen())
        screen->OnPaint();
    return 0;
}

LRESULT CMainFrame::OnActivate(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    SHACTIVATEINFO info{};
    info.cbSize = 12;
    SHHandleWMActivate(m_hWnd, wParam, lParam, &info, 0);
    // On deactivation F6 and F7 become hot keys of the command bar and the frame gives up its own
    // key. On activation the three are swapped back.
    if (LOWORD(wParam) == WA_INACTIVE) {
        RegisterHotKey(m_hWndCommandBar, 2, 0, VK_F6);
        RegisterHotKey(m_hWndCommandBar, 3, 0, VK_F7);
        UnregisterHotKey(m_hWnd, 0x40C1);
    } else {
        UnregisterHotKey(m_hWndCommandBar, 2);
        UnregisterHotKey(m_hWndCommandBar, 3);
        RegisterHotKey(m_hWnd, 0x40C1, MOD_WIN | MOD_KEYUP, VK_APP4);
    }
    return 0;
}

LRESULT CMainFrame::OnMainCommand(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    DebugPrint(L"[TRAVEK] OnMainCommand(%d)\n", static_cast<int>(wParam));
    // A popup in front takes the command first. With no popup and no screen, the result is 0.
    if (CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_POPUP))
        return CMessagePopupGUI::GetInstance()->OnCommand(static_cast<DWORD>(wParam), 0);
    CBaseGUI* screen = ActiveScreen();
    return screen ? screen->OnCommand(static_cast<DWORD>(wParam), 0) : 0;
}

LRESULT CMainFrame::OnTargetCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // A nonzero lParam is taken as a CBaseGUI pointer and called directly, even over a popup;
    // PostRunEnding sends that form.
    if (lParam)
        return reinterpret_cast<CBaseGUI*>(lParam)->OnCommand(static_cast<DWORD>(wParam), 0);
    if (CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_POPUP))
        return CMessagePopupGUI::GetInstance()->OnCommand(static_cast<DWORD>(wParam), 0);
    CBaseGUI* screen = ActiveScreen();
    return screen ? screen->OnCommand(static_cast<DWORD>(wParam), 0) : 0;
}

LRESULT CMainFrame::OnSingleShot(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    DebugPrint(L">>> CMainFrame::OnSingleShot");
    // Only kShotDoneParam means a finished shot: its file joins the list, then either the single
    // review opens or the shot is saved and released and the camera's state set back to 1. Any
    // other value only clears the screen's pending flag.
    if (lParam == kShotDoneParam) {
        CShotControl* shots = CShotControl::GetInstance();
        CImageFileList::GetInstance()->AddFile(shots->GetShot(0));
        if (CSettings::GetInstance()->IsReviewSwitchOn()) {
            CReviewSingleGUI::GetInstance()->OnOpen();
        } else {
            CPreviewCameraGUI::GetInstance()->m_bShotPending = 0;
            CSettings::GetInstance()->RemoveGUIStatus(GUI_STATUS_CAPTURING);
            CCameraControl::GetInstance()->SetState(1);
            shots->SaveAllShots();
            shots->ReleaseShots();
        }
    } else {
        CPreviewCameraGUI::GetInstance()->m_bShotPending = 0;
    }
    DiscardInput();
    DebugPrint(L"<<< CMainFrame::OnSingleShot");
    return 0;
}

LRESULT CMainFrame::OnMultiShotDone(UINT, WPARAM, LPARAM, BOOL&)
{
    CShotControl* shots = CShotControl::GetInstance();
    // The shots are saved before anything else. The thumbnails open only when at least one shot
    // exists.
    shots->SaveAllShots();
    CCameraControl::GetInstance()->SetState(1);
    CCommonControl::GetInstance()->m_bCaptureRunning = 0;
    if (shots->GetShotCount() >= 1)
        CThumbnailGUI::GetInstance()->OnOpen();
    return 0;
}

LRESULT CMainFrame::OnPanoramaFrame(UINT message, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The message and both parameters go to the active screen unchanged.
    if (CBaseGUI* screen = ActiveScreen())
        screen->OnEvent(message, wParam, lParam);
    return 0;
}

LRESULT CMainFrame::OnWaveOutDone(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // wParam is the wave-out handle whose playback finished. It is closed here on the window's
    // thread.
    waveOutClose(reinterpret_cast<HWAVEOUT>(wParam));
    return 0;
}

LRESULT CMainFrame::OnGraphNotify(UINT, WPARAM, LPARAM, BOOL&)
{
    CDShowControl::GetInstance()->HandleGraphEvent();
    return 0;
}

LRESULT CMainFrame::OnFileChangeInfo(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    auto* record = reinterpret_cast<LPFILECHANGENOTIFY>(lParam);
    if (!record)
        return 0;
    // Anyone can post this message: only a record the shell handed out is read.
    if (!plat::IsFileChangeRecordOut(record)) {
        plat::DebugLine(L"CMainFrame::OnFileChangeInfo: unknown change record %p dropped", static_cast<void*>(record));
        return 0;
    }
    CPreviewSettingGUI* settingsMenu = CPreviewSettingGUI::GetInstance();
    // A removed drive sends the storage-changed command twice with 0. An added drive sends changed
    // and then added, both with 1.
    if (record->fci.wEventId == SHCNE_DRIVEREMOVED) {
        DebugPrint(L"========> SHCNE_DRIVEREMOVED\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
        settingsMenu->OnCommand(CMD_SETTING_STORAGE_CHANGED, 0);
        settingsMenu->OnCommand(CMD_SETTING_STORAGE_CHANGED, 0);
    } else if (record->fci.wEventId == SHCNE_DRIVEADD) {
        DebugPrint(L"========> SHCNE_DRIVEADD\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
        settingsMenu->OnCommand(CMD_SETTING_STORAGE_CHANGED, 1);
        settingsMenu->OnCommand(CMD_SETTING_STORAGE_ADDED, 1);
    }
    // Freed only after the record has passed the check above.
    SHChangeNotifyFree(record);
    return 0;
}

LRESULT CMainFrame::OnOtherAppActive(UINT, WPARAM, LPARAM, BOOL&)
{
    // Returns 1 whether or not a recognition was cancelled.
    if (g_bCancelOnSwitch)
        CancelRecognition();
    return 1;
}

LRESULT CMainFrame::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    DebugPrint(L"[LumOCR] MainFrame OnSize : %d x %d\n", static_cast<int>(LOWORD(lParam)),
               static_cast<int>(HIWORD(lParam)));
    // While closing, each resize fills the same 400 x 400 square black as FillOutBlack.
    if (m_bClosing) {
        if (HDC dc = ::GetDC(m_hWnd)) {
            RECT rect{0, 0, 400, 400};
            FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            ::ReleaseDC(m_hWnd, dc);
        }
    }
    return 0;
}

// The user turned the handset: the window is fitted to the turned screen and,
// while a camera screen shows, the display and the screen's turned bitmaps are
// made again as on the way back from a dialog. Nothing here turns the screen
// itself, so a turn made by the start-up or the shutdown cannot loop.
LRESULT CMainFrame::OnSettingChange(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // Only SETTINGCHANGE_RESET is handled here; any other setting change is left to default
    // processing.
    if (wParam != SETTINGCHANGE_RESET) {
        handled = FALSE;
        return 0;
    }
    // Nothing is done before the window's creation or while the program closes.
    if (!m_bWindowCreated || m_bClosing)
        return 0;
    // The orientation last recorded is left alone: the start-up's validation
    // compares the display with it.
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    DebugPrint(L"[LumOCR] MainFrame turned %d x %d\n", width, height);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // A dialog in front lays itself out; the way back from it makes the
    // display again. Before the first screen there is nothing to make. A turn
    // the program makes itself (under the rotation mutex, or with the
    // surfaces blocked on the way to a dialog) is not followed either.
    if (!m_bInputEnabled || m_hRotationMutex || m_bSurfaceDrawBlocked)
        return 0;
    // The camera's and the player's frames stay off the surfaces while they
    // are made again.
    CCommonControl::GetInstance()->HoldWorkerOff([this] {
        auto playerFrames = CPlayerControl::GetInstance()->HoldFrames();
        CDisplay::GetInstance()->Init(m_hWnd);
    });
    // Once the display is made again, the active screen and any popup reload their resources, and
    // then a synchronous draw request repaints them.
    if (CBaseGUI* screen = ActiveScreen())
        screen->LoadResource();
    if (CSettings::GetInstance()->IsGUIStatus(GUI_STATUS_POPUP))
        CMessagePopupGUI::GetInstance()->LoadResource();
    CDrawEvent::SendMessage(kSource, __LINE__);
    return 0;
}

BOOL CMainFrame::PreTranslateMessage(MSG* msg)
{
    // A matched accelerator uses up the message. FALSE lets the loop translate and dispatch it as
    // usual.
    if (m_hAccel && TranslateAcceleratorW(m_hWnd, m_hAccel, msg))
        return TRUE;
    return FALSE;
}
