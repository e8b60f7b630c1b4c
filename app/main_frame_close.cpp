// The main frame's shutdown: the phases of WM_CLOSE in their order.
#include "main_frame.h"

#include <string>

#include "camcorder_control.h"
#include "camera_control.h"
#include "common_control.h"
#include "debug_print.h"
#include "dialog_results.h"
#include "display.h"
#include "dshow_control.h"
#include "font_manager.h"
#include "gps_control.h"
#include "gui_screens.h"
#include "ImageFactory.h"
#include "image_file_list.h"
#include "layout_manager.h"
#include "lum_image_item_list.h"
#include "notification.h"
#include "recognition_cancel.h"
#include "player_control.h"
#include "registry_key.h"
#include "shot_control.h"
#include "sound_control.h"
#include "system.h"
#include "utility.h"

#include "main_frame_parts.h"

using namespace mainframe;

namespace {

// One phase of the shutdown: its name, where it ended and how long it took.
class ClosePhases {
public:
    ClosePhases() : start_(GetTickCount()) {}
    void End(LPCWSTR name, int line)
    {
        DWORD now = GetTickCount();
        DebugPrint(L"[LumOCRCLOSE] %ls[%d][%d]>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n", name, line,
                   static_cast<int>(now - start_));
        start_ = now;
    }

private:
    DWORD start_;
};

// Waits up to 3000 ms in 300 ms steps; messages sent from other threads are
// handled meanwhile, so a worker blocked in a request can finish.
template <class Busy>
void BoundedWait(Busy busy, LPCWSTR line)
{
    for (int waited = 0; busy() && waited < 3000;) {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        Sleep(300);
        waited += 300;
        DebugPrint(line, waited);
    }
}

void FillWindowBlack(HWND hwnd)
{
    if (HDC dc = ::GetDC(hwnd)) {
        RECT rect{0, 0, 400, 400};
        FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ::ReleaseDC(hwnd, dc);
    }
}

// A window whose owners lead up to the given one.
bool OwnedBy(HWND window, HWND owner)
{
    for (HWND up = ::GetWindow(window, GW_OWNER); up; up = ::GetWindow(up, GW_OWNER))
        if (up == owner)
            return true;
    return false;
}

}  // namespace

// Only the application object can draw the closing black screen, so without one the request does
// nothing. A wParam of 2 picks FillBlackClose2; any other value, 0 included, picks FillBlackClose.
LRESULT CMainFrame::OnEndRequest(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    if (!m_pApp)
        return 0;
    if (wParam == 2)
        m_pApp->FillBlackClose2();
    else
        m_pApp->FillBlackClose();
    return 0;
}

