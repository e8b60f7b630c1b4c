#include "frame_screen_host.h"

#include <cwchar>

#include "main_frame.h"

namespace {

CMainFrame* Frame() { return CMainFrame::GetInstance(); }

int CMainFrame::*PressedWord(int button)
{
    switch (button) {
    case POPUP_BUTTON_LEFT: return &CMainFrame::m_bPopupLeftPressed;
    case POPUP_BUTTON_RIGHT: return &CMainFrame::m_bPopupRightPressed;
    default: return &CMainFrame::m_bPopupCenterPressed;
    }
}

}  // namespace

CFrameScreenHost& FrameScreenHost()
{
    static CFrameScreenHost host;
    return host;
}

OcrOptions CFrameScreenHost::Options() const { return Frame()->m_options; }

DWORD CFrameScreenHost::SwitchCardDocument()
{
    DWORD& mode = Frame()->m_options.bcrOcrMode;
    mode = mode == 1 ? 0 : 1;
    return mode;
}

DWORD CFrameScreenHost::SwitchSingleSeries()
{
    DWORD& mode = Frame()->m_options.singleMultiMode;
    mode = mode == 1 ? 0 : 1;
    return mode;
}

void CFrameScreenHost::EnterView(int view) { Frame()->m_nView = view; }
void CFrameScreenHost::EnableInput() { Frame()->m_bInputEnabled = 1; }
void CFrameScreenHost::SetSurfaceDrawBlocked(int value) { Frame()->SetSurfaceDrawBlocked(value); }
bool CFrameScreenHost::IsClosing() const { return Frame()->m_bClosing.load() != 0; }

void CFrameScreenHost::CloseProgram()
{
    if (CFrameApplication* app = Frame()->GetApplication())
        app->FillBlackClose();
}

void CFrameScreenHost::NoteShotStart(DWORD tick)
{
    if (CFrameApplication* app = Frame()->GetApplication())
        app->m_dwShutterKeyTick = tick;
}

int CFrameScreenHost::ShotCount() const { return Frame()->m_nShotCount; }
void CFrameScreenHost::SetShotCount(int count) { Frame()->m_nShotCount = count; }
int CFrameScreenHost::CurrentSlot() const { return Frame()->m_nCurrentSlot; }

void CFrameScreenHost::AdvanceShot()
{
    CMainFrame* frame = Frame();
    ++frame->m_nShotCount;
    if (frame->m_nShotCount < kResultSlots)
        frame->m_nCurrentSlot = frame->m_nShotCount;
}

void CFrameScreenHost::RewindShots(int slot)
{
    CMainFrame* frame = Frame();
    frame->m_nCurrentSlot = slot;
    frame->m_nShotCount = slot;
}

bool CFrameScreenHost::SeriesComplete() const { return Frame()->m_bSeriesComplete.load() != 0; }
void CFrameScreenHost::SetSeriesComplete(bool complete) { Frame()->m_bSeriesComplete = complete ? 1 : 0; }
bool CFrameScreenHost::SetReadAsked() const { return Frame()->m_bPreRecognition != 0; }
void CFrameScreenHost::AskSetRead(bool asked) { Frame()->m_bPreRecognition = asked ? 1 : 0; }
bool CFrameScreenHost::StorageFull() const { return Frame()->m_bStorageFull != 0; }
int CFrameScreenHost::FocusIndicator() const { return Frame()->m_nFocusIndicator; }
void CFrameScreenHost::SetFocusIndicator(int value) { Frame()->m_nFocusIndicator = value; }

bool CFrameScreenHost::CaptureUnderWay() const { return Frame()->m_bCapturePending != 0; }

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

void CFrameScreenHost::SetRecognitionRunning(bool running) { Frame()->m_bRecognitionRunning = running ? 1 : 0; }
void CFrameScreenHost::SetCancelRequested(bool requested) { Frame()->m_bCancelRequested = requested ? 1 : 0; }
void CFrameScreenHost::SetResultCount(int count) { Frame()->m_nResultCount = count; }
void CFrameScreenHost::NoteLayerDrawn() { Frame()->m_bLayerDrawn = 1; }

bool CFrameScreenHost::LayerDrawn() const
{
    // The engine's progress may come while the frame is going: it is not made again.
    const CMainFrame* frame = CMainFrame::PeekInstance();
    return frame && frame->m_bLayerDrawn.load() != 0;
}

void CFrameScreenHost::PostRunEnding(DWORD command, LPARAM target)
{
    ::PostMessageW(g_hMainWnd, WM_TARGET_COMMAND, command, target);
}

void CFrameScreenHost::PostResultView() { ::PostMessageW(g_hMainWnd, WM_RECOGNITION_RESULT, 0, 0); }

bool CFrameScreenHost::PopupShown() const { return Frame()->m_bPopupShown.load() != 0; }
int CFrameScreenHost::TopPopup() const { return Frame()->m_nPopupType.load(); }
void CFrameScreenHost::ShowPopup(int type) { Frame()->ShowPopup(type); }

PopupFace CFrameScreenHost::Popup() const
{
    const CMainFrame* frame = Frame();
    PopupFace face;
    face.type = frame->m_nPopupType.load();
    face.buttonStyle = frame->m_nPopupButtonStyle;
    face.multiLine = frame->m_nPopupMultiLine;
    face.title = frame->m_szPopupTitle;
    face.text1 = frame->m_szPopupText1;
    face.text2 = frame->m_szPopupText2;
    for (int b = 0; b < kPopupButtons; ++b) {
        face.buttons[b] = frame->m_szPopupButton[b];
        face.pressed[b] = frame->*PressedWord(b) != 0;
    }
    return face;
}

void CFrameScreenHost::ShortenPopupText(LPCWSTR text)
{
    WCHAR* first = Frame()->m_szPopupText1;
    std::wcsncpy(first, text, kPopupTextLength - 1);
    first[kPopupTextLength - 1] = 0;
}

void CFrameScreenHost::SetPopupButtonPressed(int button, bool pressed)
{
    Frame()->*PressedWord(button) = pressed ? 1 : 0;
}

void CFrameScreenHost::ActOnPopupButton(int button)
{
    CMainFrame* frame = Frame();
    switch (button) {
    case POPUP_BUTTON_LEFT: frame->ProcessPopupLBtn(); return;
    case POPUP_BUTTON_RIGHT: frame->ProcessPopupRBtn(); return;
    default: frame->ProcessPopupOkBtn(); return;
    }
}

CResultStore& CFrameScreenHost::Results() { return Frame()->Results(); }
