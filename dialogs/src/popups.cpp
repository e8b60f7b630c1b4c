/*
 * Paints and runs two skinned popups shown over a parent dialog: a notice whose string is chosen
 * by variant and kind, and a yes/no question with two image buttons. Both paint into an off-screen
 * canvas: a captured backdrop or white, a frame bitmap, and then centred bold text. SetUp supplies
 * the resource module, text and backdrop that painting uses. Every pen contact sends
 * WM_POPUP_PEN_UP to the parent. Orientation words shared per variant let the notice ask its
 * parent to lay out again when the screen turns, and a yes/no answer reaches the parent as
 * CMD_YESNO_DONE.
 */
#include "popups.h"

#include <array>

#include "dialog_messages.h"
#include "font_manager.h"
#include "haptic_control.h"
#include "layout_manager.h"
#include "skin_draw.h"

namespace {

// Frames of the popups; the gallery and the zoom view have their own.
constexpr UINT kFrameResultViews = 1657;
constexpr UINT kFrameGallery = 10300;
// Bitmap ids of each button's normal and pressed look, then the string ids of the two labels.
constexpr UINT kYesNormal = 10302, kYesPressed = 10303, kNoNormal = 10306, kNoPressed = 10307;
constexpr UINT kYesLabel = 245, kNoLabel = 246;
// Layout controls whose size is the text rectangle of a notice.
constexpr UINT kNoticeTextControl = 30078;
constexpr UINT kCardNoticeTextControl = 30080;
constexpr UINT kLabelFontControl = 30006;
constexpr int kPopupFontHeight = 17;

// One orientation word per popup class: 0 until the first look, then 1 or -1.
std::array<int, 4> g_infoOrientation{};
// Indexed by the yes/no popup's variant. Each constructor resets its variant's entry to 0.
std::array<int, 2> g_yesNoOrientation{};

// Reads at most 255 characters. Id 0 or a failed load gives an empty string, because the buffer
// starts zeroed.
std::wstring LoadText(HINSTANCE module, UINT id)
{
    WCHAR text[256] = {};
    if (id)
        LoadStringW(module, id, text, 256);
    return text;
}

// Half-open test: a point on the right or bottom edge is outside.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The 16-bit coordinates are sign-extended, so a pen left of or above the window gives negative
// values.
POINT PenPoint(LPARAM lParam)
{
    return POINT{static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                 static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
}

// Text measured, centred vertically in box and drawn centred.
void DrawCentredText(HDC dc, const std::wstring& text, const RECT& box, UINT extra = 0)
{
    if (text.empty())
        return;
    RECT measured = box;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured, DT_CALCRECT | DT_CENTER | DT_WORDBREAK | extra);
    int height = measured.bottom - measured.top;
    RECT place = box;
    // The DT_CALCRECT call only measured the wrapped height, and this one draws in a box of that
    // height centred in box. For example, a box 100 high with text 40 high gives top 30 and bottom
    // 70.
    place.top = box.top + (box.bottom - box.top - height) / 2;
    place.bottom = place.top + height;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &place, DT_CENTER | DT_WORDBREAK | extra);
}

// The background bitmap goes at the origin, or white fills the client when there is none. The
// frame is then loaded, drawn over the client and freed on every paint.
void PaintBackdrop(HDC dc, const RECT& client, HBITMAP background, UINT frameId)
{
    if (background)
        skin::DrawAt(dc, background, 0, 0, false);
    else
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HBITMAP frame = skin::Load(frameId);
    skin::Draw(dc, frame, client, true);
    skin::Free(frame);
}

// paint draws into the canvas's DC, sized to the client, and Present puts the result on the
// window's DC before EndPaint.
void PaintClient(HWND hwnd, CWindowImpl& self, void (*paint)(CWindowImpl&, HDC))
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    skin::Canvas canvas(dc, client.right, client.bottom);
    paint(self, canvas.dc());
    canvas.Present(dc);
    EndPaint(hwnd, &ps);
}

}  // namespace

// ---- CInfoPopup ----

CInfoPopup::CInfoPopup(Variant variant)
    : m_variant(variant), m_colours{GetSysColor(COLOR_STATIC), GetSysColor(COLOR_BTNTEXT)}
{
    m_font = CFontManager::GetInstance()->GetFont(kLabelFontControl);
    ResetOrientation(variant);
}

CInfoPopup::~CInfoPopup() = default;