// The gallery's recognition is cancelled before any dialog is ended.
void CMainFrame::EndDialogs()
{
    CancelRecognition();  // the gallery's run, if one works
    // EnumWindows visits top-level windows only. The window handle passed as the LPARAM lets the
    // capture-less lambda compare each window against the frame.
    EnumWindows(
        [](HWND window, LPARAM frame) -> BOOL {
            HWND frameWindow = reinterpret_cast<HWND>(frame);
            // The frame itself and windows of other threads are left alone; comparing the owning
            // thread id with the current thread keeps the sweep to this GUI thread's windows.
            if (window == frameWindow || GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId())
                return TRUE;
            // Nested dialogs end too; each one's caller then finds its own ended.
            if (OwnedBy(window, frameWindow) || !::GetWindow(window, GW_OWNER))
                ::EndDialog(window, RESULT_VIEW_EXIT);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(m_hWnd));
}

// Called by each dialog's caller after RunDialog has lowered the depth. With two nested dialogs,
// the inner caller sees depth 1 and only returns true; the outer caller sees depth 0 and posts the
// close. Posting rather than sending lets that caller unwind first.
bool CMainFrame::EndingAfterDialog()
{
    if (m_bCloseAfterDialog && m_nDialogDepth == 0 && !m_bClosing) {
        DebugPrint(L"[LumOCR] the dialog has ended: the shutdown goes on\n");
        ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    }
    // True whenever a close is pending or running, so every caller, nested or not, returns at
    // once.
    return m_bClosing || m_bCloseAfterDialog;
}

// Returns false when the recognition still runs after its 3-second wait. OnClose then keeps the
// result store, the screens, the devices and the shot, GPS and image services alive, because that
// thread may still use them.
bool CMainFrame::EndCaptureAndRecognition()
{
    auto busy = [] { return (CCameraControl::GetInstance()->GetState() & CAMERA_BUSY_BITS) != 0; };
    // The capture is waited for before the recognition is cancelled.
    DebugPrint(L"[LumOCR] Capturing end waiting start[%d]>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n", busy() ? 1 : 0);
    BoundedWait(busy, L"[LumOCR] MainFrame : OnClose Capturing waiting Time : %d\n");
    DebugPrint(L"[LumOCR] Engine end capturing waiting end>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n");
    CSinglePicBaseGUI::GetInstance()->CancelRecognition();
    DebugPrint(L"[LumOCR] Engine end recog. waiting start[%d]>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n",
               m_bRecognitionRunning.load());
    BoundedWait([this] { return m_bRecognitionRunning.load() != 0; },
                L"[LumOCR] MainFrame : OnClose recog. ending  Time : %d\n");
    DebugPrint(L"[LumOCR] Engine end recog. waiting end>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n");
    // A recognition still running keeps what it uses: the store stays.
    const bool recognitionEnded = m_bRecognitionRunning == 0;
    // The flag has cleared, so the join below is expected to return soon. It is made only when a
    // thread handle exists, and the handle is cleared so a later close does not join it twice.
    if (recognitionEnded && m_hRecognitionThread) {
        WaitForSingleObject(m_hRecognitionThread, INFINITE);
        CloseHandle(m_hRecognitionThread);
        m_hRecognitionThread = nullptr;
    }
    return recognitionEnded;
}

// The screens go before the camera, sound and DirectShow controls. DirectShow's interfaces are
// released before its instance, and the image list is emptied before it is released.
void CMainFrame::ReleaseScreensAndDevices()
{
    CMessagePopupGUI::ReleaseInstance();
    CReviewSingleGUI::ReleaseInstance();
    CReviewMultiCapturedGUI::ReleaseInstance();
    CReviewMovieGUI::ReleaseInstance();
    CPreviewCameraGUI::ReleaseInstance();
    CPreviewCamcorderGUI::ReleaseInstance();
    CSinglePicBaseGUI::ReleaseInstance();
    CCameraControl::ReleaseInstance();
    CCamcorderControl::ReleaseInstance();
    CPlayerControl::ReleaseInstance();
    CSoundControl::ReleaseInstance();
    CDShowControl::GetInstance()->ReleaseInterfaces();
    CDShowControl::ReleaseInstance();
    CImageFileList::GetInstance()->Clear();
    CImageFileList::ReleaseInstance();
    CCommonControl::ReleaseInstance();
    CFontManager::ReleaseInstance();
    CLayoutManager::ReleaseInstance();
    LumImageItemList::DestroyInstance();
}

LRESULT CMainFrame::OnClose(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // A dialog of the frame still runs its loop and holds the picture list
    // and the result slots: it ends first; its caller makes the close again
    // once it is gone.
    if (m_bWindowCreated && !m_bClosing && m_nDialogDepth > 0) {
        // Returning without clearing handled keeps the default procedure from destroying the
        // window, so the dialog's caller can post WM_CLOSE again later.
        if (!m_bCloseAfterDialog)
            DebugPrint(L"[LumOCR] close asked while a dialog runs: the dialog ends first\n");
        m_bCloseAfterDialog = 1;
        EndDialogs();
        return 0;
    }
    // A second close (also one that arrives during the waits below), or one
    // before the window exists, is consumed: the display must not be
    // released twice, nor the window destroyed in the middle of the shutdown.
    if (!m_bWindowCreated || m_bClosing)
        return 0;
    // The view is read once, before the shutdown starts. It decides the preview stop, the black
    // fill and the second black paint.
    const int view = m_nView;
    const bool cameraView = view == VIEW_PREVIEW || view == VIEW_SINGLE_PICTURE;
    if (cameraView)
        CCameraControl::GetInstance()->StopPreview();
    // The preview worker draws into the display's buffers: it ends first.
    CCommonControl::GetInstance()->StopWorker();
    // The display goes only after the worker that draws into its buffers has stopped.
    CDisplay::DestroyInstance();
    DebugPrint(L"[TRAVEK] get first orientation [%d]<<<\n", static_cast<int>(m_nFirstOrientation));
    DebugPrint(L"VT[%d] MotionSensor[%d] Direction[%d]\n", m_bVideoCall.load(), static_cast<int>(m_nAutoOrientation),
               static_cast<int>(m_nFirstOrientation));
    DebugPrint(L"[TRAVEK] CMainFrame::OnClose\n");
    ClosePhases phases;
    phases.End(L"START", __LINE__);

    // Set before the waits: a WM_CLOSE sent from another thread and handled inside BoundedWait's
    // PeekMessage meets this flag and is consumed.
    m_bClosing = 1;
    ::BringWindowToTop(m_hWnd);
    const bool recognitionEnded = EndCaptureAndRecognition();
    phases.End(L"Engine Stop", __LINE__);

    // The task bar, input button and menu bar are hidden, and the window is set to 400 by 240
    // without repainting before the black fill.
    SHFullScreen(m_hWnd, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
    if (HWND bar = SHFindMenuBar(m_hWnd))
        ::ShowWindow(bar, SW_HIDE);
    ::MoveWindow(m_hWnd, 0, 0, 400, 240, FALSE);
    if (cameraView)
        FillOutBlack();
    phases.End(L"Draw Black", __LINE__);

    m_bClosingFocus = 1;
    CCommonControl::GetInstance()->SetFocus(0, 1);
    phases.End(L"Focusing Set", __LINE__);

    DebugPrint(L"[TRAVEK] DELETE IMAGE... START[%d]\n", GetPictureCount());
    // Pictures are touched only when the recognition thread is gone. Every slot loses its name
    // either way, but its file is deleted only when neither kept pictures nor auto-save is on.
    if (recognitionEnded) {
        CResultLock store(m_results);
        const bool keep = m_bKeepPictures || m_options.enableAutoSave;
        for (int i = 0; i < kResultSlots; ++i) {
            if (store[i].HasPicture() && !keep)
                DeleteFileW(m_results.PicturePath(i).c_str());
            store[i].pictureName.clear();
        }
        m_nCurrentSlot = 0;
    }
    DebugPrint(L"[TRAVEK] DELETE IMAGE... END\n");
    phases.End(L"Delete Image", __LINE__);

    // Only these two modes are written back here, and the key is flushed.
    RegistrySetDWORD(HKEY_CURRENT_USER, kOcrOptionsKey, L"BCROCR_MODE", m_options.bcrOcrMode);
    RegistrySetDWORD(HKEY_CURRENT_USER, kOcrOptionsKey, L"SINGLEMULTI_MODE", m_options.singleMultiMode);
    RegFlushKey(HKEY_CURRENT_USER);
    DebugPrint(L"[TRAVEK] CMainFrame::OnClose2\n");
    // From here on, another WM_CLOSE also fails the window-created check and is consumed.
    m_bWindowCreated = 0;
    if (CCommonControl::GetInstance()->m_bFocusing)
        CCommonControl::GetInstance()->SetFocusOff();
    phases.End(L"Stop Camera1", __LINE__);
    DebugPrint(L"[LumOCR] Stoppef Preview\n");

    CSoundControl::GetInstance()->Stop();
    ::KillTimer(m_hWnd, TM_USER_ACTIVITY);
    // Each named manual-reset event is opened or created, signalled, then closed. Only a waiter
    // already holding an event of that name sees it.
    for (LPCWSTR name : {L"EVT_TIMER_THREA_EXIT", L"EVT_CLEAN_THREAD"}) {
        if (HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name)) {
            SetEvent(event);
            CloseHandle(event);
        }
    }
    CDShowControl::GetInstance()->CloseCamera();
    phases.End(L"Stop Camera2", __LINE__);
    DebugPrint(L"[LumOCR] Closed camera\n");
    RegisterHotKey(m_hWndCommandBar, 2, 0, VK_F6);
    RegisterHotKey(m_hWndCommandBar, 3, 0, VK_F7);

    CSettings::GetInstance()->Release();
    CSettings::GetInstance()->SetVolumeMute(1);
    DebugPrint(L"[TRAVEK] CMainFrame::OnClose3\n");
    // Without a finished recognition, the screens, devices and result slots stay allocated.
    if (recognitionEnded)
        ReleaseScreensAndDevices();
    DebugPrint(L"[TRAVEK] CMainFrame::OnClose4\n");
    if (recognitionEnded)
        m_results.ReleaseAll();
    phases.End(L"delete othersp", __LINE__);
    // Follows the previous End at once, so it reports a time of about zero.
    phases.End(L"delete ddraw", __LINE__);
    DebugPrint(L"[TRAVEK] CMainFrame::OnClose5\n");

    bool waitCursor = false;
    // The black window is shown only during a video call with automatic turning off and a start
    // orientation of DMDO_0. waitCursor remembers this so the window is hidden after the rotation;
    // m_pApp is non-null whenever it is set.
    if (m_bVideoCall == 1 && m_nAutoOrientation == 0 && m_nFirstOrientation == DMDO_0 && m_pApp) {
        m_pApp->ShowBlackWnd();
        waitCursor = true;
        Sleep(1000);
    }
    if (m_pApp)
        m_pApp->LockMotionSensor(FALSE);
    // The start orientation is restored only when the user's automatic turning is off, inside the
    // rotation guard taken with 50 retries.
    if (m_nAutoOrientation == 0) {
        HoldRotationMutex(TRUE, 50);
        DebugPrint(L"[TRAVEK] get first orientation [%d]<<<\n", static_cast<int>(m_nFirstOrientation));
        DEVMODEW mode{};
        CSystem::GetInstance()->RotateScreen(mode, m_nFirstOrientation);
        HoldRotationMutex(FALSE, 0);
    }
    phases.End(L"rotation", __LINE__);
    if (waitCursor) {
        m_pApp->HideBlackWnd();
        ::BringWindowToTop(m_hWnd);
    }
    // The camera views are painted black again after the rotation.
    if (cameraView)
        FillWindowBlack(m_hWnd);
    DebugPrint(L"[LumOCR] END Show TITLE\n");
    SHFullScreen(m_hWnd, SHFS_SHOWTASKBAR);
    CNotification::GetInstance()->UnregistAll();
    CFileControl::ReleaseInstance();
    CUtility::ReleaseInstance();
    if (recognitionEnded) {
        CShotControl::GetInstance()->Destroy();
        CShotControl::ReleaseInstance();
        CGPSControl::GetInstance()->Uninit();
        CGPSControl::ReleaseInstance();
        CeImageFactory::DeleteInstance();
    }
    phases.End(L"lastend", __LINE__);
    DebugPrint(L"[TRAVEK] LUMOCR ENDING END\n");
    // The default procedure destroys the window.
    handled = FALSE;
    return 0;
}
