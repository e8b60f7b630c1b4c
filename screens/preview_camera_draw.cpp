// The camera preview's painting: the focus indicator, the mode notice, both
// bars, the shot-pending text and the main frame's popup.
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "ce_control.h"
#include "debug_print.h"
#include "draw_context.h"
#include "font_manager.h"
#include "layout_manager.h"
#include "preview_camera_shared.h"
#include "settings.h"

namespace {

// Top y of the larger pressed image for each button index. The pressed image is drawn at x 334, 66
// pixels wide, so it overhangs the bar.
constexpr int kSinglePressedY[kSingleButtons] = {0, 38, 86, 134, 172};
constexpr int kMultiPressedY[kMultiButtons] = {0, 49, 109, 158};

// Text with a one-pixel white outline and black on top.
void OutlinedText(CDrawContext* dc, int x, int y, LPCWSTR text)
{
    HDC hdc = dc->m_hDC;
    const COLORREF old = SetTextColor(hdc, RGB(255, 255, 255));
    // The nine draws include the centre one, and the black draw at the centre then covers it,
    // leaving a white ring one pixel wide.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            dc->DrawText(x + dx, y + dy, text, -1);
    SetTextColor(hdc, RGB(0, 0, 0));
    dc->DrawText(x, y, text, -1);
    SetTextColor(hdc, old);
}

// Lines of a text split at each "\n" (at least one).
std::vector<std::wstring> SplitLines(LPCWSTR text)
{
    // Starts with one empty line, so "" gives one empty line and "a\n" gives "a" and "". A
    // trailing newline therefore adds a line that counts in the centring.
    std::vector<std::wstring> lines(1);
    for (const WCHAR* c = text; *c; ++c) {
        if (*c == L'\n')
            lines.emplace_back();
        else
            lines.back() += *c;
    }
    return lines;
}

int BlankHeight(HDC dc)
{
    SIZE size{};
    // The height of a space in the selected font is used as the line pitch for the centred
    // multi-line text.
    GetTextExtentPoint32W(dc, L" ", 1, &size);
    return size.cy;
}

}  // namespace

using namespace preview_camera;

void CPreviewCameraGUI::DrawImage(CDrawContext* dc, UINT id, int x, int y, int w, int h)
{
    auto it = m_images.find(id);
    // An unknown id or an empty bitmap draws nothing, without any report.
    if (it == m_images.end() || !it->second)
        return;
    // Copies from the bitmap's origin at the same width and height, so there is no scaling.
    dc->DrawBitmap(x, y, w, h, it->second.get(), 0, 0, w, h, RGB(255, 0, 255));
}

