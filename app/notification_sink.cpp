/*
 * Forwards the notification interface's calls to the main frame, the application object and a few
 * singletons. Calls bound to the frame first ask Frame() for it; once it returns null, void calls
 * do nothing and queries answer false or 0. Queries read the frame's state directly, redraws go
 * through CDrawEvent with this source's name and line, and end-of-program requests either set
 * flags on CCommonControl and CCameraApp or post a message to the frame window. One static
 * instance serves every caller.
 */
#include "notification_sink.h"

#include <cwchar>

#include "app_messages.h"
#include "camera_app.h"
#include "common_control.h"
#include "gui_screens.h"
#include "main_frame.h"

namespace {

// Passed with __LINE__ to CDrawEvent::PostMessage, so each redraw request carries the place that
// made it.
constexpr const WCHAR* kSource = L".\\Notification.cpp";

// The frame only while it lives; a notice during its end changes nothing.
CMainFrame* Frame() { return CMainFrame::PeekInstance(); }

}  // namespace

CFrameNotificationSink* CFrameNotificationSink::GetInstance()
{
    // Built on the first call, with C++11's thread-safe static initialisation, and kept until the
    // program exits.
    static CFrameNotificationSink sink;
    return &sink;
}

void CFrameNotificationSink::ShowPopup(int type)
{
    if (CMainFrame* frame = Frame())
        frame->ShowPopup(type);
}

void CFrameNotificationSink::HideDialogBoxEx(int type)
{
    if (CMainFrame* frame = Frame())
        frame->HideDialogBoxEx(type);
}

void CFrameNotificationSink::RemovePopup(int type)
{
    if (CMainFrame* frame = Frame())
        frame->RemovePopup(type);
}

void CFrameNotificationSink::ReshowPopup()
{
    if (CMainFrame* frame = Frame())
        frame->ReshowPopup();
}

bool CFrameNotificationSink::IsPopupShown() const
{
    CMainFrame* frame = Frame();
    return frame && frame->IsPopupShown();
}

int CFrameNotificationSink::GetTopPopup() const
{
    CMainFrame* frame = Frame();
    // 0 when the frame is gone.
    return frame ? frame->GetTopPopup() : 0;
}

void CFrameNotificationSink::SetCallerText(bool, LPCWSTR)
{
    // The call popup loads the caller's name and number afresh on the GUI
    // thread; its texts are never written from here.
    if (CMainFrame* frame = Frame())
        frame->ReshowPopup();
}

void CFrameNotificationSink::GetCallerText(bool number, LPWSTR text, int length) const
{
    text[0] = 0;
    CMainFrame* frame = Frame();
    if (!frame || length <= 0)
        return;
    // The popup's face is taken by value; the copy below reads from it.
    const PopupFace popup = frame->Popup();
    // wcsncpy writes no terminator when the source fills the limit, hence the next line. With
    // length 8 and a text1 of "Julia Hartmann", "Julia H" is copied and text[7] ends it.
    std::wcsncpy(text, number ? popup.text2 : popup.text1, static_cast<size_t>(length - 1));
    text[length - 1] = 0;
}

void CFrameNotificationSink::RequestRedraw() { CDrawEvent::PostMessage(kSource, __LINE__); }

int CFrameNotificationSink::GetView() const
{
    CMainFrame* frame = Frame();
    return frame ? frame->View() : 0;
}

bool CFrameNotificationSink::IsSendingResult() const
{
    CMainFrame* frame = Frame();
    return frame && frame->IsSendingResult();
}

bool CFrameNotificationSink::IsRecognitionRunning() const
{
    CMainFrame* frame = Frame();
    return frame && frame->IsRecognitionRunning();
}

void CFrameNotificationSink::CancelRecognition() { CSinglePicBaseGUI::GetInstance()->CancelRecognition(); }

void CFrameNotificationSink::SetVideoCall()
{
    if (CMainFrame* frame = Frame())
        frame->NoteVideoCall();
}

void CFrameNotificationSink::StopDrawing()
{
    // The exit flag is set even when the frame is already gone, and before the frame stops
    // drawing.
    CCommonControl::GetInstance()->m_bExit = 1;
    if (CMainFrame* frame = Frame())
        frame->StopDrawing();
}

void CFrameNotificationSink::SetSleepFlag() { CCameraApp::GetInstance()->m_bPowerOffAtExit = 1; }

void CFrameNotificationSink::PostOtherAppActive()
{
    // PostMessageW only queues the message, so the notification thread never waits on the GUI
    // thread here.
    if (CMainFrame* frame = Frame())
        ::PostMessageW(frame->m_hWnd, WM_OTHER_APP_ACTIVE, 0, 0);
}

void CFrameNotificationSink::EndApplication()
{
    CMainFrame* frame = Frame();
    // The application object may be absent, so it is checked before FillBlackClose2 is called.
    if (frame && frame->GetApplication())
        frame->GetApplication()->FillBlackClose2();
}
