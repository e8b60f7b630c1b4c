/*
 * Implements a skinned drop-down made of two windows: a button (CDropDownList) that draws a face
 * and a caption, and an owner-drawn list view (CDropDownListView) created as a hidden child of the
 * dialog, which keeps its own top row (m_top) instead of the control's scrolling. Pen down on the
 * button toggles m_open and pen up opens or closes the list, so one tap opens it and the next
 * closes it. Choosing a row selects it, records it in m_remembered, copies its text into the
 * caption and clicks the button, which closes the list through the same toggle. Closing sends
 * WM_DROPDOWN_CLOSED to the dialog. The gallery variant sends WM_POPUP_PEN_UP to the dialog on
 * every pen and key event and ignores presses while the layout manager is busy.
 */
#include "drop_down_list.h"

#include <algorithm>
#include <cmath>

#include "dialog_messages.h"
#include "font_manager.h"
#include "haptic_control.h"
#include "layout_manager.h"
#include "skin_draw.h"

// The faces draw their down arrow about 14 pixels from the right end.
const DropDownVariant kSettingsDropDown{34, 30012, 30012, 30012, 0, 10, 24, true, false, false};
const DropDownVariant kGalleryDropDown{41, 30022, 30024, 30022, 242, 7, 22, false, true, true};

// The caption is inset on both sides, with arrowRoom also kept free on the right: a button from 0
// to 100 with inset 10 and arrowRoom 24 gives a caption from 10 to 66.
RECT DropDownCaptionRect(const DropDownVariant& variant, const RECT& button)
{
    return RECT{button.left + variant.captionInset, button.top, button.right - variant.captionInset - variant.arrowRoom,
                button.bottom};
}

