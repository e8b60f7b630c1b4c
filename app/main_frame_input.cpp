// Keys and the pen: the main frame's gates and remaps before a screen gets them.
#include "main_frame.h"

#include "camera_control.h"
#include "common_control.h"
#include "debug_print.h"
#include "gui_screens.h"
#include "system.h"

#include "main_frame_parts.h"

using namespace mainframe;

namespace {

// At orientation 0 the arrows turn by a quarter with the layout: left
// becomes down, up left, right up, down right.
UINT TurnArrow(UINT vk)
{
    // Example with VK_LEFT 37 to VK_DOWN 40: left 37 gives (3 % 4) + 37 = 40, up 38 gives 0 + 37 =
    // 37, right 39 gives 38 and down 40 gives 39. Any other key is returned unchanged.
    if (vk < VK_LEFT || vk > VK_DOWN)
        return vk;
    return ((vk - 34) % 4) + 37;
}

}  // namespace

LRESULT CMainFrame::OnKeyDown(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    UINT vk = static_cast<UINT>(wParam);
    DebugPrint(L"[TRAVEK] CMainFrame::OnKeyDown[%d]\n", static_cast<int>(vk));
    // The input discard and the auto-off reload run before the gate, so even a blocked key
    // restarts the auto-off time.
    DiscardInput();
    ReloadAutoOff();
    if (!m_bInputEnabled) {
        DebugPrint(L"[TRAVEK] CMainFrame::OnKeyDown BLOCKED<--[%d]\n", static_cast<int>(vk));
        return 0;
    }
    if (CSystem::GetInstance()->Orientation() == DMDO_0)
        vk = TurnArrow(vk);
    DebugPrint(L"CMainFrame::OnKeyDown [0x%X]\r\n", vk);
    CSettings* settings = CSettings::GetInstance();
    // The current auto-off mode is applied again, restarting its count.
    settings->SetAutoOffMode(settings->GetAutoOffMode());
    // Key-down is dropped while the camera is busy, an input flush runs or recognition runs.
    // Key-up checks only the camera here, so F4 and F3 still reach the call popup during
    // recognition.
    if (CameraBusy() || InputFlushRunning() || m_bRecognizing)
        return 0;
    if (CBaseGUI* screen = ActiveScreen())
        screen->OnKeyDown(m_hWnd, vk, lParam);
    return 0;
}

LRESULT CMainFrame::OnKeyUp(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    UINT vk = static_cast<UINT>(wParam);
    DebugPrint(L"[TRAVEK] CMainFrame::OnKeyDown[%d]\n", static_cast<int>(vk));
    ReloadAutoOff();
    if (!m_bInputEnabled) {
        DebugPrint(L"[TRAVEK] CMainFrame::OnKeyUp BLOCKED<--[%d]\n", static_cast<int>(vk));
        return 0;
    }
    if (CSystem::GetInstance()->Orientation() == DMDO_0)
        vk = TurnArrow(vk);
    DebugPrint(L"WM_KEYUP ==> [0x%X]\r\n", vk);
    CSettings* settings = CSettings::GetInstance();
    settings->SetAutoOffMode(settings->GetAutoOffMode());
    if (CameraBusy())
        return 0;
    const int view = m_nView;
    // F4 and F3 are routed to the call popup only while it is the popup in front.
    const bool callPopup = m_bPopupShown && m_nPopupType == POPUP_CALL;
    if (vk == VK_F4) {
        DebugPrint(L"[TRAVEK] (END STATE) CMainFrame::GetInstance()->getTopPopup()[%d] \n", GetTopPopup());
        // With the call popup up, F4 answers it as the right button only in the two camera views;
        // in any other view the key is swallowed.
        if (callPopup) {
            if (view == VIEW_PREVIEW || view == VIEW_SINGLE_PICTURE) {
                ProcessPopupRBtn();
                HideDialogBoxEx(POPUP_CALL);
            }
            return 0;
        }
        DebugPrint(L"[TRAVEK] end key brocasted\n");
        // Without the call popup, F4 leaves the preview through its exit command; the
        // single-picture view and every other view end the program.
        if (view == VIEW_PREVIEW) {
            ProcessPopupRBtn();
            HideDialogBoxEx(POPUP_CALL);
            CPreviewCameraGUI::GetInstance()->OnCommand(CMD_PREVIEW_EXIT, 0);
        } else if (view == VIEW_SINGLE_PICTURE) {
            ProcessPopupRBtn();
            HideDialogBoxEx(POPUP_CALL);
            EndApplication(kSource, __LINE__);
        } else {
            EndApplication(kSource, __LINE__);
        }
        return 0;
    }
    if (vk == VK_F3 && callPopup) {
        if (view == VIEW_PREVIEW || view == VIEW_SINGLE_PICTURE)
            ProcessPopupLBtn();
        return 0;
    }
    // All other keys go to the active screen unless recognition runs.
    if (!m_bRecognizing) {
        if (CBaseGUI* screen = ActiveScreen())
            screen->OnKeyUp(m_hWnd, vk, lParam);
    }
    return 0;
}

enum class CMainFrame::PenKind : int { Down, Up, Move };

LRESULT CMainFrame::RoutePen(PenKind kind, WPARAM wParam, LPARAM lParam)
{
    // Indexed by the PenKind order Down, Up, Move.
    static const WCHAR* const names[] = {L"DOWN", L"UP", L"MOVE"};
    const WCHAR* name = names[static_cast<int>(kind)];
    DebugPrint(L"[TRAVEK] MAIN FRAME LBUTTON %ls [%d]\n", name, m_bPopupShown.load());
    // The auto-off count restarts through the application object when there is one, otherwise
    // through the settings alone.
    int mode = CSettings::GetInstance()->GetAutoOffMode();
    if (m_pApp)
        m_pApp->ResetAutoOff(mode);
    else
        CSettings::GetInstance()->SetAutoOffMode(mode);
    if (!m_bInputEnabled) {
        DebugPrint(L"[TRAVEK] MAINFRM LBUTTON %ls BLOCKED<--\n", name);
        return 0;
    }
    if (m_bRecognizing)
        return 0;
    // The SHORT cast keeps a negative coordinate negative: a LOWORD of 0xFFFF becomes -1.
    POINT point{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    CSystem* system = CSystem::GetInstance();
    // On a 240-pixel panel, a touch at (10, 20) becomes (20, 229).
    if (system->Orientation() == DMDO_0) {
        // The layout lies turned on the 240-pixel-wide panel.
        point = POINT{point.y, plat::kPanelWidth - 1 - point.x};
    }
    // A touch is dropped while the camera is busy or an input flush has not stopped.
    if ((CCameraControl::GetInstance()->GetState() & CAMERA_BUSY_BITS) || !system->IsInputFlushStopped())
        return 0;
    CSettings* settings = CSettings::GetInstance();
    settings->SetAutoOffMode(settings->GetAutoOffMode());
    CBaseGUI* screen = GetActiveGUI();
    if (!screen)
        return 0;
    switch (kind) {
    case PenKind::Down: screen->OnLButtonDown(point, wParam); break;
    case PenKind::Up: screen->OnLButtonUp(point, wParam); break;
    case PenKind::Move: screen->OnMouseMove(point, wParam); break;
    }
    return 0;
}

LRESULT CMainFrame::OnLButtonDown(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    return RoutePen(PenKind::Down, wParam, lParam);
}

LRESULT CMainFrame::OnLButtonUp(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    return RoutePen(PenKind::Up, wParam, lParam);
}

LRESULT CMainFrame::OnMouseMove(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    return RoutePen(PenKind::Move, wParam, lParam);
}
