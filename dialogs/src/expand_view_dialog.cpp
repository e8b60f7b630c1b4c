// The zoomable picture view.
#include "expand_view_dialog.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "dialog_messages.h"
#include "expand_view_impl.h"
#include "font_manager.h"
#include "layout_manager.h"
#include "result_controls.h"
#include "skin_draw.h"

namespace {

// Layout elements.
constexpr UINT kMarkBox = 30026, kName = 30027, kArea = 30028, kInset = 30072, kMarkBoxZoomed = 30081,
               kNameZoomed = 30082, kNextArrow = 30083, kPrevArrow = 30084, kDots = 30085, kPopupArea = 1010;
// Bitmaps.
constexpr UINT kMarked = 1364, kUnmarked = 1367, kNextArrowImage = 1652, kPrevArrowImage = 1653, kDotCurrent = 1654,
               kDotOther = 1655;
// Popup kind passed to CInfoPopup::SetUp when marking one more record would pass kMarkLimit.
constexpr int kPopupKindMarkLimit = 6;
// The view's own hot key, and the volume keys it borrows for zooming.
constexpr int kOwnHotKey = 16577;
// Registered on the dialog's window under kOwnHotKey in OnInitDialog and unregistered again in
// OnDestroy; ProcessWindowMessage swallows WM_HOTKEY while the view runs.
constexpr UINT kOwnHotKeyVk = 196, kOwnHotKeyModifiers = 0x1008;
// System colour index passed to GetSysColor for the background OnPaint fills before drawing
// anything.
constexpr int kBackgroundColour = 25;

// Registers the dialog template and both menu bars once per process, however many views are built;
// the constructor calls it before DoModal needs them.
void RegisterExpandViewResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterStaticDialog(IDD_EXPAND_VIEW, L"Textiva", {IDC_EXPAND_POPUP});
        plat::RegisterMenuBarTemplate(
            {IDM_EXPAND_RESULTS, {{CMD_EXPAND_THUMBNAIL, L"Thumbnail"}, {CMD_EXPAND_RESULT, L"Result"}}});
        plat::RegisterMenuBarTemplate(
            {IDM_EXPAND_GALLERY, {{CMD_EXPAND_THUMBNAIL, L"Thumbnail"}, {CMD_EXPAND_DELETE, L"Delete"}}});
    });
}

// Half-open test: a point on the right or bottom edge is outside, matching how RECT extents are
// counted.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Bounding rectangle of both, so InvalidateContent can repaint mark box, area and name in one
// call.
RECT Union(const RECT& a, const RECT& b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

SIZE SizeOf(HBITMAP bitmap) { return skin::SizeOf(bitmap); }

// The visible index of the current record; -1 when it is not visible.
int VisibleCurrent(LumImageItemList& list)
{
    for (int i = 0; i < list.GetVisibleCount(); ++i)
        if (list.GetItemAt(i).IsCurrent())
            return i;
    return -1;
}

}  // namespace