namespace {

constexpr COLORREF kRowLine = RGB(0x67, 0x67, 0x67);
constexpr UINT kTrackId = 1405, kThumbId = 1375;
constexpr int kTrackWidth = 7;
// The settings list in landscape stands beside its label, one row per 35 pixels.
constexpr POINT kLandscapeListAt{207, 43};
constexpr int kLandscapeListWidth = 189, kLandscapeRowHeight = 35;
// The gallery list shows three rows at most.
constexpr int kGalleryVisibleRows = 3;

// The words are read as signed shorts so that a captured pen left of or above the window gives
// negative coordinates, which RowAt then rejects.
POINT PointOf(LPARAM lParam)
{
    return POINT{static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                 static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
}

// Gives 0 when the layout manager does not know the id.
int LayoutWidth(UINT id)
{
    SIZE size{};
    return CLayoutManager::GetInstance()->GetSize(id, &size) ? size.cx : 0;
}

}  // namespace

// Where the scroll thumb of a list stands: unit = ceil(track / (rows - 2)),
// from top row x unit (at least 1) one unit down, never past the track.
// No thumb when every row is shown at once.
bool DropDownThumb(int trackHeight, int rows, int perPage, int top, int* y0, int* y1)
{
    // With a track of 100, 5 rows, 3 per page and top row 1, unit is ceil(100/3) = 34, so the
    // thumb spans 34 to 68. At top row 2 the end, 102, passes the track and becomes 101. At top
    // row 0 the start is lifted to 1. max(rows - 2, 1) keeps the divisor above zero.
    if (rows <= perPage || rows < 1)
        return false;
    int unit = static_cast<int>(std::ceil(static_cast<double>(trackHeight) / std::max(rows - 2, 1)));
    *y0 = std::max(top * unit, 1);
    *y1 = *y0 + unit > trackHeight ? trackHeight + 1 : *y0 + unit;
    return true;
}

// ---- the list -------------------------------------------------------------------

CDropDownListView::~CDropDownListView()
{
    skin::Free(m_rowSelected);
    skin::Free(m_rowNormal);
}

// The previous bitmaps are released before they are replaced, so calling this again does not keep
// old ones.
void CDropDownListView::SetRowImages(UINT normal, UINT selected)
{
    skin::Free(m_rowNormal);
    skin::Free(m_rowSelected);
    m_rowNormal = skin::Load(normal);
    m_rowSelected = skin::Load(selected);
}

int CDropDownListView::RowCount() const
{
    // Gives 0 before the list window exists.
    return m_hWnd ? static_cast<int>(::SendMessageW(m_hWnd, LVM_GETITEMCOUNT, 0, 0)) : 0;
}

int CDropDownListView::PerPage() const
{
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    // Counts only whole rows of the client height, with at least 1 so that paging never works with
    // an empty page: a 110-pixel client with 34-pixel rows gives 3.
    return std::max(1, static_cast<int>(r.bottom / m_button->Variant().rowHeight));
}

int CDropDownListView::RowAt(POINT p) const
{
    // The rightmost 10 pixels of the item width hit no row. With 34-pixel rows, m_top 2 and y 70,
    // the row is 4, or -1 if the list has no row 4.
    int width = m_button->ItemWidth() - 10;
    int h = m_button->Variant().rowHeight;
    if (p.x < 0 || p.x >= width || p.y < 0)
        return -1;
    int row = m_top + p.y / h;
    return row < RowCount() ? row : -1;
}

int CDropDownListView::Selection() const
{
    if (!m_hWnd)
        return -1;
    // Searching from -1 finds the first selected row. The list view answers -1 when no row is
    // selected.
    return static_cast<int>(::SendMessageW(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void CDropDownListView::Select(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    LVITEMW state{};
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
}

std::wstring CDropDownListView::RowText(int row) const
{
    if (row < 0 || row >= RowCount())
        return {};
    // Grown until the text fits.
    for (size_t chars = 256;; chars *= 2) {
        std::wstring text(chars, L'\0');
        LVITEMW item{};
        item.pszText = text.data();
        item.cchTextMax = static_cast<int>(chars);
        auto n = static_cast<size_t>(
            ::SendMessageW(m_hWnd, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
        if (n + 1 < chars) {
            text.resize(n);
            return text;
        }
    }
}

// Scrolls only as far as needed to bring the row into view: with 3 rows a page and m_top 0, row 5
// sets m_top to 3. A negative row, such as no remembered selection, leaves the list as it is.
void CDropDownListView::ShowRow(int row)
{
    if (row < 0)
        return;
    int page = PerPage();
    if (row < m_top)
        m_top = row;
    else if (row >= m_top + page)
        m_top = row - page + 1;
}

void CDropDownListView::Draw(HDC dc) const
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const DropDownVariant& v = m_button->Variant();
    HFONT font = CFontManager::GetInstance()->GetFont(v.rowFontItem);
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    const int rows = RowCount();
    // If m_top is past the last row this is negative and no row is drawn.
    const int shown = std::min(PerPage(), rows - m_top);
    const int width = m_button->ItemWidth();
    const bool landscape = GetScreenOrientation() < 0;
    for (int i = 0; i < shown; ++i) {
        int row = m_top + i;
        RECT r{0, i * v.rowHeight, width, (i + 1) * v.rowHeight};
        bool selected = ::SendMessageW(m_hWnd, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) != 0;
        HBITMAP back = selected ? m_rowSelected : m_rowNormal;
        skin::DrawAt(dc, back, r.left, r.top, false);
        ::SetTextColor(dc, selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
        std::wstring text = RowText(row);
        // Track variants draw a 1-pixel grey line above the first shown row and, in landscape, a
        // 5-pixel grey band below the third. Their text starts 22 pixels in. The other variants
        // inset the text 10 pixels on each side and end it with an ellipsis.
        if (v.drawsTrack) {
            // The lines are as wide as the row background bitmap, or the full item width when no
            // bitmap is loaded.
            int lineWidth = back ? skin::SizeOf(back).cx : width;
            HBRUSH grey = ::CreateSolidBrush(kRowLine);
            if (i == 0) {
                RECT line{0, r.top, lineWidth, r.top + 1};
                ::FillRect(dc, &line, grey);
            }
            if (i == 2 && landscape) {
                RECT band{0, r.bottom, lineWidth, r.bottom + 5};
                ::FillRect(dc, &band, grey);
            }
            ::DeleteObject(grey);
            RECT t{r.left + 22, r.top, r.right, r.bottom};
            ::DrawTextW(dc, text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        } else {
            RECT t{r.left + 10, r.top, r.right - 10, r.bottom};
            ::DrawTextW(dc, text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        }
    }
    ::SelectObject(dc, oldFont);
    // Only track variants draw the track and thumb. Both bitmaps are loaded and freed on every
    // paint.
    if (!v.drawsTrack)
        return;
    // The track stands at the list's right edge.
    RECT track{client.right - kTrackWidth, 0, client.right, client.bottom};
    HBITMAP trackBitmap = skin::Load(kTrackId);
    skin::Draw(dc, trackBitmap, track, false);
    skin::Free(trackBitmap);
    int y0 = 0, y1 = 0;
    if (DropDownThumb(track.bottom - track.top, rows, PerPage(), m_top, &y0, &y1)) {
        HBITMAP thumb = skin::Load(kThumbId);
        skin::Draw(dc, thumb, RECT{track.left, y0, track.right, y1}, false);
        skin::Free(thumb);
    }
}

// m_remembered and the caption are set before the click because the click closes the list. In the
// gallery variant CloseList then reselects m_remembered, so it has to be the chosen row already.
void CDropDownListView::Choose(int row)
{
    Select(row);
    ShowRow(row);
    m_button->m_remembered = row;
    m_caption = RowText(row);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    m_button->Click();
}

void CDropDownListView::OnPenDown(POINT p)
{
    // The pressed row is kept so that OnPenUp can tell whether the pen was released on the same
    // row.
    m_hit = RowAt(p);
    if (m_hit < 0)
        return;
    Select(m_hit);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CDropDownListView::OnPenUp(POINT p)
{
    int row = RowAt(p);
    bool pressedHere = row >= 0 && row == m_hit;
    m_hit = -1;
    // A release outside every row does nothing. With chooseOnPressedRow the release must land on
    // the row that was pressed. Without it, any row under the release is chosen.
    if (row < 0 || (m_button->Variant().chooseOnPressedRow && !pressedHere))
        return;
    Choose(row);
}

void CDropDownListView::OnKey(WPARAM key)
{
    const int rows = RowCount();
    const int selected = Selection();
    // Up on the first row or down on the last row is ignored entirely, so the selection never
    // wraps and the key never reaches the dialog.
    if ((key == VK_UP && selected == 0) || (key == VK_DOWN && selected == rows - 1))
        return;
    // F4 is passed to the dialog and is then still handled by the list view below.
    if (key == VK_F4)
        ::SendMessageW(m_button->Dialog(), WM_KEYDOWN, key, 0);
    if (key == kDropDownActionKey) {
        if (selected >= 0)
            Choose(selected);
        return;
    }
    // The list view's default handling moves the selection. m_top then follows it the same way
    // ShowRow would.
    DefWindowProc(WM_KEYDOWN, key, 0);
    int now = Selection();
    if (now < 0)
        return;
    if (now < m_top)
        m_top = now;
    else if (now >= m_top + PerPage())
        m_top = now - PerPage() + 1;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

BOOL CDropDownListView::ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    // In the gallery variant every pen and key event first notifies the dialog. Pen presses are
    // dropped while the layout manager is busy, but keys are not.
    const bool gallery = m_button->Variant().galleryInput;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        if (gallery)
            m_button->TellDialog();
        if (gallery && m_button->Busy())
            return TRUE;
        if (message == WM_LBUTTONDOWN)
            OnPenDown(PointOf(lParam));
        else
            OnPenUp(PointOf(lParam));
        return TRUE;
    case WM_MOUSEMOVE:
        if (gallery)
            m_button->TellDialog();
        return TRUE;
    case WM_KEYDOWN:
        if (gallery)
            m_button->TellDialog();
        OnKey(wParam);
        return TRUE;
    case WM_ERASEBKGND:
        // Erasing is suppressed because the paint fills the client with white before the rows are
        // drawn.
        result = 1;
        return TRUE;
    case WM_PAINT:
        skin::PaintWindow(hwnd, RGB(255, 255, 255), [&](HDC dc) { Draw(dc); });
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- the button -----------------------------------------------------------------

CDropDownList::CDropDownList(const DropDownVariant& variant) : m_variant(variant) {}

CDropDownList::~CDropDownList()
{
    for (HBITMAP& face : m_faces)
        skin::Free(face);
    if (m_list.m_hWnd && ::IsWindow(m_list.m_hWnd))
        ::DestroyWindow(m_list.m_hWnd);
}

// A null handle fails without subclassing anything.
BOOL CDropDownList::Attach(HWND button) { return button && SubclassWindow(button); }

void CDropDownList::SetFaces(UINT normal, UINT pressed, UINT open)
{
    // The order is normal, pressed, open, which is how DrawFace indexes m_faces.
    UINT ids[3] = {normal, pressed, open};
    for (int i = 0; i < 3; ++i) {
        skin::Free(m_faces[i]);
        m_faces[i] = skin::Load(ids[i]);
    }
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

BOOL CDropDownList::CreateList(HWND dialog, int x, int y, int width, int height)
{
    // A report-mode list with one header-less column and no scrollbars. Scrolling is done only
    // through m_top, and the list starts hidden because WS_VISIBLE is not set.
    HWND list = ::CreateWindowExW(0, WC_LISTVIEWW, L"",
                                  WS_CHILD | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED |
                                      LVS_NOSCROLL | LVS_NOCOLUMNHEADER,
                                  x, y, width, height, dialog, nullptr, nullptr, nullptr);
    if (!list || !m_list.SubclassWindow(list))
        return FALSE;
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<LPWSTR>(L"Column");
    column.cx = width;
    ::SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    ::SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE_USEHEADER);
    return TRUE;
}

void CDropDownList::AddRow(const std::wstring& text)
{
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    // New rows are always appended at the end.
    item.iItem = m_list.RowCount();
    item.pszText = const_cast<LPWSTR>(text.c_str());
    ::SendMessageW(ListWindow(), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void CDropDownList::DeleteAll()
{
    ::SendMessageW(ListWindow(), LVM_DELETEALLITEMS, 0, 0);
    // Clearing the rows also resets the top row, the caption and m_remembered, so the button falls
    // back to its placeholder.
    m_list.SetTop(0);
    m_list.m_caption.clear();
    m_remembered = -1;
}

void CDropDownList::DeleteRow(int row)
{
    if (row < 0 || row >= GetRowCount())
        return;
    ::SendMessageW(ListWindow(), LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
    // The top row is clamped back into the remaining rows: with 3 rows left and top 4, top becomes
    // 2. The caption and m_remembered are left as they were.
    m_list.SetTop(std::clamp(m_list.Top(), 0, std::max(GetRowCount() - 1, 0)));
}

void CDropDownList::SetSelection(int row)
{
    const int rows = GetRowCount();
    // -1 stands for the last row. Any other row out of range is ignored, and so is -1 on an empty
    // list.
    if (row == -1)
        row = rows - 1;
    if (row < 0 || row >= rows)
        return;
    m_list.Select(row);
    m_list.m_caption = m_list.RowText(row);
    m_remembered = row;
    // A gallery list with 4 or more rows scrolls so the selection is the last of the three visible
    // rows: row 5 gives top 3 and row 0 gives top 0. Other lists always start at the top.
    if (m_variant.galleryInput)
        m_list.SetTop(rows >= 4 ? std::max(row - 2, 0) : 0);
    else
        m_list.SetTop(0);
    ::InvalidateRect(ListWindow(), nullptr, FALSE);
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CDropDownList::SetSelectionAtTop(int row)
{
    const int rows = GetRowCount();
    if (row < 0 || row >= rows)
        return;
    m_list.Select(row);
    m_list.m_caption = m_list.RowText(row);
    m_remembered = row;
    // The row is put at the top unless fewer than three rows remain from it, in which case the
    // last three rows fill the list: with 10 rows, row 8 gives top 7. With 2 rows the negative
    // result is raised to 0.
    m_list.SetTop(std::max(rows - row < kGalleryVisibleRows ? rows - kGalleryVisibleRows : row, 0));
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CDropDownList::MoveList(int x, int y, int width, int height)
{
    const int rows = GetRowCount();
    // A gallery list with fewer than three rows keeps its position and is sized to its rows at the
    // layout width. The given x, y, width and height are then ignored.
    if (!m_variant.galleryInput || rows >= kGalleryVisibleRows) {
        ::MoveWindow(ListWindow(), x, y, width, height, TRUE);
        return;
    }
    ::SetWindowPos(ListWindow(), nullptr, 0, 0, LayoutWidth(m_variant.widthItem), rows * m_variant.rowHeight,
                   SWP_NOMOVE | SWP_NOZORDER);
}

// Uses the list's parent when the button is not attached. Both are children of the dialog.
HWND CDropDownList::Dialog() const { return ::GetParent(m_hWnd ? m_hWnd : ListWindow()); }

bool CDropDownList::Busy() const { return CLayoutManager::GetInstance()->IsBusy() != FALSE; }

int CDropDownList::ItemWidth() const
{
    int width = LayoutWidth(m_variant.widthItem);
    // A non-gallery list placed for landscape on a 400-pixel-wide screen uses the fixed width of
    // 189.
    if (!m_variant.galleryInput && m_landscapePlacement && GetSystemMetrics(SM_CXSCREEN) == 400)
        width = kLandscapeListWidth;
    return width;
}

void CDropDownList::TellDialog() const { ::SendMessageW(Dialog(), WM_POPUP_PEN_UP, 0, 0); }

void CDropDownList::Click() { SendMessage(BM_CLICK, 0, 0); }

void CDropDownList::OnPenDown()
{
    // The toggle means pressing an open button closes it at pen up. Capturing the pen makes the
    // release reach the button even outside it.
    m_pressed = true;
    m_open = !m_open;
    ::SetCapture(m_hWnd);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CDropDownList::OnPenUp()
{
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    m_pressed = false;
    if (m_open)
        OpenList();
    else
        CloseList();
}

void CDropDownList::OpenList()
{
    HWND list = ListWindow();
    const int rows = GetRowCount();
    // The selection at opening is remembered so that CloseList can restore it in the gallery
    // variant when no row is chosen.
    m_remembered = GetSelection();
    if (m_variant.galleryInput) {
        // Fewer than 4 rows are all shown. Otherwise three rows are shown: with 22-pixel rows, 2
        // rows give 44 and 10 rows give 66. After showing, the dialog gets a WM_COMMAND with the
        // button's id and notification code 0.
        int height = rows < 4 ? rows * m_variant.rowHeight : kGalleryVisibleRows * m_variant.rowHeight;
        ::SetWindowPos(list, nullptr, 0, 0, LayoutWidth(m_variant.widthItem), height, SWP_NOMOVE | SWP_NOZORDER);
        m_list.ShowRow(m_remembered);
        ::ShowWindow(list, SW_SHOW);
        ::SetFocus(list);
        ::SendMessageW(Dialog(), WM_COMMAND, MAKEWPARAM(static_cast<DWORD>(::GetDlgCtrlID(m_hWnd)), 0),
                       reinterpret_cast<LPARAM>(m_hWnd));
    } else {
        // In landscape on a 400-pixel-wide screen the settings list is moved topmost beside its
        // label, 35 pixels per row.
        if (m_landscapePlacement && GetSystemMetrics(SM_CXSCREEN) == 400)
            ::SetWindowPos(list, HWND_TOPMOST, kLandscapeListAt.x, kLandscapeListAt.y, kLandscapeListWidth,
                           rows * kLandscapeRowHeight, 0);
        ::SetFocus(list);
        ::ShowWindow(list, SW_SHOW);
        m_list.ShowRow(m_remembered);
    }
    ::InvalidateRect(list, nullptr, FALSE);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CDropDownList::CloseList()
{
    HWND list = ListWindow();
    if (m_variant.galleryInput) {
        // The gallery variant restores the remembered row, so a selection moved by keys without
        // being chosen is undone. The other variant resets the top and scrolls to the current
        // selection.
        if (m_remembered >= 0)
            m_list.Select(m_remembered);
        m_list.ShowRow(m_remembered);
        ::ShowWindow(list, SW_HIDE);
        ::SetFocus(Dialog());
    } else {
        m_list.SetTop(0);
        m_list.ShowRow(GetSelection());
        ::ShowWindow(list, SW_HIDE);
        ::SetFocus(m_hWnd);
    }
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    ::SendMessageW(Dialog(), WM_DROPDOWN_CLOSED, 0, reinterpret_cast<LPARAM>(m_hWnd));
}

// Hides the list without restoring the selection or the scroll, and clears the open, pressed and
// capture state. It is used when the pen leaves the gallery button and on WM_DROPDOWN_CLOSE.
void CDropDownList::DropList()
{
    m_open = false;
    m_pressed = false;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    ::ShowWindow(ListWindow(), SW_HIDE);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    ::SendMessageW(Dialog(), WM_DROPDOWN_CLOSED, 0, reinterpret_cast<LPARAM>(m_hWnd));
}

// Does nothing when the list is already closed.
void CDropDownList::Close()
{
    if (!m_open)
        return;
    m_open = false;
    m_pressed = false;
    CloseList();
}

std::wstring CDropDownList::Placeholder() const
{
    // An id of 0 gives the fixed text "Select".
    if (!m_variant.placeholderId)
        return L"Select";
    return CLayoutManager::GetInstance()->GetString(m_variant.placeholderId);
}

void CDropDownList::Draw(HDC dc) const
{
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    DrawFace(dc, r);
}

void CDropDownList::DrawFace(HDC dc, const RECT& r) const
{
    // The pressed face takes priority over the open face, which takes priority over the normal
    // one. A face whose bitmap is not loaded falls through to the next.
    HBITMAP face = m_pressed && m_faces[1] ? m_faces[1] : (m_open && m_faces[2] ? m_faces[2] : m_faces[0]);
    skin::Draw(dc, face, r, true);
    std::wstring text = Caption();
    // A gallery button with rows but no chosen row shows an empty caption and shows the
    // placeholder only when it has no rows. Other variants show the placeholder whenever the
    // caption is empty.
    if (text.empty() && (!m_variant.galleryInput || GetRowCount() == 0))
        text = Placeholder();
    HGDIOBJ old = ::SelectObject(dc, CFontManager::GetInstance()->GetFont(m_variant.captionFontItem));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 0));
    RECT t = DropDownCaptionRect(m_variant, r);
    ::DrawTextW(dc, text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    ::SelectObject(dc, old);
}

BOOL CDropDownList::ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    const bool gallery = m_variant.galleryInput;
    switch (message) {
    case WM_LBUTTONDOWN:
    // A double-click counts as another press, so quick taps still toggle the list.
    case WM_LBUTTONDBLCLK:
        if (gallery) {
            TellDialog();
            if (Busy())
                return TRUE;
            CHapticControl::GetInstance()->PlayEffectA();
        }
        OnPenDown();
        return TRUE;
    case WM_MOUSEMOVE:
        if (gallery) {
            TellDialog();
            if (Busy())
                return TRUE;
            RECT r{};
            ::GetWindowRect(hwnd, &r);
            POINT p = PointOf(lParam);
            ::ClientToScreen(hwnd, &p);
            // In the gallery variant, moving the pen outside the button's window while the list is
            // open drops the list.
            bool inside = p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
            if (m_open && !inside)
                DropList();
        }
        return TRUE;
    case WM_LBUTTONUP:
        if (gallery) {
            TellDialog();
            if (Busy())
                return TRUE;
            CHapticControl::GetInstance()->PlayEffectB();
        }
        OnPenUp();
        return TRUE;
    // A click is a full press and release, which toggles the list. Choose relies on this to close
    // it.
    case BM_CLICK:
        OnPenDown();
        OnPenUp();
        return TRUE;
    case WM_KILLFOCUS:
        if (gallery && ::GetCapture() == hwnd)
            ::ReleaseCapture();
        m_pressed = false;
        ::InvalidateRect(hwnd, nullptr, FALSE);
        // FALSE lets default focus handling run as well.
        return FALSE;
    case WM_KEYDOWN:
        // Gallery keys go to the open list, or to the dialog when it is closed. Other variants
        // pass only F4 to the dialog and swallow every other key.
        if (gallery) {
            TellDialog();
            if (m_open)
                ::SendMessageW(ListWindow(), WM_KEYDOWN, wParam, lParam);
            else
                ::SendMessageW(Dialog(), WM_KEYDOWN, wParam, lParam);
        } else if (wParam == VK_F4) {
            ::SendMessageW(Dialog(), WM_KEYDOWN, wParam, lParam);
        }
        return TRUE;
    case WM_DROPDOWN_CLOSE:
        if (m_open)
            DropList();
        return TRUE;
    case WM_ERASEBKGND:
        result = 1;
        return TRUE;
    case WM_PAINT:
        // The face is drawn over the static-control colour.
        skin::PaintWindow(hwnd, GetSysColor(COLOR_STATIC), [&](HDC dc) { Draw(dc); });
        return TRUE;
    default:
        return FALSE;
    }
}
