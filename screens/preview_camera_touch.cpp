// The camera preview's pen: the bar buttons and the main frame's popup.
#include "camera_control.h"
#include "debug_print.h"
#include "gui_screens.h"
#include "haptic_control.h"
#include "popup_pen.h"
#include "preview_camera_shared.h"

namespace {

// State handed to the camera's SetState when series button 3 opens the single review.
constexpr DWORD kCameraRecognising = 16;

// Indexed by button - 1 in ButtonUp, so the order follows HitButton's numbering from the top down.
constexpr DWORD kSingleCommands[kSingleButtons] = {CMD_PREVIEW_EXIT, CMD_SWITCH_CARD_DOCUMENT, CMD_SWITCH_SINGLE_MULTI,
                                                    CMD_TO_THUMBNAILS, CMD_TO_SETTINGS};

using popup_pen::Inside;
using popup_pen::TouchPoint;

}  // namespace

using namespace preview_camera;

int CPreviewCameraGUI::HitButton(POINT p, bool tracking) const
{
    // Returns a button number from 1 or 0 for none. Single mode has kSingleButtons rows, each
    // kSingleHeight tall, stacked from y 0 between kBarX and kBarX + kBarWidth.
    if (SingleMode()) {
        for (int i = 0; i < kSingleButtons; ++i)
            if (Inside(RECT{kBarX, i * kSingleHeight, kBarX + kBarWidth, (i + 1) * kSingleHeight}, p))
                return i + 1;
        return 0;
    }
    // Series rows are kMultiHeight tall and reach x 400. Their left edge is kBarX for a press and
    // 360 while a press is tracked (move and up).
    const int left = tracking ? 360 : kBarX;
    for (int i = 0; i < kMultiButtons; ++i)
        if (Inside(RECT{left, i * kMultiHeight, 400, (i + 1) * kMultiHeight}, p))
            return i + 1;
    return 0;
}

int CPreviewCameraGUI::OnLButtonDown(POINT point, WPARAM)
{
    CScreenHost& host = Host();
    DebugPrint(L"PREVIEW LBUTTON DOWN[%d]\n", host.PopupShown() ? 1 : 0);
    // While a capture is pending, touches are ignored so the bar cannot start a second command.
    if (m_bCapturePending)
        return 0;
    const POINT p = TouchPoint(point);
    for (int b = 0; b < kPopupButtons; ++b)
        host.SetPopupButtonPressed(b, false);
    CHapticControl* haptic = CHapticControl::GetInstance();
    // With a popup up or queued, only popup buttons take the press, and the bar is never reached.
    if (PopupShown() || host.TopPopup() != 0) {
        if (const int pressed = popup_pen::ButtonAt(host.Popup().buttonStyle, p); pressed >= 0) {
            host.SetPopupButtonPressed(pressed, true);
            haptic->PlayEffectA();
            RedrawLater();
        }
        return 0;
    }
    const int button = HitButton(p, false);
    if (button == 0)
        return 0;
    if (SingleMode()) {
        m_nSingleState[button - 1] = BAR_PRESSED;
        m_nSinglePressed = button;
    } else {
        // Series button 2 is refused when storage is full; buttons 3 and 4 are refused when slot 0
        // holds no picture.
        if (button == 2) {
            if (host.StorageFull())
                return 0;
            haptic->PlayEffectA();
        }
        if ((button == 3 || button == 4) && !SetHoldsAPicture())
            return 0;
        m_nMultiState[button - 1] = BAR_PRESSED;
        m_nMultiPressed = button;
    }
    RedrawNow();
    haptic->PlayEffectA();
    return 0;
}

int CPreviewCameraGUI::OnMouseMove(POINT point, WPARAM)
{
    DebugPrint(L"PREVIEW LBUTTON MOVE [%d]\n", Host().PopupShown() ? 1 : 0);
    const POINT p = TouchPoint(point);
    const bool single = SingleMode();
    const int pressed = single ? m_nSinglePressed : m_nMultiPressed;
    if (pressed == 0)
        return 0;
    // Only the pressed button's look changes, to pressed or to left as the finger goes in or out,
    // and a redraw happens only when the look actually changes.
    int& state = single ? m_nSingleState[pressed - 1] : m_nMultiState[pressed - 1];
    const int now = HitButton(p, !single) == pressed ? BAR_PRESSED : BAR_LEFT;
    if (now != state) {
        state = now;
        RedrawNow();
    }
    return 0;
}

void CPreviewCameraGUI::PopupButtonUp(POINT p)
{
    CScreenHost& host = Host();
    const PopupFace face = host.Popup();
    // Only the first pressed button counts, whatever the popup's style.
    for (const popup_pen::Button& b : popup_pen::AllButtons()) {
        // Each pressed flag found is cleared, and the button acts only when the finger is lifted
        // inside its area.
        if (!face.pressed[b.id])
            continue;
        host.SetPopupButtonPressed(b.id, false);
        if (Inside(b.area, p)) {
            DebugPrint(L"POPUP %ls UP\n", b.name);
            host.ActOnPopupButton(b.id);
        } else {
            DebugPrint(L"POPUP %ls UP XXX\n", b.name);
        }
        break;
    }
    DebugPrint(L"POPUP BTN PROCESS END\n");
    CHapticControl::GetInstance()->PlayEffectB();
    RedrawLater();
}

void CPreviewCameraGUI::ButtonUp(POINT p)
{
    const bool single = SingleMode();
    const int pressed = single ? m_nSinglePressed : m_nMultiPressed;
    if (pressed == 0)
        return;
    int& state = single ? m_nSingleState[pressed - 1] : m_nMultiState[pressed - 1];
    (single ? m_nSinglePressed : m_nMultiPressed) = 0;
    const bool inside = HitButton(p, !single) == pressed;
    // A finger lifted elsewhere leaves the button as it was before the press.
    state = BAR_NORMAL;
    if (!inside) {
        RedrawNow();
        return;
    }
    CHapticControl::GetInstance()->PlayEffectB();
    if (single) {
        OnCommand(kSingleCommands[pressed - 1], 0);
        return;
    }
    switch (pressed) {
    case 1: OnCommand(CMD_PREVIEW_EXIT, 0); return;
    case 2:
        // Storage is checked again on lift, since it can fill between the press and the lift.
        if (!Host().StorageFull())
            OnCommand(CMD_SWITCH_SINGLE_MULTI, 0);
        return;
    case 3:
        // Opens the single review to read the set, marking the camera state and the exit first.
        CCameraControl::GetInstance()->SetState(kCameraRecognising);
        Host().AskSetRead(true);
        Common()->m_bExit = 1;
        CReviewSingleGUI::GetInstance()->OnOpen();
        return;
    case 4: OnCommand(CMD_DELETE_LAST_PICTURE, 0); return;
    default: return;
    }
}

int CPreviewCameraGUI::OnLButtonUp(POINT point, WPARAM)
{
    DebugPrint(L"PREVIEW LBUTTON UP[%d]\n", Host().PopupShown() ? 1 : 0);
    DebugPrint(L"CPreviewCameraGUI::OnLButtonUp start\n");
    const POINT p = TouchPoint(point);
    // While a popup is shown, the lift goes to the popup and the bar's press is left as it is.
    if (PopupShown()) {
        PopupButtonUp(p);
        return 0;
    }
    ButtonUp(p);
    return 0;
}