void CInfoPopup::ResetOrientation(Variant variant) { g_infoOrientation[static_cast<size_t>(variant)] = 0; }

void CInfoPopup::SetUp(HINSTANCE resourceModule, int kind, HBITMAP background, HWND parent)
{
    m_resource = resourceModule;
    m_kind = kind;
    m_background = background;
    m_parent = parent;
}

// Gives 0 for a kind with no text, which PaintTo takes as frame only. Both B variants share one
// table, while A and A2 have strings only for the saved, saved-all and save-failed kinds.
UINT CInfoPopup::TextId(Variant variant, int kind)
{
    switch (variant) {
    case VARIANT_B_GALLERY:
    case VARIANT_B_ZOOM:
        switch (kind) {
        case 0: case 1: case 4: case 5: return 232;
        case 2: return 233;
        case 3: return 2;
        case 6: return 240;
        default: return 0;
        }
    case VARIANT_A:
        if (kind == KIND_SAVED || kind == KIND_SAVED_ALL)
            return 247;
        return kind == KIND_SAVE_FAILED ? 243 : 0;
    case VARIANT_A2:
        if (kind == KIND_SAVED || kind == KIND_SAVED_ALL)
            return 113;
        return kind == KIND_SAVE_FAILED ? 114 : 0;
    }
    return 0;
}

void CInfoPopup::PaintTo(HDC dc)
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    bool gallery = m_variant == VARIANT_B_GALLERY || m_variant == VARIANT_B_ZOOM;
    PaintBackdrop(dc, client, m_background, gallery ? kFrameGallery : kFrameResultViews);
    UINT textId = TextId(m_variant, m_kind);
    if (!textId)
        return;  // a kind without text shows the frame alone
    // Starts as the client size, so the text box covers the whole client if GetSize leaves it
    // unchanged.
    SIZE size{client.right, client.bottom};
    CLayoutManager::GetInstance()->GetSize(m_variant == VARIANT_A2 ? kCardNoticeTextControl : kNoticeTextControl,
                                           &size);
    RECT box{0, 0, size.cx, size.cy};
    // The font is made for this paint only and deleted after the old font is selected back,
    // because GDI must not delete a font while it is selected.
    HFONT font = skin::MakeFont(kPopupFontHeight, FW_BOLD);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, m_colours[1]);
    DrawCentredText(dc, LoadText(m_resource, textId), box);
    SelectObject(dc, old);
    DeleteObject(font);
}

LRESULT CInfoPopup::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PaintClient(m_hWnd, *this, [](CWindowImpl& self, HDC dc) { static_cast<CInfoPopup&>(self).PaintTo(dc); });
    return 0;
}

// The notice has no buttons, so its pen messages only tell the parent.
LRESULT CInfoPopup::OnPen(UINT, WPARAM, LPARAM, BOOL&)
{
    ::SendMessageW(::GetParent(m_hWnd), WM_POPUP_PEN_UP, 0, 0);
    return 0;
}

LRESULT CInfoPopup::OnCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // Only CMD_POPUP_ORIENTATION is handled here. Other commands go back as unhandled.
    if (LOWORD(wParam) != CMD_POPUP_ORIENTATION) {
        handled = FALSE;
        return 0;
    }
    m_value = HIWORD(wParam);
    int orientation = GetScreenOrientation();
    int& seen = g_infoOrientation[static_cast<size_t>(m_variant)];
    // A turn is acted on only when an orientation was already seen (seen != 0). The first command
    // after construction just records it. The parent gets WM_SIZE and then a layout setting change
    // so it can lay out again.
    if (orientation != seen && seen != 0) {
        HWND parent = ::GetParent(m_hWnd);
        ::SendMessageW(parent, WM_SIZE, 0, 0);
        ::SendMessageW(parent, WM_SETTINGCHANGE, kSettingChangeLayout, 0);
    }
    seen = orientation;
    Invalidate(FALSE);
    return 0;
}

// ---- CYesNoPopup ----

CYesNoPopup::CYesNoPopup(Variant variant)
    : m_variant(variant), m_colours{GetSysColor(COLOR_STATIC), GetSysColor(COLOR_BTNTEXT)}
{
    m_font = CFontManager::GetInstance()->GetFont(kLabelFontControl);
    ResetOrientation(variant);
}

void CYesNoPopup::ResetOrientation(Variant variant) { g_yesNoOrientation[static_cast<size_t>(variant)] = 0; }

