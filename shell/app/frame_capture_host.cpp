/*
 * Relays capture events and queries between the capture code and shared program state. Each method
 * reads or writes one field on the main frame singleton or on its application object, or asks the
 * settings singleton to change a screen status. FrameCaptureHost returns one function-local
 * static, so every caller goes through the same host. The series, pending, shutter and shot-count
 * flags live on the frame, so whatever else reads the frame sees each change made here at once.
 */
#include "frame_capture_host.h"

#include "gui_screens.h"
#include "main_frame.h"
#include "settings.h"

CFrameCaptureHost& FrameCaptureHost()
{
    // Built on the first call and shared by every later call.
    static CFrameCaptureHost host;
    return host;
}

void CFrameCaptureHost::ResetPreviewScreen()
{
    // The camera screen resumes the preview worker itself.
    CSettings::GetInstance()->ChangeGUIStatus(GUI_STATUS_CAMERA, GUI_STATUS_START);
}

void CFrameCaptureHost::EnterPreviewView()
{
    // Switching to preview clears both series flags, so the next capture starts with no series
    // complete and nothing pending.
    CMainFrame* frame = CMainFrame::GetInstance();
    frame->m_nView = VIEW_PREVIEW;
    frame->m_bSeriesComplete = 0;
    frame->m_bCapturePending = 0;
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
    // With no application object the shutter tick reads as 0.
    return app ? app->m_dwShutterKeyTick : 0;
}

void CFrameCaptureHost::NoteFocusStart(DWORD tick)
{
    // With no application object the focus tick is dropped.
    if (CFrameApplication* app = CMainFrame::GetInstance()->GetApplication())
        app->m_dwLastFocusTick = tick;
}

void CFrameCaptureHost::OnPictureSaved()
{
    CMainFrame::GetInstance()->m_bShutterPressed = 0;
}

int CFrameCaptureHost::RecognizeNow() const
{
    // The single/multi mode option is returned as an int, without mapping its value.
    return static_cast<int>(CMainFrame::GetInstance()->m_options.singleMultiMode);
}

int CFrameCaptureHost::ShotCounter() const
{
    return CMainFrame::GetInstance()->m_nShotCount;
}

void CFrameCaptureHost::SetShotCounter(int count)
{
    CMainFrame::GetInstance()->m_nShotCount = count;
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
    return CMainFrame::GetInstance()->m_bPopupShown.load() != 0;
}

bool CFrameCaptureHost::AutoShotAllowed() const
{
    CMainFrame* frame = CMainFrame::GetInstance();
    // Both auto-shot fields must be exactly 1; any other value, such as 2, blocks the auto shot,
    // as do a shown popup or a nonzero busy flag.
    return frame->m_nAutoShot1 == 1 && frame->m_nAutoShot2 == 1 && !frame->m_bPopupShown.load() &&
           frame->m_bBusy == 0;
}
