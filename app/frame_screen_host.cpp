/*
 * Adapts the main frame to the screens' host interface. Each method looks the frame up afresh
 * through Frame() and either forwards to one of its methods or reads and writes one of its flag
 * words, turning bools into 0 and 1. The host has no state of its own, and its single instance is
 * a function-local static made on the first call of FrameScreenHost(). Closing and shot timing go
 * on to the frame's application and do nothing when none is set. Run endings and the result view
 * are posted to the main window, so the frame acts on them later on its own thread.
 */
#include "frame_screen_host.h"

#include "main_frame.h"

namespace {

// Not cached, so each call sees whatever frame GetInstance gives at that moment.
CMainFrame* Frame() { return CMainFrame::GetInstance(); }

}  // namespace

CFrameScreenHost& FrameScreenHost()
{
    static CFrameScreenHost host;
    return host;
}

OcrOptions CFrameScreenHost::Options() const { return Frame()->Options(); }
DWORD CFrameScreenHost::SwitchCardDocument() { return Frame()->SwitchCardDocument(); }
DWORD CFrameScreenHost::SwitchSingleSeries() { return Frame()->SwitchSingleSeries(); }

void CFrameScreenHost::EnterView(int view) { Frame()->EnterView(view); }
void CFrameScreenHost::EnableInput() { Frame()->EnableInput(); }
void CFrameScreenHost::SetSurfaceDrawBlocked(int value) { Frame()->SetSurfaceDrawBlocked(value); }
bool CFrameScreenHost::IsClosing() const { return Frame()->IsClosing(); }

void CFrameScreenHost::CloseProgram()
{
    // The program ends only through the application's FillBlackClose; with no application attached
    // the call does nothing.
    if (CFrameApplication* app = Frame()->GetApplication())
        app->FillBlackClose();
}

void CFrameScreenHost::NoteShotStart(DWORD tick)
{
    if (CFrameApplication* app = Frame()->GetApplication())
        app->NoteShutterDown(tick);
}

int CFrameScreenHost::ShotCount() const { return Frame()->ShotCount(); }
void CFrameScreenHost::SetShotCount(int count) { Frame()->SetShotCount(count); }
int CFrameScreenHost::CurrentSlot() const { return Frame()->CurrentSlot(); }
void CFrameScreenHost::AdvanceShot() { Frame()->AdvanceShot(); }
void CFrameScreenHost::RewindShots(int slot) { Frame()->RewindShots(slot); }

bool CFrameScreenHost::SeriesComplete() const { return Frame()->m_bSeriesComplete.load() != 0; }
// Only 0 and 1 are ever stored here. The reader uses load() because the flag is atomic and the
// capture host also sets it.
void CFrameScreenHost::SetSeriesComplete(bool complete) { Frame()->m_bSeriesComplete = complete ? 1 : 0; }
bool CFrameScreenHost::SetReadAsked() const { return Frame()->m_bPreRecognition != 0; }
void CFrameScreenHost::AskSetRead(bool asked) { Frame()->m_bPreRecognition = asked ? 1 : 0; }
bool CFrameScreenHost::StorageFull() const { return Frame()->m_bStorageFull != 0; }
int CFrameScreenHost::FocusIndicator() const { return Frame()->m_nFocusIndicator; }
void CFrameScreenHost::SetFocusIndicator(int value) { Frame()->m_nFocusIndicator = value; }

bool CFrameScreenHost::CaptureUnderWay() const { return Frame()->m_bCapturePending != 0; }

// BeginCapture and EndCapture always set m_nAutoShot1 to the opposite of m_bCapturePending.
// AutoShotReady needs m_nAutoShot1 == 1, so it is false for the whole capture. For example,
// ArmAutoShot(true) and then BeginCapture leave the words at 0 and 1, which is not ready.
// EndCapture sets them back to 1 and 1, which is ready.
void CFrameScreenHost::BeginCapture()
{
    CMainFrame* frame = Frame();
    frame->m_bCapturePending = 1;
    frame->m_nAutoShot1 = 0;
}

void CFrameScreenHost::EndCapture()
{
    CMainFrame* frame = Frame();
    frame->m_bCapturePending = 0;
    frame->m_nAutoShot1 = 1;
}

void CFrameScreenHost::SetShutterPressed(bool pressed) { Frame()->m_bShutterPressed = pressed ? 1 : 0; }
void CFrameScreenHost::ArmAutoShot(bool armed) { Frame()->m_nAutoShot2 = armed ? 1 : 0; }

bool CFrameScreenHost::AutoShotReady() const
{
    const CMainFrame* frame = Frame();
    return frame->m_nAutoShot1.load() == 1 && frame->m_nAutoShot2.load() == 1;
}

void CFrameScreenHost::SetRecognitionRunning(bool running) { Frame()->SetRecognitionRunning(running); }
void CFrameScreenHost::SetCancelRequested(bool requested) { Frame()->m_bCancelRequested = requested ? 1 : 0; }
void CFrameScreenHost::SetResultCount(int count) { Frame()->SetResultCount(count); }
void CFrameScreenHost::NoteLayerDrawn() { Frame()->m_bLayerDrawn = 1; }

bool CFrameScreenHost::LayerDrawn() const
{
    // The engine's progress may come while the frame is going: it is not made again.
    const CMainFrame* frame = CMainFrame::PeekInstance();
    return frame && frame->m_bLayerDrawn.load() != 0;
}

// A nonzero target reaches the frame's OnTargetCommand as lParam, which calls that screen directly
// and skips any popup. A zero target goes to the popup or the active screen.
void CFrameScreenHost::PostRunEnding(DWORD command, LPARAM target)
{
    ::PostMessageW(g_hMainWnd, WM_TARGET_COMMAND, command, target);
}

// Returns at once, and the frame builds the result view when it handles the posted message.
void CFrameScreenHost::PostResultView() { ::PostMessageW(g_hMainWnd, WM_RECOGNITION_RESULT, 0, 0); }

bool CFrameScreenHost::PopupShown() const { return Frame()->IsPopupShown(); }
int CFrameScreenHost::TopPopup() const { return Frame()->GetTopPopup(); }
void CFrameScreenHost::ShowPopup(int type) { Frame()->ShowPopup(type); }
PopupFace CFrameScreenHost::Popup() const { return Frame()->Popup(); }
void CFrameScreenHost::ShortenPopupText(LPCWSTR text) { Frame()->ShortenPopupText(text); }

void CFrameScreenHost::SetPopupButtonPressed(int button, bool pressed)
{
    Frame()->SetPopupButtonPressed(button, pressed);
}

void CFrameScreenHost::ActOnPopupButton(int button)
{
    CMainFrame* frame = Frame();
    // Only the left and right values have their own handlers. Any other value, OK included, is
    // treated as the OK button.
    switch (button) {
    case POPUP_BUTTON_LEFT: frame->ProcessPopupLBtn(); return;
    case POPUP_BUTTON_RIGHT: frame->ProcessPopupRBtn(); return;
    default: frame->ProcessPopupOkBtn(); return;
    }
}

// The frame's store itself, by reference. The frame's own SetOcrPicture takes a CResultLock around
// it before writing.
CResultStore& CFrameScreenHost::Results() { return Frame()->Results(); }