// Clears any set question text, so the string id is used until a text is given.
void CYesNoPopup::SetUp(HINSTANCE resourceModule, UINT questionId, HBITMAP background)
{
    m_resource = resourceModule;
    m_questionId = questionId;
    m_background = background;
    m_question.clear();
}

void CYesNoPopup::PaintTo(HDC dc)
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    PaintBackdrop(dc, client, m_background, m_variant == VARIANT_GALLERY ? kFrameGallery : kFrameResultViews);
    HFONT font = skin::MakeFont(kPopupFontHeight, FW_BOLD);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, m_colours[1]);
    // A question text, when set, wins over the string id.
    DrawCentredText(dc, m_question.empty() ? LoadText(m_resource, m_questionId) : m_question, kQuestionRect);

    // rect refers to the class's rectangle constants. A pressed button gets its pressed bitmap and
    // a white label, otherwise its normal bitmap and a black label.
    struct Button {
        const RECT& rect;
        bool pressed;
        UINT normal, down, label;
    } buttons[] = {{kYesRect, m_yesPressed, kYesNormal, kYesPressed, kYesLabel},
                   {kNoRect, m_noPressed, kNoNormal, kNoPressed, kNoLabel}};
    for (const Button& b : buttons) {
        HBITMAP image = skin::Load(b.pressed ? b.down : b.normal);
        skin::Draw(dc, image, b.rect, true);
        skin::Free(image);
        SetTextColor(dc, b.pressed ? RGB(255, 255, 255) : RGB(0, 0, 0));
        std::wstring label = LoadText(m_resource, b.label);
        RECT r = b.rect;
        DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(dc, old);
    DeleteObject(font);
}

LRESULT CYesNoPopup::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PaintClient(m_hWnd, *this, [](CWindowImpl& self, HDC dc) { static_cast<CYesNoPopup&>(self).PaintTo(dc); });
    return 0;
}

// UpdateWindow paints at once, so a press or release shows before the handler goes on.
void CYesNoPopup::Repaint()
{
    Invalidate(FALSE);
    UpdateWindow();
}

// A press outside both buttons is only reported to the parent. Inside one, the popup takes capture
// so that the pen-up arrives here even when it is off the window, and only that button shows
// pressed.
LRESULT CYesNoPopup::OnPenDown(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    ::SendMessageW(::GetParent(m_hWnd), WM_POPUP_PEN_UP, 0, 0);
    POINT p = PenPoint(lParam);
    bool yes = Inside(kYesRect, p), no = Inside(kNoRect, p);
    if (!yes && !no)
        return 0;
    ::SetCapture(m_hWnd);
    m_yesPressed = yes;
    m_noPressed = no;
    CHapticControl::GetInstance()->PlayEffectA();
    Repaint();
    return 0;
}

LRESULT CYesNoPopup::OnPenUp(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    ::SendMessageW(::GetParent(m_hWnd), WM_POPUP_PEN_UP, 0, 0);
    POINT p = PenPoint(lParam);
    // The band runs from Yes's left to No's right at Yes's height, so a release in the gap between
    // the buttons answers nothing and only clears the press. A release outside the band just
    // releases capture and repaints if something was pressed.
    RECT band{kYesRect.left, kYesRect.top, kNoRect.right, kYesRect.bottom};
    bool wasPressed = m_yesPressed || m_noPressed;
    if (!Inside(band, p)) {
        ::ReleaseCapture();
        if (wasPressed) {
            m_yesPressed = m_noPressed = false;
            Repaint();
        }
        return 0;
    }
    // The release must land on the button that was pressed: pressing Yes and releasing on No
    // leaves -1.
    int answer = -1;
    if (m_yesPressed && Inside(kYesRect, p))
        answer = 1;
    else if (m_noPressed && Inside(kNoRect, p))
        answer = 0;
    m_yesPressed = m_noPressed = false;
    Repaint();
    ::ReleaseCapture();
    if (answer >= 0) {
        CHapticControl::GetInstance()->PlayEffectB();
        Answer(answer == 1);
    }
    return 0;
}

// The parent gets CMD_YESNO_DONE with lParam 1 for yes and 0 for no before the popup hides. The
// parent is then redrawn and erased at once, so the area the popup covered is repainted.
void CYesNoPopup::Answer(bool yes)
{
    HWND parent = ::GetParent(m_hWnd);
    ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(CMD_YESNO_DONE, 0), yes ? 1 : 0);
    ShowWindow(SW_HIDE);
    ::RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}
