#include "frame_capture_host.h"

#include "display.h"
#include "gui_screens.h"
#include "main_frame.h"
#include "settings.h"

CFrameCaptureHost& FrameCaptureHost()
{
    static CFrameCaptureHost host;
    return host;
}

void CFrameCaptureHost::ResetPreviewScreen()
{
    // The camera screen resumes the preview worker itself.
    CSettings::GetInstance()->ChangeGUIStatus(GUI_STATUS_CAMERA, GUI_STATUS_START);
    CPreviewCameraGUI::GetInstance()->ResetCaptureState();
}

void CFrameCaptureHost::EnterPreviewView()
{
    CMainFrame* frame = CMainFrame::GetInstance();
    frame->EnterView(VIEW_PREVIEW);
    frame->m_bSeriesComplete = 0;
    frame->m_bCapturePending = 0;
}

void CFrameCaptureHost::ClearCaptureBusy()
{
    CPreviewCameraGUI::GetInstance()->OnCaptureFailed();
}

void CFrameCaptureHost::OnMultishotFrame()
{
    // The capture thread only posts: the active screen (the camera's, then
    // the review's) opens the review of the new frame on the GUI thread.
    PostMessageW(g_hMainWnd, WM_TARGET_COMMAND, CMD_REVIEW_MULTI_SHOW, 0);
}

void CFrameCaptureHost::OpenShotReview()
{
    CReviewSingleGUI::GetInstance()->OnOpen();
}

void CFrameCaptureHost::SetStillSize(int width, int height)
{
    CMainFrame* frame = CMainFrame::GetInstance();
    frame->m_nStillWidth = width;
    frame->m_nStillHeight = height;
}

void CFrameCaptureHost::SetFocusIndicator(int value)
{
    CMainFrame::GetInstance()->m_nFocusIndicator = value;
}

DWORD CFrameCaptureHost::ShutterTick() const
{
    const CFrameApplication* app = CMainFrame::GetInstance()->GetApplication();
    return app ? app->ShutterDownTick() : 0;
}

void CFrameCaptureHost::NoteFocusStart(DWORD tick)
{
    if (CFrameApplication* app = CMainFrame::GetInstance()->GetApplication())
        app->NoteFocusStart(tick);
}

void CFrameCaptureHost::OnPictureSaved()
{
    CMainFrame::GetInstance()->m_bShutterPressed = 0;
}

void CFrameCaptureHost::OnPictureNotSaved()
{
    // The storage popup: a full volume is what leaves a picture unwritten.
    CMainFrame::GetInstance()->ShowPopup(POPUP_LOW_STORAGE);
}

int CFrameCaptureHost::RecognizeNow() const
{
    return static_cast<int>(CMainFrame::GetInstance()->Options().singleMultiMode);
}

int CFrameCaptureHost::ShotCounter() const
{
    return CMainFrame::GetInstance()->ShotCount();
}

void CFrameCaptureHost::SetShotCounter(int count)
{
    CMainFrame::GetInstance()->SetShotCount(count);
}

void CFrameCaptureHost::SetSeriesComplete()
{
    CMainFrame::GetInstance()->m_bSeriesComplete = 1;
}

void CFrameCaptureHost::ClearCapturePending()
{
    CMainFrame::GetInstance()->m_bCapturePending = 0;
}

bool CFrameCaptureHost::IsPopupShown() const
{
    return CMainFrame::GetInstance()->IsPopupShown();
}

bool CFrameCaptureHost::AutoShotAllowed() const
{
    CMainFrame* frame = CMainFrame::GetInstance();
    const CPreviewCameraGUI* screen = CPreviewCameraGUI::PeekInstance();
    // Only the camera screen takes the picture: not under the settings menu
    // or a message laid over it, and not before the user has read the mode
    // notice that says it will.
    const CSettings* settings = CSettings::GetInstance();
    return frame->m_nAutoShot1 == 1 && frame->m_nAutoShot2 == 1 && !frame->IsPopupShown() &&
           frame->m_bBusy == 0 && screen && screen->m_bAutoShot.load() == 0 && screen->m_bModeNotice.load() == 0 &&
           settings->IsGUIStatus(GUI_STATUS_CAMERA) && !settings->IsGUIStatus(GUI_STATUS_POPUP);
}

int CFrameCaptureHost::GuideMode() const
{
    const CPreviewCameraGUI* screen = CPreviewCameraGUI::PeekInstance();
    return screen ? screen->m_bGuide.load() : 0;
}

void CFrameCaptureHost::SetAutoShotFound()
{
    if (CPreviewCameraGUI* screen = CPreviewCameraGUI::PeekInstance())
        screen->m_bAutoShot = 1;
}

CPreviewSurface* CFrameCaptureHost::PreviewSurface() { return CDisplay::GetInstance(); }

void CFrameCaptureHost::ShowMessage(DWORD message, UINT milliseconds)
{
    CMessagePopupGUI::GetInstance()->ShowMessage(message, milliseconds);
}