void CPreviewCameraGUI::DrawModeNotice(CDrawContext* dc)
{
    const OcrOptions options = Host().Options();
    // The string id depends on the OCR options: mode 1 chooses between two ids by autofocus, and
    // any other mode uses a third.
    const UINT id = options.bcrOcrMode == 1 ? (options.enableAutoFocus == 1 ? 252 : 261) : 260;
    WCHAR text[260];
    // wcsncpy does not terminate a truncated copy, so the last slot is zeroed by hand; at most 259
    // characters are kept.
    std::wcsncpy(text, CeGetString(id), std::size(text) - 1);
    text[std::size(text) - 1] = 0;
    // An empty string draws no box at all.
    if (!text[0])
        return;
    const RECT box{39, 55, 309, 185};
    dc->FillRect(&box, 0x00FFFF);
    HFONT font = nullptr;
    // A font is made on each call and deleted at the end, after it has been deselected.
    CreateRotatedFont(&font, 20, 500, L"Tahoma");
    HDC hdc = dc->m_hDC;
    HGDIOBJ oldFont = SelectObject(hdc, font);
    const int oldMode = SetBkMode(hdc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(hdc, 0x0AF5FA);
    const UINT oldAlign = SetTextAlign(hdc, TA_CENTER | TA_TOP);
    const std::vector<std::wstring> lines = SplitLines(text);
    const int count = static_cast<int>(lines.size()), height = BlankHeight(hdc);
    DebugPrint(L"LineCount : %d (%ld x %ld)\n", count, box.right - box.left, box.bottom - box.top);
    // Centres the block in the 130-pixel box: three lines of height 20 give y = 55 + (130 - 60) /
    // 2 = 90. With TA_CENTER, x 174 is the box's middle, (39 + 309) / 2.
    int y = box.top + ((box.bottom - box.top) - height * count) / 2;
    for (const std::wstring& line : lines) {
        dc->DrawText(174, y, line.c_str(), static_cast<int>(line.size()));
        y += height;
    }
    SetTextAlign(hdc, oldAlign);
    SetTextColor(hdc, oldColour);
    SetBkMode(hdc, oldMode);
    SelectObject(hdc, oldFont);
    DeleteObject(font);
}

int CPreviewCameraGUI::DrawLayer0(CDrawContext* dc)
{
    const int indicator = Host().FocusIndicator();
    // Only indicator values 0 to 3 have an image; any other value draws nothing.
    if (indicator >= 0 && indicator <= 3)
        DrawImage(dc, kIndicatorBase + static_cast<UINT>(indicator), 148, 102, 51, 35);
    if (m_bModeNotice)
        DrawModeNotice(dc);
    return 1;
}

void CPreviewCameraGUI::UpdateMultiStates()
{
    // Buttons 3 and 4 look enabled exactly while they react: the set holds a picture.
    const bool picture = SetHoldsAPicture();
    for (int i = 2; i < 4; ++i) {
        if (!picture)
            m_nMultiState[i] = BAR_DISABLED;
        else if (m_nMultiState[i] == BAR_DISABLED)
            m_nMultiState[i] = BAR_NORMAL;
    }
    // The second button is disabled while storage is full. Disabled buttons come back as normal,
    // while other states such as pressed are kept.
    if (Host().StorageFull())
        m_nMultiState[1] = BAR_DISABLED;
    else if (m_nMultiState[1] == BAR_DISABLED)
        m_nMultiState[1] = BAR_NORMAL;
}

int CPreviewCameraGUI::DrawLayer1(CDrawContext* dc)
{
    // While the draw is held, neither the bar nor the shot-pending text is drawn.
    if (CSettings::GetInstance()->GetFlags() & SETTINGS_FLAG_DRAW_HELD)
        return 1;
    if (SingleMode()) {
        const OcrOptions options = Host().Options();
        const int looks[kSingleButtons] = {LOOK_LEAVE, options.bcrOcrMode == 1 ? LOOK_CARD : LOOK_DOCUMENT,
                                           options.singleMultiMode == 1 ? LOOK_SINGLE : LOOK_SERIES,
                                           LOOK_GALLERY, LOOK_SETTINGS};
        int pressed = -1;
        for (int i = 0; i < kSingleButtons; ++i) {
            // Each look owns three images in a row: base + look * 3 is normal, +1 is BAR_LEFT and
            // +2 is pressed. Look 2 uses base + 6 to base + 8.
            const UINT base = kSingleBase + static_cast<UINT>(looks[i]) * 3;
            if (m_nSingleState[i] == BAR_PRESSED)
                pressed = i;
            else
                DrawImage(dc, base + (m_nSingleState[i] == BAR_LEFT ? 1 : 0), kBarX, i * kSingleHeight, kBarWidth,
                          kSingleHeight);
        }
        // The pressed button is drawn after all the others so its larger image lies on top. If
        // several are pressed, only the last one is drawn.
        if (pressed >= 0)
            DrawImage(dc, kSingleBase + static_cast<UINT>(looks[pressed]) * 3 + 2, 334, kSinglePressedY[pressed], 66, 68);
    } else {
        UpdateMultiStates();
        int pressed = -1;
        for (int i = 0; i < kMultiButtons; ++i) {
            const int state = m_nMultiState[i];
            if (state == BAR_PRESSED)
                pressed = i;
            else
                DrawImage(dc, kMultiImages[i][state == BAR_LEFT ? 1 : state == BAR_DISABLED ? 2 : 0], kBarX,
                          i * kMultiHeight, kBarWidth, kMultiHeight);
        }
        if (pressed >= 0)
            DrawImage(dc, kMultiImages[pressed][3], 334, kMultiPressedY[pressed], 66, 82);
    }
    if (m_bShotPending) {
        HFONT font = nullptr;
        CreateRotatedFont(&font, 18, FW_BOLD, L"Tahoma");
        HDC hdc = dc->m_hDC;
        HGDIOBJ oldFont = SelectObject(hdc, font);
        // With right alignment the text ends at x 320.
        const UINT oldAlign = SetTextAlign(hdc, TA_RIGHT | TA_TOP);
        const int oldMode = SetBkMode(hdc, TRANSPARENT);
        OutlinedText(dc, 320, 7, CeGetString(1));
        SetBkMode(hdc, oldMode);
        SetTextAlign(hdc, oldAlign);
        SelectObject(hdc, oldFont);
        DeleteObject(font);
    }
    return 1;
}

void CPreviewCameraGUI::DrawPopup(CDrawContext* dc)
{
    CScreenHost& host = Host();
    PopupFace face = host.Popup();
    HDC hdc = dc->m_hDC;
    HFONT font = nullptr;
    CreateRotatedFont(&font, 17, FW_BOLD, L"Tahoma");
    HGDIOBJ oldFont = SelectObject(hdc, font);
    const int oldMode = SetBkMode(hdc, TRANSPARENT);
    const UINT oldAlign = SetTextAlign(hdc, TA_CENTER | TA_TOP);
    const COLORREF oldColour = SetTextColor(hdc, RGB(0, 0, 0));

    // The frame covers 90 to 310 across and 45 to 196 down. The button images below use the same
    // rectangles as popup_pen's kButtons, so drawing and hit-testing agree.
    DrawImage(dc, kPopupFrame, 90, 45, 220, 151);
    const int type = face.type;
    if (type >= 1 && type <= 3)
        DrawImage(dc, kPopupIcons + static_cast<UINT>(type - 1), 105, 51, 25, 25);
    const bool one = face.buttonStyle == 1;
    if (one) {
        DrawImage(dc, kPopupCentre + (face.pressed[POPUP_BUTTON_CENTRE] ? 1 : 0), 98, 157, 204, 31);
    } else {
        DrawImage(dc, kPopupLeft + (face.pressed[POPUP_BUTTON_LEFT] ? 1 : 0), 98, 157, 102, 31);
        DrawImage(dc, kPopupRight + (face.pressed[POPUP_BUTTON_RIGHT] ? 1 : 0), 200, 157, 102, 31);
    }
    DebugPrint(L"POPUP TITLE : [%ls]\n", face.title);
    dc->DrawText(200, 56, face.title, -1);
    if (face.multiLine == 1) {
        const std::vector<std::wstring> lines = SplitLines(face.text1);
        const int height = BlankHeight(hdc), count = static_cast<int>(lines.size());
        // Centres the lines in the frame's 151-pixel height, starting from the frame top at 45.
        int y = 45 + (151 - height * count) / 2;
        for (const std::wstring& line : lines) {
            dc->DrawText(200, y, line.c_str(), static_cast<int>(line.size()));
            y += height;
        }
    } else {
        SIZE size{};
        const int length = static_cast<int>(std::wcslen(face.text1));
        GetTextExtentPoint32W(hdc, face.text1, length, &size);
        // Text wider than 215 pixels and longer than 22 characters is cut to 22 characters plus
        // "...", 25 in all, which fits the 32-slot buffer. It is written back through the host,
        // and the popup is read again before drawing.
        if (size.cx > 215 && length > 22) {
            WCHAR cut[32];
            std::swprintf(cut, std::size(cut), L"%.22ls...", face.text1);
            host.ShortenPopupText(cut);
            face = host.Popup();
        }
        DebugPrint(L"POPUP TEXT1 : [%ls]\n", face.text1);
        DebugPrint(L"POPUP TEXT2 : [%ls]\n", face.text2);
        dc->DrawText(200, 104, face.text1, -1);
        dc->DrawText(200, 126, face.text2, -1);
    }
    auto label = [&](LPCWSTR text, int x, bool pressed, LPCWSTR what) {
        DebugPrint(L"POPUP %ls : [%ls]\n", what, text);
        // A pressed button gets white text over its pressed image; the others get black.
        SetTextColor(hdc, pressed ? RGB(255, 255, 255) : RGB(0, 0, 0));
        dc->DrawText(x, 165, text, -1);
    };
    if (one) {
        label(face.buttons[POPUP_BUTTON_CENTRE], 200, face.pressed[POPUP_BUTTON_CENTRE], L"CBTN");
    } else {
        // Labels are centred on their halves: 98 + 102 / 2 = 149 and 200 + 102 / 2 = 251.
        label(face.buttons[POPUP_BUTTON_LEFT], 149, face.pressed[POPUP_BUTTON_LEFT], L"LBTN");
        label(face.buttons[POPUP_BUTTON_RIGHT], 251, face.pressed[POPUP_BUTTON_RIGHT], L"RBTN");
    }
    SetTextColor(hdc, oldColour);
    SetTextAlign(hdc, oldAlign);
    SetBkMode(hdc, oldMode);
    SelectObject(hdc, oldFont);
    DeleteObject(font);
}

int CPreviewCameraGUI::DrawLayer2(CDrawContext* dc)
{
    const int popup = Host().TopPopup();
    if (popup != 0)
        DrawPopup(dc);
    // Reports a popup only when it differs from the last one seen. Dropping back to 0 resets the
    // memory, so the same popup showing again is reported again.
    if (popup != m_nToldPopup) {
        m_nToldPopup = popup;
        if (popup != 0)
            TellWhenShown(L"[PreviewCameraGUI] popup " + std::to_wstring(popup) + L" on the screen");
    }
    return CPreviewGUI::DrawLayer2(dc);
}
