/*
 * Shows a folder's image items as a paged grid of thumbnail cells, drawn with a scroll bar, pen
 * drags and arrow keys that page through rows. GridPages tracks the item count, columns, visible
 * rows and position, where the position is the first shown row; the attached scroll bar reads the
 * same GridPages. Load and Refresh recount the model and clamp the position, and Relayout also
 * rereads the column count and cell origins from the layout. A tap opens the zoom view, toggles a
 * mark, deletes an item or enters a folder, depending on the list state and where the pen lifts.
 * CThumbnailCache supplies the decoded thumbnails.
 */
#include "thumbnail_grid.h"

#include <algorithm>

#include "ImageDecoder.h"
#include "ImageUtil.h"
#include "expand_view_dialog.h"
#include "font_manager.h"
#include "gallery_messages.h"
#include "layout_manager.h"
#include "skin_draw.h"

namespace {

constexpr UINT kGridId = 30020, kBarId = 30021, kDropDownArea = 30023;
constexpr WPARAM kActionKey = 134;
constexpr COLORREF kFolderBack = RGB(0xD4, 0xD4, 0xD4);
// The scroll bar of a grid with one position stands this far out of view.
constexpr int kBarAway = 100;

// These are indexes into kImageIds and m_images. IMAGE_COUNT is the number of images.
enum Image { FRAME_CURRENT, FRAME_OTHER, MARKED, UNMARKED, DELETE_ICON, FOLDER, PARENT_FOLDER, IMAGE_COUNT };
constexpr UINT kImageIds[IMAGE_COUNT] = {1366, 1365, 1364, 1367, 1350, 1397, 1403};

void Shift(RECT* r, POINT by)
{
    r->left += by.x, r->right += by.x;
    r->top += by.y, r->bottom += by.y;
}

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The signed casts keep points above or left of the grid negative.
POINT PointOf(LPARAM lParam)
{
    return POINT{static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                 static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
}

COLORREF Background() { return ::GetSysColor(COLOR_STATIC); }

void Fill(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
}

}  // namespace

// ---- thumbnails -------------------------------------------------------------------

CThumbnailCache::CThumbnailCache() : PictureCache(kCapacity, &CThumbnailCache::Decode) { SetSize(kWidth, kHeight); }

// The file's embedded JPEG thumbnail is tried first. When that gives nothing, the whole file is
// decoded at the requested size.
HBITMAP CThumbnailCache::Decode(const std::wstring& path, int width, int height)
{
    CImageDecoder* decoder = CImageDecoder::GetInstance();
    HBITMAP bitmap = decoder->DecodeJpegThumbnailToDIB(path.c_str());
    return bitmap ? bitmap : decoder->DecodeFileToDIB(path.c_str(), width, height);
}

// ---- paging and arrows ---------------------------------------------------------

int GridPages::PositionCount(int items, int columns, bool portrait)
{
    if (columns <= 0)
        return 1;
    // Rows are rounded up, and portrait subtracts two. Example: 10 items in 4 columns give 3 rows,
    // so 3 positions in landscape and 1 in portrait. The result is never below 1, and zero columns
    // also give 1.
    int rows = (items + columns - 1) / columns;
    if (portrait)
        rows -= 2;
    return std::max(rows, 1);
}

GridCell GridArrow(WPARAM key, int c, int r, int n, int positions, GridCell from)
{
    if (c <= 0 || r <= 0 || n <= 0)
        return from;
    int p = from.position, k = from.offset;
    // `last` marks the final item, whose row may be short.
    const bool last = p * c + k == n - 1;
    switch (key) {
    case VK_RIGHT:
        // Right on the last item when it starts its row does nothing. Otherwise right wraps from
        // the last column, or from the last item, back to the start of the visible page.
        if (last && k % c == 0)
            break;
        k = (k % c == c - 1 || last) ? 0 : k + 1;
        break;
    case VK_LEFT:
        if (last) {
            if (k % c != 0)
                --k;
        } else if (k % c != 0) {
            --k;
        } else if (p == 0 && n <= c) {
            // When every item fits in one row, left from the first item wraps to the last item.
            k = n - 1;
        } else {
            // The end of the same row; the caller's clamp stops it at the last item.
            k += c - 1;
        }
        break;
    case VK_UP:
        // Up from the top visible row moves one position back. At position 0 it wraps to the last
        // position's last cell.
        if (k < c) {
            if (p == 0) {
                p = positions - 1;
                k = c * r - 1;
            } else {
                --p;
            }
        } else {
            k -= c;
        }
        if (p * c + k > n - 1)
            k = c * r - c + n % c - 1;
        break;
    case VK_DOWN:
        // Down from the bottom visible row moves one position on. From the last position it wraps
        // to the first item.
        if (k >= c * r - c) {
            if (p >= positions - 1) {
                p = 0;
                k = 0;
            } else {
                ++p;
            }
        } else {
            k += c;
        }
        // Landing past the last item also wraps to the first item.
        if (p * c + k > n - 1) {
            p = 0;
            k = 0;
        }
        break;
    default:
        break;
    }
    return GridCell{p, k};
}

// ---- the grid -------------------------------------------------------------------

CThumbnailGrid::CThumbnailGrid() = default;

CThumbnailGrid::~CThumbnailGrid()
{
    for (HBITMAP& image : m_images)
        skin::Free(image);
}

// The layout is read once the window is subclassed, so the grid is sized before the first paint.
BOOL CThumbnailGrid::Attach(HWND window)
{
    if (!window || !SubclassWindow(window))
        return FALSE;
    Relayout();
    return TRUE;
}

void CThumbnailGrid::AttachScrollBar(CSkinScrollBar* bar)
{
    // The bar gets the window and a pointer to m_paging, so it reads the same position, count and
    // columns.
    m_bar = bar;
    if (m_bar)
        m_bar->SetGrid(m_hWnd, &m_paging);
}

// Each skin image is loaded on first use and kept for the life of the grid. An id not in kImageIds
// gives nullptr.
HBITMAP CThumbnailGrid::Image(UINT id)
{
    for (int i = 0; i < IMAGE_COUNT; ++i)
        if (kImageIds[i] == id) {
            if (!m_images[i])
                m_images[i] = skin::Load(id);
            return m_images[i];
        }
    return nullptr;
}

bool CThumbnailGrid::Busy() const { return CLayoutManager::GetInstance()->IsBusy() != FALSE; }

bool CThumbnailGrid::Portrait() const { return GetSystemMetrics(SM_CYSCREEN) >= GetSystemMetrics(SM_CXSCREEN); }

void CThumbnailGrid::Relayout()
{
    CLayoutManager* layout = CLayoutManager::GetInstance();
    POINT grid{};
    // The columns and visible rows change only when the layout provides them.
    if (layout->GetPoint5(kGridId, &grid)) {
        m_paging.columns = grid.x;
        m_paging.visibleRows = grid.y;
    }
    layout->GetPointList(kGridId, &m_origins);
    m_paging.itemCount = m_model ? m_model->GetVisibleCount() : 0;
    m_paging.positionCount = GridPages::PositionCount(m_paging.itemCount, m_paging.columns, Portrait());
    // Scrolls so that the current item's row is shown, using row 0 when nothing is current.
    SetPosition(GridPages::RowOf(std::max(VisibleCurrent(), 0), m_paging.columns));
}

void CThumbnailGrid::SetPosition(int position)
{
    // The position stays in 0..positionCount-1 and is 0 when there are no positions.
    m_paging.position = std::clamp(position, 0, std::max(m_paging.positionCount - 1, 0));
}

int CThumbnailGrid::VisibleCurrent() const
{
    if (!m_model)
        return -1;
    for (int i = 0; i < m_model->GetVisibleCount(); ++i)
        if (m_model->GetItemAt(i).IsCurrent())
            return i;
    return -1;
}

void CThumbnailGrid::MakeCurrent(int visibleIndex)
{
    if (!m_model || visibleIndex < 0 || visibleIndex >= m_model->GetVisibleCount())
        return;
    // The current item is cleared in the model before the new one is set.
    m_model->SetCurrent(-1);
    m_model->GetItemAt(visibleIndex).SetCurrent(TRUE);
}

// Recounts the items and clamps the position to the new count before updating the thumb and
// repainting.
void CThumbnailGrid::Refresh()
{
    m_paging.itemCount = m_model ? m_model->GetVisibleCount() : 0;
    m_paging.positionCount = GridPages::PositionCount(m_paging.itemCount, m_paging.columns, Portrait());
    SetPosition(m_paging.position);
    if (m_bar)
        m_bar->UpdateThumb();
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CThumbnailGrid::Load(LumImageItemList* model, bool keepCurrent)
{
    m_model = model;
    // A fresh load applies the grid's filter. Keeping the current item leaves the model's filter
    // alone and scrolls to that item's row afterwards.
    if (!keepCurrent && m_model)
        m_model->SetFilterMode(m_filter);
    m_paging.position = 0;
    Refresh();
    if (keepCurrent)
        SetPosition(GridPages::RowOf(std::max(VisibleCurrent(), 0), m_paging.columns));
    if (m_bar)
        m_bar->UpdateThumb();
    PlaceScrollBar();
}

void CThumbnailGrid::SetFilter(int mode)
{
    m_filter = mode;
    if (m_model) {
        const int previous = m_model->GetFilterMode();
        m_model->SetFilterMode(mode);
        // Marks are cleared only when the filter actually changes.
        if (mode != previous)
            m_model->UnmarkAll();
    }
    m_paging.position = 0;
    Refresh();
}

void CThumbnailGrid::SetListState(int state) { m_state = state; }

void CThumbnailGrid::PlaceScrollBar()
{
    if (!m_bar || !m_bar->m_hWnd)
        return;
    POINT at{};
    SIZE size{};
    CLayoutManager* layout = CLayoutManager::GetInstance();
    if (!layout->GetPosition(kBarId, &at) || !layout->GetSize(kBarId, &size))
        return;
    // With a single position the bar is moved kBarAway pixels right, out of view.
    if (m_paging.positionCount <= 1)
        at.x += kBarAway;
    ::MoveWindow(m_bar->m_hWnd, at.x, at.y, size.cx, size.cy, TRUE);
    m_bar->UpdateThumb();
}

POINT CThumbnailGrid::CellOrigin(int slot) const
{
    // A slot outside the layout's origin list returns a point far off the window.
    return slot >= 0 && slot < static_cast<int>(m_origins.size()) ? m_origins[static_cast<size_t>(slot)] : POINT{-1000, -1000};
}

int CThumbnailGrid::CellAt(POINT p) const
{
    // Only the items on screen are tested; `end` stops at the item count on a short last page.
    // Points are made relative to each cell's origin and checked against kHitArea.
    const int first = m_paging.position * m_paging.columns;
    const int end = std::min(m_paging.columns * (m_paging.position + m_paging.visibleRows), m_paging.itemCount);
    for (int index = first; index < end; ++index) {
        POINT origin = CellOrigin(index - first);
        POINT local{p.x - origin.x, p.y - origin.y};
        if (Inside(kHitArea, local))
            return index;
    }
    return -1;
}

// ---- painting -------------------------------------------------------------------

void CThumbnailGrid::DrawCell(HDC dc, int visibleIndex, POINT origin, HFONT font)
{
    ImageFileItem& item = m_model->GetItemAt(visibleIndex);
    // The cell is composed on an off-screen canvas and copied to the window in one Present call.
    skin::Canvas cell(dc, kCellWidth, kCellHeight);
    HDC c = cell.dc();
    Fill(c, RECT{0, 0, kCellWidth, kCellHeight}, Background());
    // The current item's frame is drawn at the cell's corner and the other frame at a 2-pixel
    // inset.
    if (item.IsCurrent())
        skin::DrawAt(c, Image(kImageIds[FRAME_CURRENT]), 0, 0, true);
    else
        skin::DrawAt(c, Image(kImageIds[FRAME_OTHER]), 2, 2, true);

    const bool picture = item.GetType() != ImageFileItem::TYPE_NONE;
    // Pictures come from the cache. Folders use a skin image, with a separate one for "..".
    HBITMAP thumb = picture ? m_cache.Get(item.GetPath())
                            : Image(kImageIds[item.GetName() == L".." ? PARENT_FOLDER : FOLDER]);
    Fill(c, kThumbArea, picture ? RGB(0, 0, 0) : kFolderBack);
    if (thumb) {
        SIZE size = skin::SizeOf(thumb);
        const int areaW = kThumbArea.right - kThumbArea.left, areaH = kThumbArea.bottom - kThumbArea.top;
        RECT place{};
        CImageUtil::CalcScaledRect(&place, areaW, areaH, size.cx, size.cy);
        Shift(&place, POINT{kThumbArea.left, kThumbArea.top});
        // Thumbnails larger than the area are scaled into place; smaller ones are drawn at their
        // own size from place's corner. The transparency flag is set only for folder images.
        if (size.cx > areaW || size.cy > areaH)
            skin::Draw(c, thumb, place, !picture);
        else
            skin::DrawAt(c, thumb, place.left, place.top, !picture);
    }

    HGDIOBJ old = ::SelectObject(c, font);
    ::SetBkMode(c, TRANSPARENT);
    ::SetTextColor(c, RGB(0, 0, 0));
    RECT name = kNameArea;
    ::DrawTextW(c, item.GetName().c_str(), -1, &name,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    ::SelectObject(c, old);

    if (picture) {
        // Delete mode shows the delete icon in its own rect; otherwise the mark state picks
        // between the marked and unmarked icons.
        const bool deleting = m_state == GALLERY_DELETE;
        const RECT& icon = deleting ? kDeleteIcon : kMarkIcon;
        UINT id = deleting ? kImageIds[DELETE_ICON] : kImageIds[item.IsMarked() ? MARKED : UNMARKED];
        skin::Draw(c, Image(id), icon, true);
    }
    cell.Present(dc, origin.x, origin.y);
}

void CThumbnailGrid::Draw(HDC dc)
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    Fill(dc, client, Background());
    if (!m_model)
        return;
    const int first = m_paging.position * m_paging.columns;
    // Only the rows from the current position to the visible row count are drawn, and no further
    // than the last item.
    const int end = std::min(m_paging.columns * (m_paging.position + m_paging.visibleRows), m_paging.itemCount);
    // One look for the font: it follows the language file.
    HFONT font = CFontManager::GetInstance()->GetFont(kGridId);
    for (int index = first; index < end; ++index)
        DrawCell(dc, index, CellOrigin(index - first), font);
}

// ---- input ----------------------------------------------------------------------

void CThumbnailGrid::OnPenDown(POINT p)
{
    if (Busy())
        return;
    // The current item before the press is kept so a release elsewhere can restore it.
    m_previousCurrent = m_model ? m_model->FindCurrent() : -1;
    int index = CellAt(p);
    // Items with an empty name cannot be pressed.
    if (index >= 0 && !m_model->GetItemAt(index).GetName().empty()) {
        m_penDownItem = index;
        MakeCurrent(index);
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
    m_lastPen = p;
    m_drag = 0;
    ::SendMessageW(GetParent(), WM_GALLERY_GRID_TOUCHED, 0, 0);
}

void CThumbnailGrid::OnPenMove(POINT p)
{
    // With fewer than two positions there is nothing to page, so moves are ignored.
    if (Busy() || m_paging.positionCount < 2)
        return;
    // The point (-1, -1) means no previous pen point; the first move only records one.
    if (m_lastPen.x == -1 && m_lastPen.y == -1) {
        m_lastPen = p;
        return;
    }
    SIZE size{};
    CLayoutManager::GetInstance()->GetSize(kGridId, &size);
    // Upward drag is accumulated in pixels. Example: a 300-pixel grid gives a step of 100, so 100
    // pixels up moves one position on and more than 100 down moves one back. Each page change
    // resets the sum.
    const int step = std::max(static_cast<int>(size.cy / 3), 1);
    m_drag += m_lastPen.y - p.y;
    int position = m_paging.position;
    if (m_drag >= step)
        ++position;
    else if (m_drag < -step)
        --position;
    position = std::clamp(position, 0, m_paging.positionCount - 1);
    if (position != m_paging.position) {
        m_paging.position = position;
        m_drag = 0;
        Refresh();
    }
    m_lastPen = p;
}

void CThumbnailGrid::OnPenUp(POINT p)
{
    if (Busy())
        return;
    const int index = CellAt(p);
    // The release must be on the same item as the press; otherwise the previous current item is
    // restored.
    if (!m_model || index < 0 || index != m_penDownItem) {
        if (m_model)
            m_model->SetCurrent(m_previousCurrent);
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    } else {
        ImageFileItem item = m_model->GetItemAt(index);
        POINT origin = CellOrigin(index - m_paging.position * m_paging.columns);
        POINT local{p.x - origin.x, p.y - origin.y};
        const bool deleting = m_state == GALLERY_DELETE;
        const bool onIcon = Inside(deleting ? kDeleteIcon : kMarkIcon, local);
        if (item.GetType() == ImageFileItem::TYPE_NONE) {
            // Tapping a folder rescans the model at that path and reloads it, which applies the
            // grid's filter.
            m_model->Rescan(item.GetPath().c_str());
            Load(m_model, false);
            ::SendMessageW(GetParent(), WM_GALLERY_FOLDER_ENTERED, 0, 0);
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
        } else if (!onIcon && !deleting) {
            OpenZoomView();
        } else if (onIcon && !deleting) {
            ImageFileItem& record = m_model->GetItemAt(index);
            // Marking stops at kGalleryMarkLimit and the parent is told instead; unmarking is
            // always allowed.
            if (!record.IsMarked() && m_model->GetMarkedCount() >= kGalleryMarkLimit)
                ::SendMessageW(GetParent(), WM_GALLERY_MARK_LIMIT, 0, 0);
            else
                record.ToggleMarked();
            RECT area = kMarkIcon;
            Shift(&area, origin);
            ::InvalidateRect(m_hWnd, &area, FALSE);
        } else if (onIcon) {
            DeleteAt(index);
        }
    }
    // The pen state is reset on every release, so the next move starts from the -1 sentinel.
    m_drag = 0;
    m_lastPen = POINT{-1, -1};
    m_penDownItem = -1;
    m_previousCurrent = -1;
}

void CThumbnailGrid::OpenZoomView()
{
    INT_PTR result;
    if (m_expandRunner) {
        // When m_expandRunner is set it replaces the zoom dialog and gets the list state.
        result = m_expandRunner(m_state);
    } else {
        ExpandViewDialog zoom(*m_model);
        zoom.SetMode(m_state);
        zoom.SetInactivity(m_inactivity);
        result = zoom.DoModal(GetParent());
    }
    // Makes the next paint repaint the parent's drop-down area, which the zoom view covered.
    m_viewShown = true;
    // Back from the results state ends the gallery with 0, and an exit result ends it with 3. Any
    // other result reloads the grid with the current item kept.
    if (m_state == GALLERY_RESULTS && result == EXPAND_VIEW_BACK) {
        if (m_endGallery)
            m_endGallery(0);
        return;
    }
    if (result == EXPAND_VIEW_EXIT) {
        if (m_endGallery)
            m_endGallery(3);
        return;
    }
    Load(m_model, true);
    ::SendMessageW(GetParent(), WM_GALLERY_GRID_TOUCHED, 0, 0);
}

void CThumbnailGrid::DeleteAt(int visibleIndex)
{
    // The item is copied before removal, so no reference into the list is held across RemoveItem.
    ImageFileItem item = m_model->GetItemAt(visibleIndex);
    m_model->RemoveItem(item, TRUE);
    const int left = m_model->GetVisibleCount();
    // The current item stays at the same index, or moves to the last item when the deleted one was
    // at the end. Example: deleting index 5 of 6 leaves 5 items and makes index 4 current.
    MakeCurrent(left > 1 ? std::min(visibleIndex, left - 1) : 0);
    Load(m_model, true);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CThumbnailGrid::BringCurrentIntoView()
{
    const int current = VisibleCurrent();
    // When nothing is current, the grid goes to the first page and the first item becomes current.
    if (current < 0) {
        m_paging.position = 0;
        MakeCurrent(0);
        return;
    }
    const int row = GridPages::RowOf(current, m_paging.columns);
    if (row < m_paging.position || row >= m_paging.position + m_paging.visibleRows)
        SetPosition(row);
}

void CThumbnailGrid::OnKeyDown(WPARAM key)
{
    if (Busy() || !m_model)
        return;
    // Before a key is handled, the current item is scrolled into view so the arrow movement starts
    // from a shown cell.
    BringCurrentIntoView();
    if (key == VK_F4) {
        ::SendMessageW(GetParent(), WM_KEYDOWN, key, 0);
        return;
    }
    if (key == kActionKey) {
        if (m_state == GALLERY_DELETE)
            return;
        const int current = VisibleCurrent();
        // The action key replays a press and release at the current cell's origin. In delete mode
        // it does nothing.
        POINT at = CellOrigin(current - m_paging.position * m_paging.columns);
        OnPenDown(at);
        OnPenUp(at);
        return;
    }
    if (key < VK_LEFT || key > VK_DOWN || m_paging.itemCount == 0)
        return;
    const int c = m_paging.columns;
    GridCell from{m_paging.position, VisibleCurrent() - m_paging.position * c};
    GridCell to = GridArrow(key, c, m_paging.visibleRows, m_paging.itemCount, m_paging.positionCount, from);
    // GridArrow's result is clamped to a real item, and the page then moves if that item's row is
    // outside it.
    const int index = std::clamp(to.position * c + to.offset, 0, m_paging.itemCount - 1);
    SetPosition(to.position);
    const int row = GridPages::RowOf(index, c);
    if (row < m_paging.position || row >= m_paging.position + m_paging.visibleRows)
        SetPosition(row);
    MakeCurrent(index);
    Refresh();
}

BOOL CThumbnailGrid::ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_KEYDOWN:
        ::SendMessageW(GetParent(), WM_POPUP_PEN_UP, 0, 0);
        if (message == WM_LBUTTONDOWN)
            OnPenDown(PointOf(lParam));
        else if (message == WM_MOUSEMOVE)
            OnPenMove(PointOf(lParam));
        else if (message == WM_LBUTTONUP)
            OnPenUp(PointOf(lParam));
        else
            OnKeyDown(wParam);
        return TRUE;
    case WM_KEYUP:
        return TRUE;
    case WM_VSCROLL:
        // The bar's thumb position is taken as the new row position and clamped by SetPosition.
        SetPosition(static_cast<SHORT>(HIWORD(wParam)));
        Refresh();
        return TRUE;
    case WM_SIZE:
        // After a resize, the next erase fills the background once more. Later erases skip the
        // fill until the next resize.
        m_backgroundPainted = false;
        return FALSE;
    case WM_ERASEBKGND:
        if (!m_backgroundPainted) {
            RECT client{};
            ::GetClientRect(hwnd, &client);
            Fill(reinterpret_cast<HDC>(wParam), client, Background());
            m_backgroundPainted = true;
        }
        result = 1;
        return TRUE;
    case WM_PAINT: {
        if (m_viewShown) {
            RECT area{};
            if (CLayoutManager::GetInstance()->GetRect(kDropDownArea, &area))
                ::InvalidateRect(GetParent(), &area, FALSE);
            m_viewShown = false;
        }
        const bool landscape = !Portrait();
        // Two columns in landscape or four in portrait means the screen has turned since the
        // layout was read.
        if ((landscape && m_paging.columns == 2) || (!landscape && m_paging.columns == 4)) {
            // The layout is stale after a turn.
            Relayout();
            ::InvalidateRect(hwnd, nullptr, FALSE);
        }
        skin::PaintWindow(hwnd, Background(), [this](HDC dc) { Draw(dc); });
        return TRUE;
    }
    default:
        return FALSE;
    }
}