// A side already inside its bound is kept and the other is scaled to its bound; if that
// overshoots, the other side sets the scale instead. Example: 640x480 into 240x180 takes byWidth,
// 240 by 480*240/640=180; since 180 reaches H, the width is recomputed as 640*180/480=240, giving
// 240x180. 100x400 into 240x180 takes byHeight: 180 high and 100*180/400=45 wide.
SIZE FitPictureSize(SIZE size, SIZE bounds)
{
    // Negative sides count as zero before the unsigned casts, so a 0x0 or negative size ends as
    // 1x1.
    auto w = static_cast<unsigned>(std::max<LONG>(size.cx, 0)), h = static_cast<unsigned>(std::max<LONG>(size.cy, 0));
    auto W = static_cast<unsigned>(std::max<LONG>(bounds.cx, 0)), H = static_cast<unsigned>(std::max<LONG>(bounds.cy, 0));
    unsigned ow = w, oh = h;
    // Height sets the scale and width follows; a picture with no height takes the full width
    // bound.
    auto byHeight = [&] {
        oh = H;
        ow = h ? w * H / h : W;
        if (ow >= W) {
            ow = W;
            oh = w ? h * W / w : H;
        }
    };
    auto byWidth = [&] {
        ow = W;
        oh = w ? h * W / w : H;
        if (oh >= H) {
            oh = H;
            ow = h ? w * H / h : W;
        }
    };
    // Only a picture larger than its bounds on both sides lets its shape choose: taller than wide
    // scales by height, otherwise by width.
    if (w <= W && h <= H) {
        // smaller in both: as it is
    } else if (w <= W) {
        byHeight();
    } else if (h <= H) {
        byWidth();
    } else if (w < h) {
        byHeight();
    } else {
        byWidth();
    }
    return SIZE{static_cast<LONG>(std::max(ow, 1u)), static_cast<LONG>(std::max(oh, 1u))};
}

CExpandViewDialog::CExpandViewDialog(LumImageItemList& pictures)
    : CDialogImpl(IDD_EXPAND_VIEW), m_list(pictures), m_full(1, &PictureCache::DecodeFull), m_screen(10, &PictureCache::DecodeForScreen)
{
    RegisterExpandViewResources();
    CInfoPopup::ResetOrientation(CInfoPopup::VARIANT_B_ZOOM);
    // m_levels becomes 1.0, 0.9, 0.81 and on by factors of 0.9, down to about 0.53 for the last of
    // kZoomSteps; each is the share of the fitted picture the zoom window covers.
    double level = 1.0;
    for (double& l : m_levels) {
        l = level;
        level *= 0.9;
    }
}

