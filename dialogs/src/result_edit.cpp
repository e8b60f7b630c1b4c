/*
 * Wraps a multi-line edit control so that a vertical pen stroke scrolls its text by whole lines
 * and a short tap opens the input panel and then hands the edit a click at the point where the pen
 * came down. Attach subclasses the control and sets its font. After that, every message reaches
 * ProcessWindowMessage first. Every path that can change the line count, the first visible line or
 * the formatting rect ends in SyncScrollBar, which copies those values into the separate bar set
 * with SetScrollBar. Two keys are turned into commands sent to the parent window.
 */
#include "result_edit.h"

#include <algorithm>
#include <cstdlib>

#include "dialog_messages.h"
#include "layout_manager.h"
#include "skin_draw.h"

namespace {

constexpr int kFontHeight = 20;
constexpr int kMargin = 4;
// The end key as the input method reports it, and the action key.
constexpr WPARAM kEndKeyCode = 229;
constexpr LPARAM kEndKeyData = 0x3C0001;
constexpr WPARAM kActionKey = 134;

// The signed casts keep coordinates left of or above the client area negative instead of wrapping
// to large positive values.
POINT PenPoint(LPARAM lParam)
{
    return POINT{static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                 static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
}

}  // namespace

// The font is the one Attach created, so it is deleted only when Attach got as far as making it.
CResultEdit::~CResultEdit()
{
    if (m_font)
        ::DeleteObject(m_font);
}

// When subclassing fails the control gets no font and nothing else is set up. The font is created
// once and reused if Attach runs again.
BOOL CResultEdit::Attach(HWND edit)
{
    if (!SubclassWindow(edit))
        return FALSE;
    if (!m_font)
        m_font = skin::MakeFont(kFontHeight, FW_NORMAL);
    ::SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
    return TRUE;
}

// Measures the editor's font on a screen DC and puts the old object back before releasing it. The
// result is at least 1, so the divisions in VisibleLines and Drag never divide by zero.
int CResultEdit::LineHeight() const
{
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, m_font);
    TEXTMETRICW tm{};
    ::GetTextMetricsW(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    return std::max<int>(1, tm.tmHeight);
}

// Whole lines that fit the formatting rect, at least 1. Example: a rect 200 pixels tall with
// 24-pixel lines gives 200 / 24 = 8.
int CResultEdit::VisibleLines() const
{
    RECT r{};
    ::SendMessageW(m_hWnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    return std::max(1, static_cast<int>(r.bottom - r.top) / LineHeight());
}

int CResultEdit::FirstVisibleLine() const
{
    return static_cast<int>(::SendMessageW(m_hWnd, EM_GETFIRSTVISIBLELINE, 0, 0));
}

// The counts are read even when no bar is set; the bar is only written to when there is one.
void CResultEdit::SyncScrollBar()
{
    int lines = static_cast<int>(::SendMessageW(m_hWnd, EM_GETLINECOUNT, 0, 0));
    int visible = VisibleLines();
    int first = FirstVisibleLine();
    if (!m_bar)
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = std::max(lines - 1, 0);
    si.nPage = static_cast<UINT>(visible);
    si.nPos = first;
    ::SendMessageW(m_bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
}

// A zero delta skips the edit but still brings the bar into step.
void CResultEdit::ScrollLines(int delta)
{
    if (delta)
        ::SendMessageW(m_hWnd, EM_LINESCROLL, 0, delta);
    SyncScrollBar();
}

void CResultEdit::ScrollToTop() { ScrollLines(-FirstVisibleLine()); }

// The thumb arrives as an absolute line number, so it is turned into a delta from the current
// first line. The page cases move by as many lines as fit in the formatting rect.
void CResultEdit::OnBarScroll(WORD code, int thumb)
{
    int first = FirstVisibleLine();
    int lines = static_cast<int>(::SendMessageW(m_hWnd, EM_GETLINECOUNT, 0, 0));
    switch (code) {
    case SB_LINEUP: ScrollLines(-1); break;
    case SB_LINEDOWN: ScrollLines(1); break;
    case SB_PAGEUP: ScrollLines(-VisibleLines()); break;
    case SB_PAGEDOWN: ScrollLines(VisibleLines()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: ScrollLines(thumb - first); break;
    case SB_TOP: ScrollLines(-first); break;
    case SB_BOTTOM: ScrollLines(lines - first); break;
    default: break;
    }
}

// The text follows the pen by whole lines; what is left of a line waits for more.
void CResultEdit::Drag(int y)
{
    // Integer division drops the partial line. Example: 20-pixel lines, anchor at 100, pen at 145:
    // 45 / 20 = 2 lines, the anchor moves to 140, and 5 pixels carry over to the next move. A pen
    // at 55 gives -2.
    int lines = (y - m_anchorY) / LineHeight();
    if (!lines)
        return;
    m_anchorY += lines * LineHeight();
    // The sign is reversed so that text follows the pen: pulling down reveals earlier lines.
    ScrollLines(-lines);
}

BOOL CResultEdit::ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    HWND parent = ::GetParent(hwnd);
    switch (message) {
    // The press is not passed to the edit, so the caret stays put until the stroke turns out to be
    // a tap. Capture keeps moves and the release coming even if the pen leaves the control.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        ::SendMessageW(parent, WM_POPUP_PEN_UP, 0, 0);
        m_penDown = true;
        m_down = PenPoint(lParam);
        m_anchorY = m_down.y;
        ::SetCapture(hwnd);
        return TRUE;
    case WM_MOUSEMOVE:
        if (m_penDown)
            Drag(PenPoint(lParam).y);
        return TRUE;
    // The parent is notified on release as well as on press.
    case WM_LBUTTONUP: {
        ::SendMessageW(parent, WM_POPUP_PEN_UP, 0, 0);
        if (!m_penDown)
            return TRUE;
        m_penDown = false;
        if (::GetCapture() == hwnd)
            ::ReleaseCapture();
        POINT pt = PenPoint(lParam);
        // Example: a press at y 50 and a release at 52 is 2 pixels, below kTapSlop, so it is a
        // tap. A release at 53 counts as a drag.
        if (std::abs(pt.y - m_down.y) >= kTapSlop) {
            Drag(pt.y);
            return TRUE;
        }
        // While the layout reports busy, a tap neither opens the input panel nor moves the caret.
        if (CLayoutManager::GetInstance()->IsBusy())
            return TRUE;
        SIPINFO sip{};
        sip.cbSize = sizeof sip;
        if (!::SipGetInfo(&sip) || !(sip.fdwFlags & SIPF_ON))
            ::SipShowIM(SIPF_ON);
        // The edit control itself places the caret and takes the focus.
        DefWindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(m_down.x, m_down.y));
        // Both replayed messages use the press point, not the release point, so the caret lands
        // where the stroke began.
        DefWindowProc(WM_LBUTTONUP, 0, MAKELPARAM(m_down.x, m_down.y));
        SyncScrollBar();
        return TRUE;
    }
    case WM_KEYDOWN:
        // The exit command needs both the key code and the exact key data to match. Any other key
        // goes to the edit.
        if (wParam == kEndKeyCode && lParam == kEndKeyData) {
            ::SendMessageW(parent, WM_COMMAND, CMD_OCR_EXIT, 0);
            return TRUE;
        }
        if (wParam == kActionKey) {
            ::SendMessageW(parent, WM_COMMAND, CMD_OCR_ACTION, 0);
            return TRUE;
        }
        result = DefWindowProc(message, wParam, lParam);
        // Keys can move the caret off screen and scroll the edit, so the bar is resynced after the
        // default handling.
        SyncScrollBar();
        return TRUE;
    case WM_ERASEBKGND: {
        RECT client;
        ::GetClientRect(hwnd, &client);
        HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
        ::FillRect(reinterpret_cast<HDC>(wParam), &client, white);
        ::DeleteObject(white);
        // A nonzero result tells the system the background is already erased.
        result = 1;
        return TRUE;
    }
    case WM_SIZE: {
        // The edit handles the resize first. Any formatting rect it sets is then replaced by the
        // inset one.
        result = DefWindowProc(message, wParam, lParam);
        // The text keeps off the edges.
        RECT client;
        ::GetClientRect(hwnd, &client);
        // Example: a 240 x 100 client area gives a formatting rect of 4,2 to 236,100. The bottom
        // is not inset.
        RECT format{client.left + kMargin, client.top + kMargin / 2, client.right - kMargin, client.bottom};
        ::SendMessageW(hwnd, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&format));
        SyncScrollBar();
        return TRUE;
    }
    // Each of these can change the line count or the visible lines, so the bar is resynced after
    // the edit's own handling.
    case WM_CHAR:
    case WM_SETTEXT:
    case EM_SETRECT:
        result = DefWindowProc(message, wParam, lParam);
        SyncScrollBar();
        return TRUE;
    default:
        return FALSE;
    }
}
