// The camera preview's shutter: the keys, the checks before a shot and the
// automatic shot the edge detection arms.
#include <cstdio>
#include <iterator>

#include "camera_control.h"
#include "debug_print.h"
#include "dshow_control.h"
#include "file_control.h"
#include "notification.h"
#include "preview_camera_shared.h"

namespace {

// The driver answers the brightness query with S_OK for enough light and a
// failure code for too little (or no camera).
bool BrightEnough() { return SUCCEEDED(preview_camera::Common()->GetBrightness()); }

}  // namespace

using namespace preview_camera;

// ---- Shot state ----

void CPreviewCameraGUI::ClearShotState()
{
    // Returns every shot flag to idle: the host's capture and shutter press, the pending shot and
    // word, the common control's shot flag and the pending capture. Each refused shot ends here.
    CScreenHost& host = Host();
    host.EndCapture();
    m_bShotPending = 0;
    Common()->m_bShot = 0;
    m_bCapturePending = 0;
    m_bShotPendingWord = 0;
    host.SetShutterPressed(false);
    // A shot that did not go on frees the automatic shot for the next card.
    m_bAutoShot = 0;
}

void CPreviewCameraGUI::OnCaptureFailed()
{
    ClearShotState();
    // Posts the redraw, so the bar is drawn from the message queue rather than inside the failure
    // path.
    RedrawLater();
    DebugPrint(L"PREVIEW_CAMERA - the still failed: ready for input\n");
}

void CPreviewCameraGUI::ResetCaptureState()
{
    // Resets the bar's looks and the automatic-shot, pending, half-shutter and guide bytes; it
    // does not touch the host's capture or m_bShotPending.
    ResetState();
    m_bAutoShot = 0;
    m_bCapturePending = 0;
    m_bShotPendingWord = 0;
    m_bHalfShutter = 0;
    m_bGuide = 0;
}

void CPreviewCameraGUI::UpdateAutoShotWord(bool previewShown)
{
    // Arms the automatic shot only while the preview is shown and both bcrOcrMode and
    // enableAutoFocus are 1. For example, shown with bcrOcrMode 1 and enableAutoFocus 0 gives
    // disarmed.
    const OcrOptions options = Host().Options();
    Host().ArmAutoShot(previewShown && options.bcrOcrMode == 1 && options.enableAutoFocus == 1);
}

void CPreviewCameraGUI::MarkCaptureUnderWay()
{
    Host().BeginCapture();
}

bool CPreviewCameraGUI::CameraRuns() const { return CCameraControl::GetInstance()->IsRunning() != 0; }
bool CPreviewCameraGUI::PopupShown() const { return Host().PopupShown(); }
bool CPreviewCameraGUI::FocusOption() const { return Common()->IsUseFocus() != 0; }

void CPreviewCameraGUI::CancelFocus()
{
    // Without the focus option this does nothing; with it, the focus property gets its release
    // value and the common control is told the focus was let go.
    if (!FocusOption())
        return;
    CDShowControl::GetInstance()->SetAMCameraControl(kFocusProperty, kFocusRelease, false);
    Common()->OnAutoFocusRelease();
}

void CPreviewCameraGUI::ShowPopup(int type) { Host().ShowPopup(type); }

void CPreviewCameraGUI::NoteShotStart()
{
    // The start tick is passed to the host and printed; GetTickCount counts milliseconds and wraps
    // after about 49.7 days.
    const DWORD now = GetTickCount();
    Host().NoteShotStart(now);
    DebugPrint(L"[PreviewCameraGUI] shot start %lu\n", static_cast<unsigned long>(now));
}

namespace {

bool CallActive() { return CNotification::GetInstance()->IsTalking() != 0; }

// Free kilobytes where the next picture goes: the folder of the current storage.
DWORD PictureFolderFreeKB()
{
    CFileControl* files = CFileControl::GetInstance();
    WCHAR folder[MAX_PATH];
    // The path is the storage name between backslashes, bounded to MAX_PATH characters by
    // std::size.
    std::swprintf(folder, std::size(folder), L"\\%ls\\", files->GetStoragePath());
    return files->GetFreeSpace(folder, FALSE);
}

}  // namespace

void CPreviewCameraGUI::PressShutter()
{
    // Marks a shutter press, sets both pending bytes and cancels any armed automatic shot, which
    // keeps an AutoShot posted afterwards from taking a second picture.
    Host().SetShutterPressed(true);
    m_bCapturePending = 1;
    m_bShotPendingWord = 1;
    m_bAutoShot = 0;
    ResetState();
}