CExpandViewDialog::~CExpandViewDialog()
{
    // A window that still exists is destroyed first, which runs OnDestroy through WM_DESTROY;
    // m_back is freed afterwards in any case.
    if (m_hWnd && ::IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
    skin::Free(m_back);
}

void CExpandViewDialog::SetDecoders(PictureCache::Decoder screen, PictureCache::Decoder full)
{
    m_screen.SetDecoder(std::move(screen));
    m_full.SetDecoder(std::move(full));
}

RECT CExpandViewDialog::Place(UINT id) const { return LayoutPlace(id); }

// ScreenBitmap, FullBitmap, OnPenDown and OnPaint each treat a null result here as no picture.
ImageFileItem* CExpandViewDialog::Current() const { return m_list.GetRecord(m_list.FindCurrent()); }

HBITMAP CExpandViewDialog::ScreenBitmap()
{
    ImageFileItem* item = Current();
    return item ? m_screen.Get(item->GetPath()) : nullptr;
}

HBITMAP CExpandViewDialog::FullBitmap()
{
    ImageFileItem* item = Current();
    return item ? m_full.Get(item->GetPath()) : nullptr;
}

bool CExpandViewDialog::PopupShown() const { return m_popup.m_hWnd && ::IsWindowVisible(m_popup.m_hWnd); }

// Resets the shared inactivity counter on any pen or key input; without an attached counter it
// does nothing.
void CExpandViewDialog::Touch()
{
    if (m_inactivity)
        *m_inactivity = kInactivityReset;
}

void CExpandViewDialog::InvalidateContent()
{
    // Uses the places of the current zoom state; OnKeyDown calls it after the change and then
    // repaints the whole client as well.
    RECT r = Union(Union(Place(m_zoomed ? kMarkBoxZoomed : kMarkBox), Place(kArea)), Place(m_zoomed ? kNameZoomed : kName));
    InvalidateRect(m_hWnd, &r, FALSE);
}

LRESULT CExpandViewDialog::OnInitDialog()
{
    // The volume keys zoom here: whoever holds them lends them for the view's life.
    const UINT borrowed[2] = {VK_F6, VK_F7};
    // For each borrowed key, lent is true only when a holder was found and its registration
    // removed, so OnDestroy gives back only keys actually taken.
    for (size_t i = 0; i < 2; ++i) {
        LentKey& k = m_lent[i];
        k.vk = borrowed[i];
        k.lent = plat::FindHotKey(0, k.vk, &k.holder, &k.id) && UnregisterHotKey(k.holder, k.id);
    }
    // m_ownHotKey records success, so OnDestroy unregisters only what was registered.
    m_ownHotKey = RegisterHotKey(m_hWnd, kOwnHotKey, kOwnHotKeyModifiers, kOwnHotKeyVk);
    m_menuBar = ReplaceMenuBar(m_hWnd, nullptr, m_mode == EXPAND_MODE_RESULTS ? IDM_EXPAND_RESULTS : IDM_EXPAND_GALLERY);
    // The same choice is kept in m_menuBarId for MenuBarId().
    m_menuBarId = m_mode == EXPAND_MODE_RESULTS ? IDM_EXPAND_RESULTS : IDM_EXPAND_GALLERY;
    // Subclassed before Layout, which moves and sizes the popup's window.
    m_popup.SubclassWindow(GetDlgItem(IDC_EXPAND_POPUP));
    Layout();
    // FALSE: the dialog manager is not asked to set the default focus.
    return FALSE;
}

void CExpandViewDialog::Layout()
{
    CLayoutManager* layout = CLayoutManager::GetInstance();
    POINT origin{}, size{};
    layout->GetPoint1(IDD_EXPAND_VIEW, &origin);
    layout->GetPoint2(IDD_EXPAND_VIEW, &size);
    ::SetWindowPos(m_hWnd, nullptr, origin.x, origin.y, size.x, size.y, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT area = Place(kArea);
    // The screen-size pictures are decoded for the area's current size, so a new layout changes
    // their size here.
    m_screen.SetSize(area.right - area.left, area.bottom - area.top);
    // The popup's place lies past a portrait dialog's edge: it is moved in.
    RECT popup = FitInClient(m_hWnd, Place(kPopupArea));
    ::SetWindowPos(m_popup.m_hWnd, HWND_TOP, popup.left, popup.top, popup.right - popup.left, popup.bottom - popup.top,
                   SWP_NOACTIVATE);
    // m_back is rebuilt at the popup's size on every layout; OnPaint fills it with what lies under
    // the popup.
    skin::Free(m_back);
    HDC screen = ::GetDC(m_hWnd);
    m_back = ::CreateCompatibleBitmap(screen, popup.right - popup.left, popup.bottom - popup.top);
    ::ReleaseDC(m_hWnd, screen);
    // The full repaint also refreshes m_back.
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CExpandViewDialog::OnDestroy()
{
    DestroyMenuBarMenu(m_menuBar);
    // Keys go back, with no modifiers, only to holders that still exist; a null holder is
    // re-registered as it is.
    for (const LentKey& k : m_lent)
        if (k.lent && (!k.holder || ::IsWindow(k.holder)))
            RegisterHotKey(k.holder, k.id, 0, k.vk);
    // Cleared so that a second pass cannot register the keys again.
    m_lent = {};
    if (m_ownHotKey)
        UnregisterHotKey(m_hWnd, kOwnHotKey);
    m_ownHotKey = false;
    skin::Free(m_back);
    m_screen.Clear();
    m_full.Clear();
}

void CExpandViewDialog::End(INT_PTR result)
{
    // Recorded for EndResult() before EndDialog; both timers are killed so neither fires into a
    // closing dialog, and the busy flag a mark-limit popup set is cleared.
    m_endResult = result;
    KillTimer(TM_POPUP_CLOSE);
    KillTimer(TM_DOUBLE_TAP);
    CLayoutManager::GetInstance()->SetBusy(FALSE);
    EndDialog(result);
}

void CExpandViewDialog::Step(int direction)
{
    int n = m_list.GetVisibleCount();
    // With no visible records nothing moves and zoom is kept.
    if (n < 1)
        return;
    int v = VisibleCurrent(m_list);
    // When no visible record is current, forward starts at index 0 and back at the last: v=-1
    // gives (-1+1+n)%n=0, v=0 gives (0-1+n)%n=n-1.
    if (v < 0)
        v = direction > 0 ? -1 : 0;
    // One round at most: a list of folders alone ends where it started.
    for (int k = 0; k < n; ++k) {
        // Wraps both ways: n=3, v=2 and direction 1 give (2+1+3)%3=0. TYPE_NONE records are made
        // current in passing and skipped while the round lasts.
        v = (v + direction + n) % n;
        m_list.SetCurrent(-1);
        ImageFileItem& item = m_list.GetItemAt(v);
        item.SetCurrent(TRUE);
        if (item.GetType() != ImageFileItem::TYPE_NONE)
            break;
    }
    // A change of picture always leaves zoom and resets step, drag and pan.
    EndZoom();
}

void CExpandViewDialog::EndZoom()
{
    m_zoomed = false;
    m_dragged = false;
    m_step = 0;
    m_pan = POINT{0, 0};
}

void CExpandViewDialog::ZoomIn()
{
    HBITMAP full = FullBitmap();
    std::fprintf(stderr, "[LumOCR] BITMAP : %p\n", static_cast<void*>(full));
    // Without a full-size picture, zoom is not entered and the step is kept.
    if (!full)
        return;
    // The first zoom-in only enters zoom at step 0 (level 1.0, the whole fitted picture); later
    // ones advance one step each, stopping at kZoomSteps - 1 = 6.
    if (!m_zoomed) {
        m_step = 0;
        m_zoomed = true;
    } else {
        m_step = std::min(m_step + 1, kZoomSteps - 1);
    }
}

void CExpandViewDialog::ZoomOut()
{
    HBITMAP full = FullBitmap();
    std::fprintf(stderr, "[LumOCR] BITMAP : %p\n", static_cast<void*>(full));
    // Nothing to undo when not zoomed or without a full picture; from step 0 a zoom-out leaves
    // zoom altogether.
    if (!m_zoomed || !full)
        return;
    if (m_step == 0)
        EndZoom();
    else
        --m_step;
}

void CExpandViewDialog::OnKeyDown(WPARAM key)
{
    // Touch comes before the busy test, so input while the popup shows still counts as activity
    // but does nothing else.
    Touch();
    if (CLayoutManager::GetInstance()->IsBusy())
        return;
    // Up or F7 zoom in, down or F6 zoom out; F4 ends with EXPAND_VIEW_EXIT and returns before
    // repainting, and any other key changes nothing.
    switch (key) {
    case VK_LEFT: Step(-1); break;
    case VK_RIGHT: Step(1); break;
    case VK_UP:
    case VK_F7: ZoomIn(); break;
    case VK_DOWN:
    case VK_F6: ZoomOut(); break;
    case VK_F4: End(EXPAND_VIEW_EXIT); return;
    default: return;
    }
    InvalidateContent();
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CExpandViewDialog::ShowMarkLimit()
{
    // The busy flag makes key and pen handlers return at once until OnPopupDone clears it; the
    // popup gets m_back as its backdrop and is closed when TM_POPUP_CLOSE fires.
    CLayoutManager::GetInstance()->SetBusy(TRUE);
    EnableSoftKeys(m_menuBar, false);
    m_popup.SetUp(CLayoutManager::GetInstance()->GetResource(), kPopupKindMarkLimit, m_back, m_hWnd);
    ::SetWindowPos(m_popup.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    ::InvalidateRect(m_popup.m_hWnd, nullptr, FALSE);
    SetTimer(TM_POPUP_CLOSE, kPopupCloseMs);
}

void CExpandViewDialog::OnPopupDone()
{
    // Reached through WM_POPUP_DONE from the TM_POPUP_CLOSE timer; undoes each step of
    // ShowMarkLimit.
    KillTimer(TM_POPUP_CLOSE);
    ::ShowWindow(m_popup.m_hWnd, SW_HIDE);
    CLayoutManager::GetInstance()->SetBusy(FALSE);
    EnableSoftKeys(m_menuBar, true);
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CExpandViewDialog::OnPenDown(POINT pt)
{
    Touch();
    if (CLayoutManager::GetInstance()->IsBusy())
        return;
    ImageFileItem* item = Current();
    // A tap on the mark box toggles the current record's mark; marking one more when kMarkLimit
    // (20) are already marked shows the popup instead, while unmarking is always allowed.
    if (item && Inside(Place(m_zoomed ? kMarkBoxZoomed : kMarkBox), pt)) {
        if (!item->IsMarked() && m_list.GetMarkedCount() >= kMarkLimit)
            ShowMarkLimit();
        else
            item->SetMarked(!item->IsMarked());
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return;
    }
    // Only unzoomed taps inside the area start a swipe, judged at pen-up.
    if (!m_zoomed && Inside(Place(kArea), pt))
        m_swipe = pt;
}

void CExpandViewDialog::OnPenMove(POINT pt)
{
    Touch();
    if (!m_zoomed || CLayoutManager::GetInstance()->IsBusy())
        return;
    // The first move after a pen-up only records the start point and sets m_dragged, which from
    // then on places the window from m_pan instead of centring it.
    if (m_drag.x < 0 && m_drag.y < 0) {
        m_drag = pt;
        m_dragged = true;
        return;
    }
    // Screen deltas are added to m_pan unscaled and opposite to the pen's motion: moving the pen
    // 10 pixels left adds 10 to m_pan.x; PaintZoomed clamps the result.
    m_pan.x += m_drag.x - pt.x;
    m_pan.y += m_drag.y - pt.y;
    m_drag = pt;
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CExpandViewDialog::OnPenUp(POINT pt)
{
    Touch();
    if (CLayoutManager::GetInstance()->IsBusy())
        return;
    // While zoomed a pen-up ends a drag; a second pen-up within kDoubleTapMs sets step 0 and sends
    // VK_DOWN, whose ZoomOut then leaves zoom entirely. The timer's expiry clears m_tapPending.
    if (m_zoomed) {
        m_drag = POINT{-1, -1};
        if (!m_tapPending) {
            m_tapPending = true;
            SetTimer(TM_DOUBLE_TAP, kDoubleTapMs);
        } else {
            m_tapPending = false;
            KillTimer(TM_DOUBLE_TAP);
            m_step = 0;
            SendMessage(WM_KEYDOWN, VK_DOWN, 0);
        }
        return;
    }
    // A pending swipe is judged by horizontal travel against a third of the area's width. Example:
    // area 240 wide, third 80; pen down at x=200 and up at x=100 gives d=100 > 80, so VK_RIGHT and
    // the next record; travel of 80 or less counts as a tap and zooms in through VK_UP.
    if (m_swipe.x >= 0 || m_swipe.y >= 0) {
        RECT area = Place(kArea);
        int third = (area.right - area.left) / 3;
        int d = m_swipe.x - pt.x;
        m_swipe = POINT{-1, -1};
        m_drag = POINT{-1, -1};
        if (d < 0 && -d > third)
            SendMessage(WM_KEYDOWN, VK_LEFT, 0);
        else if (d > 0 && d > third)
            SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
        else
            SendMessage(WM_KEYDOWN, VK_UP, 0);
    }
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CExpandViewDialog::Delete()
{
    int v = VisibleCurrent(m_list);
    if (v < 0)
        return;  // nothing shown is current: nothing to delete
    // Held by value, so what RemoveItem receives is not a reference into the list it changes.
    ImageFileItem gone = m_list.GetItemAt(v);
    m_list.RemoveItem(gone, TRUE);
    // Both caches are keyed by path and emptied, as the list has changed.
    m_screen.Clear();
    m_full.Clear();
    int left = m_list.GetVisibleCount();
    // The record at the deleted index becomes current, or the one before it when the last was
    // deleted: 5 visible, deleting index 4 leaves 4 and makes index 3 current. With fewer than two
    // left, index 0 is used.
    if (left < 2) {
        m_list.SetCurrent(0);
    } else {
        m_list.SetCurrent(-1);
        m_list.GetItemAt(v < left ? v : v - 1).SetCurrent(TRUE);
    }
    End(EXPAND_VIEW_OTHER);
}

void CExpandViewDialog::OnCommand(WORD id, WORD code)
{
    switch (id) {
    // Thumbnail ends with EXPAND_VIEW_OTHER in results mode and EXPAND_VIEW_BACK in gallery mode.
    case CMD_EXPAND_THUMBNAIL: End(m_mode == EXPAND_MODE_RESULTS ? EXPAND_VIEW_OTHER : EXPAND_VIEW_BACK); break;
    case CMD_EXPAND_RESULT: End(EXPAND_VIEW_BACK); break;
    case CMD_EXPAND_DELETE:
        if (!CLayoutManager::GetInstance()->IsBusy())
            Delete();
        break;
    case IDOK:
        // IDOK ends the view only when the high word of wParam is nonzero.
        if (code)
            End(EXPAND_VIEW_BACK);
        break;
    default: break;
    }
}

void CExpandViewDialog::PaintZoomed(HDC dc, const RECT& area, HBITMAP screen, HBITMAP full)
{
    SIZE s1 = SizeOf(screen), s2 = SizeOf(full);
    // Every side is kept at least 1, as they divide below.
    LONG w1 = std::max<LONG>(s1.cx, 1), h1 = std::max<LONG>(s1.cy, 1), w2 = std::max<LONG>(s2.cx, 1),
         h2 = std::max<LONG>(s2.cy, 1);
    // The area's shape fitted into the screen picture gives the zoom window at level 1.0 in
    // screen-picture pixels, and the step's level shrinks it. Example: screen and area 240x180,
    // full 2400x1800, step 1 (0.9): window 216x162 centred at (12,9), so part is
    // (120,90)-(2280,1710) of the full picture.
    SIZE window = FitPictureSize(SIZE{area.right - area.left, area.bottom - area.top}, SIZE{w1, h1});
    double level = m_levels[static_cast<size_t>(m_step)];
    auto ww = static_cast<LONG>(window.cx * level), wh = static_cast<LONG>(window.cy * level);
    // The pan, in full-picture pixels, is clamped inside the full picture and scaled to
    // screen-picture pixels; it is used only after the first drag, and until then the window is
    // centred.
    LONG x = std::clamp<LONG>(m_pan.x, 0, w2 - 1), y = std::clamp<LONG>(m_pan.y, 0, h2 - 1);
    LONG cx = m_dragged ? x * w1 / w2 : (w1 - ww) / 2;
    LONG cy = m_dragged ? y * w1 / w2 : (h1 - wh) / 2;
    // Pulled back so the window never passes the right or bottom edge of the screen picture.
    if (cx + ww > w1)
        cx = w1 - ww;
    if (cy + wh > h1)
        cy = h1 - wh;
    RECT part{cx * w2 / w1, cy * w2 / w1, (cx + ww) * w2 / w1, (cy + wh) * w2 / w1};
    // The window in full-picture pixels is kept for ZoomWindow() and becomes the new pan, so the
    // next drag starts from where the window really lies.
    m_window = part;
    m_pan = POINT{part.left, part.top};
    HDC mem = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(mem, full);
    ::StretchBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, mem, part.left, part.top,
                 part.right - part.left, part.bottom - part.top, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    // The overview: the whole picture small, the shown window framed in red.
    RECT inset = Place(kInset);
    SIZE small = FitPictureSize(SIZE{w1, h1}, SIZE{inset.right - inset.left, inset.bottom - inset.top});
    RECT overview{inset.left, inset.top, inset.left + small.cx, inset.top + small.cy};
    skin::Draw(dc, screen, overview, false);
    // The overview frame is the zoom window scaled from screen-picture to overview pixels, drawn
    // as four one-pixel red strips on its inner edge.
    RECT frame{overview.left + cx * small.cx / w1, overview.top + cy * small.cy / h1,
               overview.left + (cx + ww) * small.cx / w1, overview.top + (cy + wh) * small.cy / h1};
    HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
    const RECT strips[4] = {{frame.left, frame.top, frame.right, frame.top + 1},
                            {frame.left, frame.top, frame.left + 1, frame.bottom},
                            {frame.right - 1, frame.top, frame.right, frame.bottom},
                            {frame.left, frame.bottom - 1, frame.right, frame.bottom}};
    for (const RECT& strip : strips)
        ::FillRect(dc, &strip, red);
    ::DeleteObject(red);
    std::vector<POINT> dots;
    if (CLayoutManager::GetInstance()->GetPointList(kDots, &dots)) {
        HBITMAP current = skin::Load(kDotCurrent), other = skin::Load(kDotOther);
        for (size_t i = 0; i < dots.size(); ++i) {
            // One dot per layout point; the dot of the current step uses the current image and
            // sits 4 pixels higher.
            bool now = static_cast<int>(i) == m_step;
            skin::DrawAt(dc, now ? current : other, dots[i].x, dots[i].y - (now ? 4 : 0), true);
        }
        skin::Free(current);
        skin::Free(other);
    }
}

void CExpandViewDialog::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    skin::Canvas canvas(dc, client.right, client.bottom);
    HBRUSH face = ::CreateSolidBrush(::GetSysColor(kBackgroundColour));
    ::FillRect(canvas.dc(), &client, face);
    ::DeleteObject(face);
    RECT area = Place(kArea);
    HBITMAP screen = ScreenBitmap();
    // The full-size picture is decoded only while zoomed; zoomed painting needs both pictures, and
    // otherwise the screen picture is drawn centred with the two arrows.
    HBITMAP full = m_zoomed ? FullBitmap() : nullptr;
    if (m_zoomed && screen && full) {
        PaintZoomed(canvas.dc(), area, screen, full);
    } else {
        SIZE s = SizeOf(screen);
        skin::DrawAt(canvas.dc(), screen, area.left + (area.right - area.left - s.cx) / 2,
                     area.top + (area.bottom - area.top - s.cy) / 2, false);
        RECT next = Place(kNextArrow), prev = Place(kPrevArrow);
        HBITMAP nextImage = skin::Load(kNextArrowImage), prevImage = skin::Load(kPrevArrowImage);
        skin::DrawAt(canvas.dc(), prevImage, prev.left, prev.top, true);
        skin::DrawAt(canvas.dc(), nextImage, next.left, next.top, true);
        skin::Free(nextImage);
        skin::Free(prevImage);
    }
    ImageFileItem* item = Current();
    HBITMAP box = skin::Load(item && item->IsMarked() ? kMarked : kUnmarked);
    RECT boxPlace = Place(m_zoomed ? kMarkBoxZoomed : kMarkBox);
    skin::Draw(canvas.dc(), box, boxPlace, true);
    skin::Free(box);
    if (item) {
        RECT name = Place(m_zoomed ? kNameZoomed : kName);
        // The name uses kName's font in both states.
        HGDIOBJ old = ::SelectObject(canvas.dc(), CFontManager::GetInstance()->GetFont(kName));
        ::SetBkMode(canvas.dc(), TRANSPARENT);
        ::SetTextColor(canvas.dc(), RGB(0, 0, 0));
        ::DrawTextW(canvas.dc(), item->GetName().c_str(), -1, &name,
                    DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        ::SelectObject(canvas.dc(), old);
    }
    canvas.Present(dc);
    ::EndPaint(m_hWnd, &ps);
    // After painting, while the popup is hidden, the canvas under the popup's place is copied into
    // m_back, the backdrop ShowMarkLimit hands to the popup; while it shows the copy is skipped,
    // so m_back is not overwritten.
    if (!PopupShown()) {
        // What lies under the popup, for its backdrop.
        RECT popup = FitInClient(m_hWnd, Place(kPopupArea));
        HDC mem = ::CreateCompatibleDC(canvas.dc());
        HGDIOBJ old = ::SelectObject(mem, m_back);
        ::BitBlt(mem, 0, 0, popup.right - popup.left, popup.bottom - popup.top, canvas.dc(), popup.left, popup.top,
                 SRCCOPY);
        ::SelectObject(mem, old);
        ::DeleteDC(mem);
    }
}

BOOL CExpandViewDialog::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    // Coordinates pass through SHORT so that negative positions keep their sign.
    POINT pt{static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))),
             static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
    switch (message) {
    case WM_INITDIALOG: result = OnInitDialog(); return TRUE;
    // FALSE lets default processing go on after the cleanup.
    case WM_DESTROY: OnDestroy(); return FALSE;
    case WM_PAINT: OnPaint(); return TRUE;
    // OnPaint fills the whole client, so erasing is skipped.
    case WM_ERASEBKGND: result = 1; return TRUE;
    case WM_LBUTTONDOWN: OnPenDown(pt); return TRUE;
    case WM_MOUSEMOVE: OnPenMove(pt); return TRUE;
    case WM_LBUTTONUP: OnPenUp(pt); return TRUE;
    case WM_KEYDOWN: OnKeyDown(wParam); return TRUE;
    case WM_KEYUP:
    case WM_POPUP_PEN_UP: Touch(); return TRUE;
    // Hot keys, the view's own among them, are swallowed.
    case WM_HOTKEY: return TRUE;
    case WM_TIMER:
        // Killed before WM_POPUP_DONE is sent, so the popup timer fires once.
        if (wParam == TM_POPUP_CLOSE) {
            KillTimer(TM_POPUP_CLOSE);
            SendMessage(WM_POPUP_DONE, 0, 0);
            return TRUE;
        }
        if (wParam == TM_DOUBLE_TAP) {
            KillTimer(TM_DOUBLE_TAP);
            m_tapPending = false;
            return TRUE;
        }
        return FALSE;
    case WM_POPUP_DONE: OnPopupDone(); return TRUE;
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return TRUE;
    // Only a setting change relays the view; both messages go on to default processing.
    case WM_WINDOWPOSCHANGED:
    case WM_SETTINGCHANGE:
        if (message == WM_SETTINGCHANGE)
            Layout();
        return FALSE;
    default: return FALSE;
    }
}

struct ExpandViewDialog::Impl {
    // Holds the dialog behind ExpandViewDialog, whose methods below only forward to it.
    explicit Impl(LumImageItemList& pictures) : dialog(pictures) {}
    CExpandViewDialog dialog;
};

ExpandViewDialog::ExpandViewDialog(LumImageItemList& pictures) : impl_(std::make_unique<Impl>(pictures)) {}
ExpandViewDialog::~ExpandViewDialog() = default;
void ExpandViewDialog::SetMode(int mode) { impl_->dialog.SetMode(mode); }
void ExpandViewDialog::SetInactivity(std::atomic<int>* inactivity) { impl_->dialog.SetInactivity(inactivity); }
INT_PTR ExpandViewDialog::DoModal(HWND parent) { return impl_->dialog.DoModal(parent); }
