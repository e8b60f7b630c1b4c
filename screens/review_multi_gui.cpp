/*
 * Shows the last shot of a multi-shot series with a caption of counts and name, and goes back to
 * the camera on Enter or a shutter key. LoadResource remakes the last shot's thumbnail. DrawLayer0
 * stretches its frame over the middle of the screen and DrawLayer1 writes the caption on top.
 * Opening and closing switch the GUI status between this review and the camera.
 */
#include <cwchar>
#include <string>

#include "camera_control.h"
#include "ce_container.h"
#include "common_control.h"
#include "draw_context.h"
#include "gui_screens.h"
#include "screen_host.h"
#include "review_gui.h"
#include "settings.h"
#include "shot_control.h"

namespace {

// kClear is the whole 400 x 240 surface; kShot the 320-wide middle between the side columns.
constexpr RECT kClear = {0, 0, 400, 240};
constexpr RECT kShot = {40, 0, 360, 240};
constexpr POINT kCaptionAt = {50, 9};

}  // namespace

CReviewMultiCapturedGUI::CReviewMultiCapturedGUI() { CBaseGUI::LoadResource(); }
CReviewMultiCapturedGUI::~CReviewMultiCapturedGUI() = default;

// The shot's thumbnail was turned for the display it was taken on: a turn
// makes it again.
int CReviewMultiCapturedGUI::LoadResource()
{
    CBaseGUI::LoadResource();
    CShotControl* shots = CShotControl::GetInstance();
    // Only the last shot is remade, the one this screen draws.
    if (CShot* last = shots->GetShotCount() > 0 ? shots->GetLastShot() : nullptr)
        last->RemakeThumbnail();
    return 0;
}

int CReviewMultiCapturedGUI::OnOpen()
{
    CSettings::GetInstance()->ChangeGUIStatus(GUI_STATUS_REVIEW_MULTI, GUI_STATUS_CAMERA);
    // Dropped while the frame closes or drawing is blocked.
    CDrawEvent::SendMessage(L"ReviewMultiCapturedGUI", __LINE__);
    return 0;
}

int CReviewMultiCapturedGUI::OnCommand(DWORD command, DWORD)
{
    // The show command runs OnOpen again; other commands are ignored.
    return command == CMD_REVIEW_MULTI_SHOW ? OnOpen() : 0;
}

int CReviewMultiCapturedGUI::OnClose()
{
    CSettings::GetInstance()->ChangeGUIStatus(GUI_STATUS_CAMERA, GUI_STATUS_REVIEW_MULTI);
    return 0;
}

std::wstring CReviewMultiCapturedGUI::Caption()
{
    CShotControl* shots = CShotControl::GetInstance();
    CShot* last = shots->GetShotCount() > 0 ? shots->GetLastShot() : nullptr;
    if (!last)
        return {};
    WCHAR text[MAX_PATH + 32];
    // Reads as the shot count, the current index and the name, as "(3/2) " before the name; the
    // buffer has room for a MAX_PATH name and the prefix.
    std::swprintf(text, std::size(text), L"(%d/%d) %ls", shots->GetShotCount(), shots->GetCurrentIndex(),
                  last->Name());
    return text;
}

int CReviewMultiCapturedGUI::DrawLayer0(CDrawContext* dc)
{
    CShotControl* shots = CShotControl::GetInstance();
    CShot* last = shots->GetShotCount() > 0 ? shots->GetLastShot() : nullptr;
    // With no shots nothing is drawn, not even the black fill.
    if (!last)
        return 1;
    dc->FillRect(&kClear, RGB(0, 0, 0));
    if (CRotBitmap* frame = last->GetFrame()) {
        const SIZE size = frame->GetSize();
        RotStretchBlt(dc->m_hDC, dc->m_nSurfaceWidth, dc->m_nSurfaceHeight, kShot.left, kShot.top,
                      kShot.right - kShot.left, kShot.bottom - kShot.top, frame, 0, 0, size.cx, size.cy, SRCCOPY);
    }
    return 1;
}

int CReviewMultiCapturedGUI::DrawLayer1(CDrawContext* dc)
{
    const std::wstring caption = Caption();
    if (caption.empty())
        return 1;
    HDC hdc = dc->m_hDC;
    // Colour, mode and font are saved here and put back in reverse order after the text.
    const COLORREF colour = SetTextColor(hdc, RGB(255, 255, 255));
    const int mode = SetBkMode(hdc, TRANSPARENT);
    const HGDIOBJ font = SelectObject(hdc, m_hFonts[kFont17]);
    // The caption box runs from 50, 9 to the surface's bottom right corner.
    const RECT at{kCaptionAt.x, kCaptionAt.y, kClear.right, kClear.bottom};
    RotDrawText(hdc, dc->m_nSurfaceWidth, &at, caption.c_str(), -1, 0);
    SelectObject(hdc, font);
    SetBkMode(hdc, mode);
    SetTextColor(hdc, colour);
    return 1;
}

int CReviewMultiCapturedGUI::OnKeyUp(HWND, UINT virtualKey, LPARAM)
{
    CCommonControl* common = CCommonControl::GetInstance();
    switch (virtualKey) {
    case VK_F4:
        CCameraControl::GetInstance()->TriggerCapture();
        // The capture is triggered before m_bExit is set and the program closed.
        common->m_bExit = 1;
        ScreenHost().CloseProgram();
        return 0;
    case VK_RETURN:
    case VK_HALF_SHUTTER:
    case VK_FULL_SHUTTER:
        // An autofocus in progress is released before the camera screen gets the command.
        if (common->m_bFocusing)
            common->OnAutoFocusRelease();
        CPreviewCameraGUI::GetInstance()->OnCommand(CMD_REVIEW_TO_CAMERA, 0);
        return 0;
    default: return 0;
    }
}