CPreviewCameraGUI::ShotStart CPreviewCameraGUI::BeginShot()
{
    // The capture is marked and the pressed look is drawn before any check. Each failed check ends
    // with ClearShotState, and callers go on only when SHOT_BEGUN comes back.
    MarkCaptureUnderWay();
    Common()->m_bShot = 1;
    m_bShotPending = 1;
    RedrawNow();
    if (!CameraRuns()) {
        // The capture marked above never starts: leave nothing under way.
        ClearShotState();
        return SHOT_NO_CAMERA;
    }
    if (FocusOption()) {
        Common()->OnAutoFocusPress();
        // A zero m_nFocusOk after the autofocus press refuses the shot: the focus is released and
        // the cleared state is drawn at once.
        if (!Common()->m_nFocusOk) {
            Common()->OnAutoFocusRelease();
            ClearShotState();
            RedrawNow();
            return SHOT_NO_FOCUS;
        }
    }
    return SHOT_BEGUN;
}

bool CPreviewCameraGUI::RefusedForStorage()
{
    // A folder at or above kShotFreeKB lets the shot go on. Below it, focus is cancelled, the shot
    // state is cleared, the edge markers are reset and the low-storage popup is shown.
    if (PictureFolderFreeKB() >= kShotFreeKB)
        return false;
    CancelFocus();
    ClearShotState();
    Common()->SetEdgeRect(RECT{0, 0, 0, 0});
    ShowPopup(POPUP_LOW_STORAGE);
    RedrawLater();
    return true;
}

void CPreviewCameraGUI::FullShutter()
{
    // Order of checks: camera and popup, free storage, then brightness after the focus is
    // released. Each refusal clears the shot state and returns.
    if (!CameraRuns() || PopupShown()) {
        ClearShotState();
        return;
    }
    if (RefusedForStorage())
        return;
    NoteShotStart();
    if (FocusOption())
        Common()->OnAutoFocusRelease();
    if (!BrightEnough()) {
        DebugPrint(L"Brightness is FALSE !!!!>>>>>>>>>>>>>>>>>>>>>>>>>\n");
        ClearShotState();
        ShowPopup(POPUP_LOW_LIGHT);
        return;
    }
    // Camera and popup are checked again just before the shot. The all-ones edge rectangle makes
    // every marker show as found, then CMD_TAKE_PICTURE takes the picture.
    if (CameraRuns() && !PopupShown()) {
        Common()->SetEdgeRect(RECT{1, 1, 1, 1});
        RedrawNow();
        OnCommand(CMD_TAKE_PICTURE, 0);
    } else {
        ClearShotState();
    }
}

int CPreviewCameraGUI::OnKeyDown(HWND window, UINT key, LPARAM data)
{
    DebugPrint(L"CPreviewCameraGUI::OnKeyDown\n");
    // While a popup is shown, no key reaches the bar or the base class.
    if (PopupShown())
        return 0;
    CScreenHost& host = Host();
    switch (key) {
    // Each case that breaks, including breaks made during a call, still passes the key to
    // CPreviewGUI::OnKeyDown, which forwards it to the stack.
    case VK_RETURN:
        if (CallActive())
            break;
        PressShutter();
        if (host.CaptureUnderWay()) {
            // The capture under way goes on; only this press is forgotten.
            host.SetShutterPressed(false);
            m_bCapturePending = 0;
            m_bShotPendingWord = 0;
            break;
        }
        // FullShutter runs only after BeginShot has marked the capture and the focus has passed.
        if (BeginShot() == SHOT_BEGUN)
            FullShutter();
        break;
    case VK_HALF_SHUTTER:
        if (CallActive())
            break;
        // While an automatic shot is armed, the half press only clears the pending word and starts
        // no focus.
        if (m_bAutoShot) {
            m_bShotPendingWord = 0;
            break;
        }
        m_bHalfShutter = 1;
        ResetState();
        if (CameraRuns() && !PopupShown()) {
            DebugPrint(L"HALFSHUTTER Down\n");
            if (FocusOption())
                Common()->OnAutoFocusPress();
        } else {
            host.EndCapture();
            m_bShotPending = 0;
            Common()->m_bShot = 0;
        }
        break;
    // Unlike VK_RETURN, this key sets the shot flags itself and goes straight to FullShutter, with
    // no capture-under-way check and no BeginShot focus check.
    case VK_FULL_SHUTTER:
        if (CallActive())
            break;
        PressShutter();
        DebugPrint(L"================> FULLSHUTTER Down\n");
        Common()->m_bShot = 1;
        m_bShotPending = 1;
        RedrawNow();
        FullShutter();
        break;
    default: break;
    }
    return CPreviewGUI::OnKeyDown(window, key, data);
}

