/*
 * Draws the camera preview's top layer and answers the keys and commands that the preview screens
 * share. The top layer is the stack's top container, then either the automatic shot's guide frame
 * with its edge markers or the overlay areas, then the series counter. Both edge drawings read the
 * edge rectangle held by the common control: the shutter code sets it to all ones just before a
 * shot, and start-up and refusals set it to zeros, so the markers show each edge as found or not.
 * Leaving commands can delete the set's pictures through DeleteSetPictures and then close through
 * ExitPreview. CMD_PREVIEW_STARTED enables input and, while the settings' draw-held flag is set,
 * runs FirstStart, which clears that flag.
 */
#include "preview_gui.h"

#include <cstdio>
#include <cwchar>
#include <iterator>

#include "camcorder_control.h"
#include "camera_control.h"
#include "ce_container.h"
#include "common_control.h"
#include "debug_print.h"
#include "draw_context.h"
#include "gps_control.h"
#include "gui_screens.h"
#include "gui_stack.h"
#include "screen_host.h"
#include "settings.h"
#include "system.h"

namespace {

// Marker colours: grey for an edge not found, green for one found.
constexpr COLORREF kMarkerOff = RGB(0xA5, 0xA5, 0xA5);
constexpr COLORREF kEdgeFound = RGB(0, 255, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The edge flags of the automatic shot's detection, in the order left, top, right, bottom.
void EdgeFlags(bool (&found)[4])
{
    // Each edge counts as found when its field is nonzero: {1,1,1,1} lights all four, {0,0,0,0}
    // none.
    const RECT edge = CCommonControl::GetInstance()->GetEdgeRect();
    found[0] = edge.left != 0;
    found[1] = edge.top != 0;
    found[2] = edge.right != 0;
    found[3] = edge.bottom != 0;
}

// A frame of 2-pixel lines centred on the rectangle's edges, drawn as bars so
// that both display codes cover the same layout pixels.
void Frame(CDrawContext* dc, const RECT& r)
{
    // Each bar spans from coordinate - 1 to coordinate + 1; for example, top 29 gives rows 28 to
    // 30.
    const RECT bars[4] = {{r.left - 1, r.top - 1, r.right + 1, r.top + 1},
                          {r.left - 1, r.bottom - 1, r.right + 1, r.bottom + 1},
                          {r.left - 1, r.top - 1, r.left + 1, r.bottom + 1},
                          {r.right - 1, r.top - 1, r.right + 1, r.bottom + 1}};
    for (const RECT& bar : bars)
        dc->FillRect(&bar, RGB(255, 255, 255));
}

bool DrawingHeld() { return (CSettings::GetInstance()->GetFlags() & SETTINGS_FLAG_DRAW_HELD) != 0; }

}  // namespace

CPreviewGUI::CPreviewGUI() = default;

CPreviewGUI::~CPreviewGUI()
{
    // Bitmaps are released from the last to the first.
    for (int i = static_cast<int>(std::size(m_spBitmaps)) - 1; i >= 0; --i)
        m_spBitmaps[i] = nullptr;
}

int CPreviewGUI::DrawLayer2(CDrawContext* dc)
{
    // While drawing is held, nothing is drawn; the hold is checked again after the top container
    // draws.
    if (DrawingHeld())
        return 1;
    if (CeContainer* top = m_pStack->Top())
        top->Draw(dc);
    if (DrawingHeld() || !DrawsShotGuides())
        return 1;
    const OcrOptions options = ScreenHost().Options();
    if (options.bcrOcrMode == 1) {
        CPreviewCameraGUI* camera = CPreviewCameraGUI::PeekInstance();
        // While the mode notice is up, the edge rectangle is cleared so the markers show grey.
        if (camera && camera->m_bModeNotice)
            CCommonControl::GetInstance()->SetEdgeRect(RECT{0, 0, 0, 0});
        if (options.enableAutoFocus)
            DrawGuideLines(dc);
        else
            DrawOverlayAreas(dc);
    }
    // The counter is drawn only when singleMultiMode is 0.
    if (options.singleMultiMode == 0)
        DrawInfoText(dc);
    return 1;
}

int CPreviewGUI::DrawInfoText(CDrawContext* dc)
{
    WCHAR text[16];
    // Slot 0 shows as "1/" followed by kSeriesSlots; the buffer holds 16 characters.
    std::swprintf(text, std::size(text), L"%d/%d", ScreenHost().CurrentSlot() + 1, kSeriesSlots);
    HFONT font = nullptr;
    // The font is selected into the DC, and the old font, alignment, mode and colour are restored
    // before the font is deleted.
    CreateRotatedFont(&font, 18, FW_BOLD, L"Tahoma");
    HDC hdc = dc->m_hDC;
    HGDIOBJ oldFont = SelectObject(hdc, font);
    const UINT oldAlign = SetTextAlign(hdc, TA_CENTER | TA_TOP);
    const int oldMode = SetBkMode(hdc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(hdc, kWhite);
    // Black text with a white outline, readable over any picture.
    for (int y = 6; y <= 8; ++y)
        for (int x = 44; x <= 46; ++x)
            dc->DrawText(x, y, text, -1);
    SetTextColor(hdc, kBlack);
    dc->DrawText(45, 7, text, -1);
    SetTextColor(hdc, oldColour);
    SetBkMode(hdc, oldMode);
    SetTextAlign(hdc, oldAlign);
    SelectObject(hdc, oldFont);
    DeleteObject(font);
    return 1;
}

int CPreviewGUI::DrawGuideLines(CDrawContext* dc)
{
    // An outer and an inner frame; the markers sit between the two.
    Frame(dc, RECT{19, 29, 329, 211});
    Frame(dc, RECT{34, 44, 314, 196});

    static constexpr RECT kMarkers[4][2] = {
        {{22, 33, 31, 80}, {22, 160, 31, 207}},     // left
        {{22, 33, 94, 42}, {254, 33, 326, 42}},     // top
        {{317, 33, 326, 80}, {317, 160, 326, 207}}, // right
        {{22, 198, 94, 207}, {254, 198, 326, 207}}, // bottom
    };
    bool found[4];
    EdgeFlags(found);
    // Two markers per edge, both green or both grey depending on that edge's flag.
    for (int edge = 0; edge < 4; ++edge)
        for (const RECT& marker : kMarkers[edge])
            dc->FillRect(&marker, found[edge] ? kEdgeFound : kMarkerOff);
    return 1;
}

int CPreviewGUI::DrawOverlayAreas(CDrawContext* dc)
{
    // A white frame 4 pixels wide, with 2-pixel edge strips inside it that are black or green.
    static constexpr RECT kFrame[4] = {
        {17, 27, 331, 31}, {17, 209, 331, 213}, {17, 27, 21, 213}, {327, 27, 331, 213}};
    for (const RECT& bar : kFrame)
        dc->FillRect(&bar, kWhite);
    static constexpr RECT kEdges[4] = {
        {18, 28, 20, 212},   // left
        {18, 28, 330, 30},   // top
        {328, 28, 330, 212}, // right
        {18, 210, 330, 212}, // bottom
    };
    bool found[4];
    EdgeFlags(found);
    for (int edge = 0; edge < 4; ++edge)
        dc->FillRect(&kEdges[edge], found[edge] ? kEdgeFound : kBlack);
    return 1;
}

int CPreviewGUI::OnKeyDown(HWND, UINT virtualKey, LPARAM keyData)
{
    // Every key goes to the stack, with keyData cast to int.
    m_pStack->ForwardKey(virtualKey, static_cast<int>(keyData));
    return 0;
}

int CPreviewGUI::OnKeyUp(HWND, UINT virtualKey, LPARAM)
{
    // Only F4 is acted on.
    if (virtualKey != VK_F4)
        return 0;
    // The exit control's command; with the controls taken away the command
    // goes to the main window all the same, so the end key always ends.
    m_pRoot->SetFocusById(CMD_PREVIEW_EXIT_KEY, FALSE);
    // A zero from Launch means no control took the command, so it is posted to the main window
    // instead.
    if (!m_pRoot->Launch(CMD_PREVIEW_EXIT_KEY, FALSE))
        PostMessageW(GetHwnd(), WM_MAIN_COMMAND, CMD_PREVIEW_EXIT_KEY, 0);
    return 0;
}

void CPreviewGUI::DeleteSetPictures()
{
    CScreenHost& host = ScreenHost();
    const int current = host.CurrentSlot();
    // Slots 0 up to the current slot are checked, capped at kResultSlots - 1. For example, current
    // 2 checks slots 0, 1 and 2; empty slots are skipped.
    const int last = current < kResultSlots ? current : kResultSlots - 1;
    {
        CResultAccess store(host);
        for (int slot = 0; slot <= last; ++slot) {
            if (!store[slot].HasPicture())
                continue;
            const std::wstring path = store.PicturePath(slot);
            DebugPrint(L"FilePath : %ls\n", path.c_str());
            DeleteFileW(path.c_str());
            DebugPrint(L"file delete!(%d)\n", slot);
            store.Free(slot);
        }
    }
    // The rewind to 0 makes the next shot start a new set.
    host.RewindShots(0);
}

void CPreviewGUI::ExitPreview()
{
    // Marks the exit and pops every container, then calls the active screen's OnClose; on the
    // camera preview, that closes the program.
    CCommonControl::GetInstance()->m_bExit = 1;
    m_pStack->PopAll(TRUE);
    DebugPrint(L"PREVIEW EXIT\n");
    if (CBaseGUI* active = GetActiveGUI())
        active->OnClose();
}

void CPreviewGUI::FirstStart()
{
    // When the window with this title exists, it gets an F4 key-up and this window is set topmost.
    if (HWND other = FindWindowW(nullptr, L"Vistrel")) {
        SendMessageW(other, WM_KEYUP, VK_F4, 0);
        SetWindowPos(GetHwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    } else {
        DebugPrint(L"[PreviewGUI] Vistrel window not found\n");
    }
    CPreviewCameraGUI::GetInstance()->SetModeNotice(TRUE);
    // Clearing the draw-held flag lets DrawLayer2 draw, and keeps later CMD_PREVIEW_STARTED calls
    // from running FirstStart while the flag stays clear.
    CSettings::GetInstance()->ClearFlags(SETTINGS_FLAG_DRAW_HELD);
    DebugPrint(L"[PreviewGUI] start-up time %lu ms\n",
               static_cast<unsigned long>(CSystem::MillisecondsSinceStart()));
    CCommonControl* common = CCommonControl::GetInstance();
    common->ResumeWorker();
    if (common->IsUseFocus())
        common->SetFocus(1, 1);
    common->SetZoom(0);
}

int CPreviewGUI::OnCommand(DWORD command, DWORD)
{
    // Mode 0 signals the capture event; otherwise the camcorder triggers only when its state has
    // either of the bits 4 or 64.
    CSettings* settings = CSettings::GetInstance();
    // Another program's request to leave the preview waits for no shot: a
    // shot under way goes on to its review.
    if ((command == CMD_OPEN_VIEWER || command == CMD_OPEN_SETTINGS_MENU || command == CMD_TO_CAMCORDER) &&
        ScreenHost().CaptureUnderWay()) {
        DebugPrint(L"[PreviewGUI] 0x%X refused: a shot is under way\n", static_cast<unsigned>(command));
        return 0;
    }
    switch (command) {
    case CMD_SHUTTER_CONTROL:
        if (settings->GetMode() == 0)
            CCameraControl::GetInstance()->SignalCaptureEvent();
        else if (CCamcorderControl::GetInstance()->GetState() & (4 | 64))
            CCameraControl::GetInstance()->TriggerCapture();
        return 0;
    case CMD_PREVIEW_EXIT_KEY:
    case CMD_PREVIEW_EXIT_OTHER:
        // The close deletes the screens: nothing may follow.
        ExitPreview();
        return 0;
    case CMD_PREVIEW_EXIT:
        // Only this exit deletes the set's pictures; the exit key and other exits keep them.
        DeleteSetPictures();
        ExitPreview();
        return 0;
    case CMD_TOUCH_EMPTY:
        // With containers open, a touch on the empty area closes them; with none open, it toggles
        // the controls between hidden and shown.
        if (!m_pStack->IsEmpty()) {
            m_pStack->PopAll(TRUE);
            m_pRoot->ResetFocus(0);
        } else {
            OnCommand(settings->IsControlsHidden() ? CMD_CONTROLS_SHOW : CMD_CONTROLS_HIDE, 0);
            m_pRoot->ResetFocus(0);
        }
        CDrawEvent::SendMessage(L"PreviewGUI", __LINE__);
        return 0;
    case CMD_TOUCH_CONTAINER:
        if (!m_pStack->IsEmpty()) {
            m_pStack->PopAll(TRUE);
            m_pRoot->ResetFocus(0);
            CDrawEvent::SendMessage(L"PreviewGUI", __LINE__);
        }
        return 0;
    case CMD_OPEN_VIEWER:
        m_pRoot->RemoveAll();
        CViewerGUI::GetInstance()->OnOpen();
        return 0;
    case CMD_OPEN_SETTINGS_MENU:
        m_pRoot->RemoveAll();
        CPreviewSettingGUI::GetInstance()->OnOpen();
        return 0;
    case CMD_TO_CAMCORDER:
        // GPS is turned off and its use cleared before camcorder mode is entered.
        if (settings->IsGPSOn()) {
            CGPSControl::GetInstance()->Uninit();
            settings->SetUseGPS(FALSE);
        }
        CCamcorderControl::GetInstance()->EnterCamcorderMode();
        return 0;
    case CMD_ZOOM_IN:
    case CMD_ZOOM_OUT:
        // ZoomStep takes 1 to zoom in and 0 to zoom out.
        CCommonControl::GetInstance()->ZoomStep(command == CMD_ZOOM_IN ? 1 : 0);
        return 0;
    case CMD_PREVIEW_STARTED: {
        // Queued input is pumped out and the input flush timer is stopped before input is enabled,
        // and the auto-off mode is applied again with its own value.
        PumpKeyMessages(FALSE, TRUE);
        PumpMouseMessages(FALSE, TRUE);
        CSystem::GetInstance()->SetInputFlushTimer(FALSE, 0);
        CScreenHost& host = ScreenHost();
        host.EnableInput();
        settings->SetAutoOffMode(settings->GetAutoOffMode());
        if (settings->GetFlags() & SETTINGS_FLAG_FORCE_EXIT) {
            DebugPrint(L"IsForceCameraExit ===> TRUE...\n");
            host.CloseProgram();
            return 0;
        }
        if (settings->GetFlags() & SETTINGS_FLAG_DRAW_HELD)
            FirstStart();
        return 0;
    }
    default: return 0;
    }
}