int CPreviewCameraGUI::OnKeyUp(HWND window, UINT key, LPARAM data)
{
    DebugPrint(L"CPreviewCameraGUI::OnKeyUp\n");
    if (PopupShown())
        return 0;
    // For example, VK_RETURN up releases both the focus property and the autofocus; the half
    // shutter releases only the property, and the full shutter only the autofocus.
    if (key == VK_RETURN || key == VK_HALF_SHUTTER || key == VK_FULL_SHUTTER) {
        ResetState();
        if ((key == VK_RETURN || key == VK_HALF_SHUTTER) && FocusOption())
            CDShowControl::GetInstance()->SetAMCameraControl(kFocusProperty, kFocusRelease, false);
        if (key == VK_RETURN || key == VK_FULL_SHUTTER) {
            DebugPrint(L"===============> VK_RETURN UP\n");
            if (FocusOption())
                Common()->OnAutoFocusRelease();
            if (CameraRuns())
                OnCommand(CMD_SHUTTER_RELEASED, 0);
        }
    }
    return CPreviewGUI::OnKeyUp(window, key, data);
}

// Handles the posted CMD_PREVIEW_AUTO_SHOT. Every path that takes no picture leaves m_bAutoShot at
// 0, either directly or through ClearShotState, so the next card must arm it again; only the
// capture path leaves it set.
void CPreviewCameraGUI::AutoShot()
{
    DebugPrint(L"CMD_PREVIEW_AUTO_SHOT start\n");
    CScreenHost& host = Host();
    // Posted before the user took a shot or left the mode that takes the
    // picture by itself: as good as not armed.
    if (!m_bAutoShot || !host.AutoShotReady()) {
        m_bAutoShot = 0;
        m_bCapturePending = 0;
        DebugPrint(L"CMD_PREVIEW_AUTO_SHOT break 1\n");
        return;
    }
    if (host.CaptureUnderWay() || PopupShown()) {
        DebugPrint(L"CMD_PREVIEW_AUTO_SHOT break 2 [%d][%d]\n", static_cast<int>(m_bAutoShot.load()),
                   m_bCapturePending);
        m_bAutoShot = 0;
        m_bCapturePending = 0;
        return;
    }
    // Both refusals come back with the state already cleared by BeginShot, so they only print.
    switch (BeginShot()) {
    case SHOT_NO_CAMERA: DebugPrint(L"CMD_PREVIEW_AUTO_SHOT break 3\n"); return;
    case SHOT_NO_FOCUS: DebugPrint(L"CMD_PREVIEW_AUTO_SHOT break 4\n"); return;
    default: break;
    }
    if (!CameraRuns() || PopupShown()) {
        ClearShotState();
        DebugPrint(L"CMD_PREVIEW_AUTO_SHOT break 5\n");
        return;
    }
    if (RefusedForStorage()) {
        DebugPrint(L"CMD_PREVIEW_AUTO_SHOT break 6\n");
        return;
    }
    NoteShotStart();
    if (FocusOption())
        Common()->OnAutoFocusRelease();
    DebugPrint(L"LAST EDGE CHECK START\n");
    const OcrOptions options = host.Options();
    // The last edge check runs only in BCR mode with autofocus, and only once for each time
    // m_bLastEdgeCheck is set. The shot goes on only with a positive focus count and a nonzero
    // last edge.
    if (options.enableAutoFocus == 1 && options.bcrOcrMode == 1 && m_bLastEdgeCheck) {
        DebugPrint(L"LastEdge[%d] FOCUS COUNT[%d]\n", Common()->m_nLastEdge, Common()->m_nFocusCount);
        m_bLastEdgeCheck = 0;
        if (Common()->m_nFocusCount > 0 && Common()->m_nLastEdge) {
            host.SetShutterPressed(true);
        } else {
            ClearShotState();
            DebugPrint(L"LAST EDGE CHECK END\n");
            return;
        }
    }
    DebugPrint(L"LAST EDGE CHECK END\n");
    Common()->SetEdgeRect(RECT{1, 1, 1, 1});
    RedrawNow();
    if (!BrightEnough()) {
        ClearShotState();
        ShowPopup(POPUP_LOW_LIGHT);
        DebugPrint(L"CMD_PREVIEW_AUTO_SHOT break 7\n");
        return;
    }
    if (CameraRuns() && !PopupShown()) {
        DebugPrint(L"CMD_PREVIEW_AUTO_SHOT GO!\n");
        // Captures directly, so CMD_TAKE_PICTURE's input pumping and self timer are skipped.
        CCameraControl::GetInstance()->CameraCapture();
    } else {
        ClearShotState();
        DebugPrint(L"CMD_PREVIEW_AUTO_SHOT break Last\n");
    }
}
