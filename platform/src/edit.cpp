// The "EDIT" control. Its text is the window text; what else it keeps (the
// selection, the first line shown, the formatting rectangle, the font, the
// limit and the undo record) lives here, per window. Lines are laid out
// afresh from the text whenever they are needed: the texts are short.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/edit.h"
#include "plat/gdi.h"
#include "plat/input.h"
#include "plat/message.h"
#include "plat/scrollbar.h"
#include "plat/window.h"
#include "edit_layout.h"
#include "wm_internal.h"

namespace {

using plat::edit::BreakLength;
using plat::edit::IsBreak;
using plat::edit::Layout;
using plat::edit::Line;
using plat::edit::LineOf;
using plat::edit::Measure;

struct EditState {
    size_t anchor = 0;  // the selection runs from anchor to caret
    size_t caret = 0;
    int firstLine = 0;  // many lines: the first line shown
    int xOffset = 0;    // one line: pixels scrolled to the left
    RECT format{};
    bool formatSet = false;
    HFONT font = nullptr;
    size_t limit = kEditDefaultLimit;
    bool canUndo = false;
    std::wstring undoText;
    size_t undoAnchor = 0, undoCaret = 0;
    WCHAR pendingHigh = 0;  // the first half of a pair typed as two UTF-16 units
};

std::mutex g_lock;
std::map<HWND, EditState> g_edits;
std::mutex g_clipboardLock;
std::wstring g_clipboard;

// The control's state; only its own thread works on it.
EditState& StateOf(HWND hwnd)
{
    std::lock_guard lock(g_lock);
    return g_edits[hwnd];
}

// Reads the style bits on each call, so a style changed after creation takes effect at the next
// message.
bool Multiline(HWND hwnd) { return (GetWindowLongW(hwnd, GWL_STYLE) & ES_MULTILINE) != 0; }

// Asks for the length first, then reads into a buffer one wider so there is room for the
// terminator GetWindowTextW writes; the resize then drops that terminator.
std::wstring TextOf(HWND hwnd)
{
    int length = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

// The rectangle set by EM_SETRECT, else the whole client area, which is read again on each call
// and so follows resizing.
RECT FormatRect(HWND hwnd, const EditState& s)
{
    if (s.formatSet)
        return s.format;
    RECT r{};
    GetClientRect(hwnd, &r);
    return r;
}

// Everything a message handler needs of the control at once.
struct View {
    HWND hwnd;
    EditState& s;
    std::wstring text;
    bool multiline;
    RECT format;
    Measure m;
    std::vector<Line> lines;

    // Indices are clamped to the text first, because the text can shrink between messages; the
    // layout width is kept at least one pixel.
    explicit View(HWND h)
        : hwnd(h), s(StateOf(h)), text(TextOf(h)), multiline(Multiline(h)), format(FormatRect(h, s)), m(s.font)
    {
        s.anchor = std::min(s.anchor, text.size());
        s.caret = std::min(s.caret, text.size());
        lines = Layout(text, multiline, std::max<int>(1, format.right - format.left), m);
    }
    // Whole lines that fit in the format height, at least one: a height of 50 with 16-pixel lines
    // gives 3.
    int Visible() const { return std::max(1, static_cast<int>((format.bottom - format.top) / m.Height())); }
    // The highest first line that still fills the view. For example, 10 lines with 3 visible gives
    // 7; fewer lines than fit gives 0.
    int MaxFirst() const { return std::max(0, static_cast<int>(lines.size()) - Visible()); }
    // The top-left pixel of the character at index. The y is counted from the first line shown, so
    // it falls above or below the format rectangle for lines out of view.
    POINT PosOf(size_t index)
    {
        int line = LineOf(lines, index);
        const Line& l = lines[static_cast<size_t>(line)];
        int x = format.left + m.Width(text, l.start, std::min(index, l.end)) - (multiline ? 0 : s.xOffset);
        int y = format.top + (line - s.firstLine) * m.Height();
        return POINT{x, y};
    }
    // Finds the character boundary nearest to a point: the line from y, then a walk along that
    // line until x falls left of a character's middle.
    size_t CharAt(int x, int y)
    {
        int line = multiline ? s.firstLine + (y - format.top) / m.Height() : 0;
        // Integer division truncates toward zero, so a y a few pixels above the top would still
        // give the first line shown; this picks the one above it.
        if (y < format.top && multiline)
            line = s.firstLine - 1;
        line = std::clamp(line, 0, static_cast<int>(lines.size()) - 1);
        const Line& l = lines[static_cast<size_t>(line)];
        int at = format.left - (multiline ? 0 : s.xOffset);
        size_t i = l.start;
        while (i < l.end) {
            int w = m.Width(text[i]);
            // With 8-pixel characters, x 3 pixels past a character's left edge stays before it,
            // while x 5 pixels past moves after it.
            if (x < at + w / 2)
                break;
            at += w;
            ++i;
        }
        return i;
    }
};

// Tells the parent as WM_COMMAND: the control's ID in the low word, the code in the high word, the
// control itself in lParam.
void Notify(HWND hwnd, WORD code)
{
    SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

void ScrollTo(View& v, int first)
{
    // Clamped to 0..MaxFirst, so scrolling past either end stops there; no notification or redraw
    // when the line does not change.
    first = std::clamp(first, 0, v.MaxFirst());
    if (first == v.s.firstLine)
        return;
    Notify(v.hwnd, EN_VSCROLL);
    v.s.firstLine = first;
    InvalidateRect(v.hwnd, nullptr, TRUE);
}

// Brings the caret into view: its line for many lines, its x for one.
void ShowCaret(View& v)
{
    if (v.multiline) {
        int line = LineOf(v.lines, v.s.caret);
        if (line < v.s.firstLine)
            ScrollTo(v, line);
        else if (line >= v.s.firstLine + v.Visible())
            ScrollTo(v, line - v.Visible() + 1);
        return;
    }
    // Single line: the offset moves only as far as needed to show the caret pixel. Width 100,
    // offset 0, caret at 130 gives offset 31, which puts the caret in the last column.
    int width = v.format.right - v.format.left;
    int x = v.m.Width(v.text, 0, v.s.caret);
    int offset = v.s.xOffset;
    if (x < offset)
        offset = x;
    else if (x > offset + width - 1)
        offset = x - width + 1;
    if (offset != v.s.xOffset) {
        // A format rectangle narrower than one pixel could make the offset negative; it is held at
        // zero.
        v.s.xOffset = std::max(0, offset);
        InvalidateRect(v.hwnd, nullptr, TRUE);
    }
}

// The caret never stands inside a "\r\n".
size_t Snap(const std::wstring& text, size_t index)
{
    // Moves back onto the '\r', so every caret and selection end lies on a whole break.
    if (index > 0 && index < text.size() && text[index - 1] == L'\r' && text[index] == L'\n')
        return index - 1;
    return index;
}

// Replaces the selection with what, within the limit; false when nothing changed.
bool ReplaceSelection(HWND hwnd, const std::wstring& what, bool notify = true)
{
    View v(hwnd);
    // The selection can run either way; from and to are its ordered ends.
    size_t from = std::min(v.s.anchor, v.s.caret), to = std::max(v.s.anchor, v.s.caret);
    std::wstring insert = what;
    // A single-line control keeps only what comes before the first break.
    if (!v.multiline) {
        auto cut = insert.find_first_of(L"\r\n");
        if (cut != std::wstring::npos)
            insert.resize(cut);
    }
    // Room is the limit less the text that stays. For example, a limit of 10 with 8 characters, 2
    // of them selected, leaves room for 4, so "abcdef" becomes "abcd" and the parent gets
    // EN_MAXTEXT.
    size_t room = v.s.limit > v.text.size() - (to - from) ? v.s.limit - (v.text.size() - (to - from)) : 0;
    bool tooLong = insert.size() > room;
    if (tooLong) {
        insert.resize(room);
        if (!insert.empty() && insert.back() == L'\r')
            insert.pop_back();  // a break is never cut in half
        Notify(hwnd, EN_MAXTEXT);
    }
    // Only an empty insert over an empty selection changes nothing; deleting a selection still
    // counts.
    if (insert.empty() && from == to)
        return false;
    // Records the whole text and selection before the change, which is the one level EM_UNDO swaps
    // back.
    v.s.canUndo = true;
    v.s.undoText = v.text;
    v.s.undoAnchor = v.s.anchor;
    v.s.undoCaret = v.s.caret;
    std::wstring text = v.text.substr(0, from) + insert + v.text.substr(to);
    // Goes to DefWindowProcW, not to this control's WM_SETTEXT, which would put the caret at 0 and
    // clear the undo record.
    DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    v.s.anchor = v.s.caret = from + insert.size();
    InvalidateRect(hwnd, nullptr, TRUE);
    // A new View lays out the new text, since v still holds the old one.
    View after(hwnd);
    ShowCaret(after);
    if (notify)
        Notify(hwnd, EN_CHANGE);
    return true;
}

// Both ends are clamped to the text and snapped off a "\r\n"; nothing scrolls.
void Select(HWND hwnd, size_t anchor, size_t caret)
{
    View v(hwnd);
    v.s.anchor = Snap(v.text, std::min(anchor, v.text.size()));
    v.s.caret = Snap(v.text, std::min(caret, v.text.size()));
    InvalidateRect(hwnd, nullptr, TRUE);
}

void MoveCaret(HWND hwnd, size_t to, bool extend)
{
    View v(hwnd);
    // Only the caret moves when extend is set, so the anchor end of the selection stays put.
    v.s.caret = Snap(v.text, std::min(to, v.text.size()));
    if (!extend)
        v.s.anchor = v.s.caret;
    ShowCaret(v);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void OnKey(HWND hwnd, WPARAM key)
{
    View v(hwnd);
    // GetKeyState is negative while the key is held down.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    size_t caret = v.s.caret;
    bool hasSelection = v.s.anchor != v.s.caret;
    int line = LineOf(v.lines, caret);
    const Line& l = v.lines[static_cast<size_t>(line)];
    switch (key) {
    case VK_LEFT:
        if (hasSelection && !shift)
            return MoveCaret(hwnd, std::min(v.s.anchor, caret), false);
        if (caret > 0)
            caret -= (caret >= 2 && v.text[caret - 1] == L'\n' && v.text[caret - 2] == L'\r') ? 2 : 1;
        return MoveCaret(hwnd, caret, shift);
    case VK_RIGHT:
        if (hasSelection && !shift)
            return MoveCaret(hwnd, std::max(v.s.anchor, caret), false);
        if (caret < v.text.size())
            caret += IsBreak(v.text, caret) ? BreakLength(v.text, caret) : 1;
        return MoveCaret(hwnd, caret, shift);
    case VK_HOME:
        return MoveCaret(hwnd, l.start, shift);
    case VK_END:
        return MoveCaret(hwnd, l.end, shift);
    case VK_UP:
    case VK_DOWN: {
        // No move from the first line up or from the last line down.
        int target = line + (key == VK_UP ? -1 : 1);
        if (target < 0 || target >= static_cast<int>(v.lines.size()))
            return;
        // The same x on the next line, in view or not.
        POINT at = v.PosOf(caret);
        const Line& t = v.lines[static_cast<size_t>(target)];
        size_t i = t.start;
        int x = v.format.left;
        // The walk stops at the first character whose middle lies right of the caret's x, as
        // CharAt does.
        while (i < t.end && at.x >= x + v.m.Width(v.text[i]) / 2) {
            x += v.m.Width(v.text[i]);
            ++i;
        }
        return MoveCaret(hwnd, i, shift);
    }
    case VK_DELETE:
        if (GetWindowLongW(hwnd, GWL_STYLE) & ES_READONLY)
            return;
        // With no selection the character, or whole break, after the caret is selected first, so
        // ReplaceSelection deletes it; at the end of the text nothing happens.
        if (!hasSelection) {
            if (caret >= v.text.size())
                return;
            v.s.anchor = caret + (IsBreak(v.text, caret) ? BreakLength(v.text, caret) : 1);
        }
        ReplaceSelection(hwnd, L"");
        return;
    default:
        return;
    }
}

void OnChar(HWND hwnd, WPARAM wParam)
{
    auto c = static_cast<WCHAR>(wParam);
    EditState& s = StateOf(hwnd);
    switch (c) {
    // These control characters are handled before the read-only check, so select-all and copy work
    // on a read-only control too.
    case 0x01:  // Ctrl+A
        Select(hwnd, 0, TextOf(hwnd).size());
        return;
    case 0x03:  // Ctrl+C
        SendMessageW(hwnd, WM_COPY, 0, 0);
        return;
    case 0x16:  // Ctrl+V
        SendMessageW(hwnd, WM_PASTE, 0, 0);
        return;
    case 0x18:  // Ctrl+X
        SendMessageW(hwnd, WM_CUT, 0, 0);
        return;
    case 0x1A:  // Ctrl+Z
        SendMessageW(hwnd, EM_UNDO, 0, 0);
        return;
    default:
        break;
    }
    if (GetWindowLongW(hwnd, GWL_STYLE) & ES_READONLY)
        return;
    // The input panel types a character beyond 16 bits as two units.
    if (c >= 0xD800 && c <= 0xDBFF) {
        s.pendingHigh = c;
        return;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) {
        // A low surrogate with no high one before it is dropped.
        if (!s.pendingHigh)
            return;
        c = static_cast<WCHAR>(0x10000 + ((s.pendingHigh - 0xD800) << 10) + (c - 0xDC00));
    }
    // Any other character clears a pending high surrogate, which is then lost.
    s.pendingHigh = 0;
    if (c == L'\b') {
        View v(hwnd);
        if (v.s.anchor == v.s.caret) {
            if (v.s.caret == 0)
                return;
            // Backspace removes a whole "\r\n" at once, and the rest goes the same way as Delete:
            // select, then replace with nothing.
            size_t back = (v.s.caret >= 2 && v.text[v.s.caret - 1] == L'\n' && v.text[v.s.caret - 2] == L'\r') ? 2 : 1;
            v.s.anchor = v.s.caret - back;
        }
        ReplaceSelection(hwnd, L"");
        return;
    }
    if (c == L'\r' || c == L'\n') {
        // Enter inserts "\r\n" in a multiline control; a single-line control ignores it.
        if (Multiline(hwnd))
            ReplaceSelection(hwnd, L"\r\n");
        return;
    }
    // Other control characters are dropped; tab is typed as text.
    if (c < 0x20 && c != L'\t')
        return;
    ReplaceSelection(hwnd, std::wstring(1, c));
}

void Paint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // Every paint erases first, so that a subclass's background is always under the text.
    if (ps.fErase || SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0) {
        // Nobody erased: the parent's colour for edits, else the window colour.
        auto brush = reinterpret_cast<HBRUSH>(
            SendMessageW(GetParent(hwnd), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
        RECT client{};
        GetClientRect(hwnd, &client);
        // A brush made here is deleted straight away; the parent's brush is left alone.
        HBRUSH own = brush ? nullptr : CreateSolidBrush(GetSysColor(COLOR_WINDOW));
        FillRect(dc, &client, brush ? brush : own);
        if (own)
            DeleteObject(own);
    }
    View v(hwnd);
    // With no font set, the stock system font is used; the font selected before is put back at the
    // end.
    HGDIOBJ old = SelectObject(dc, v.s.font ? static_cast<HGDIOBJ>(v.s.font) : GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    // The selection is highlighted only while the control has focus.
    size_t selFrom = std::min(v.s.anchor, v.s.caret), selTo = std::max(v.s.anchor, v.s.caret);
    bool focused = GetFocus() == hwnd;
    COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    int last = std::min(static_cast<int>(v.lines.size()), v.s.firstLine + v.Visible());
    // Multiline draws from the first line shown; single line draws its only line and scrolls by
    // xOffset.
    for (int k = v.multiline ? v.s.firstLine : 0; k < last; ++k) {
        const Line& l = v.lines[static_cast<size_t>(k)];
        int y = v.format.top + (k - (v.multiline ? v.s.firstLine : 0)) * v.m.Height();
        int x = v.format.left - (v.multiline ? 0 : v.s.xOffset);
        // Drawn one character at a time so each can carry its own highlight; characters wholly
        // outside the format rectangle are skipped, and ETO_CLIPPED trims those on its edge.
        for (size_t i = l.start; i < l.end; ++i) {
            int w = v.m.Width(v.text[i]);
            if (x + w > v.format.left && x < v.format.right) {
                bool selected = focused && i >= selFrom && i < selTo;
                RECT cell{x, y, x + w, y + v.m.Height()};
                if (selected) {
                    HBRUSH hl = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
                    FillRect(dc, &cell, hl);
                    DeleteObject(hl);
                }
                SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ink);
                ExtTextOutW(dc, x, y, ETO_CLIPPED, &v.format, &v.text[i], 1, nullptr);
            }
            x += w;
        }
    }
    // The caret is a one-pixel bar, drawn only with focus, an empty selection, a writable control
    // and its line inside the rectangle.
    if (focused && selFrom == selTo && !(GetWindowLongW(hwnd, GWL_STYLE) & ES_READONLY)) {
        POINT at = v.PosOf(v.s.caret);
        if (at.y >= v.format.top && at.y < v.format.bottom) {
            RECT caret{at.x, at.y, at.x + 1, at.y + v.m.Height()};
            HBRUSH b = CreateSolidBrush(ink);
            FillRect(dc, &caret, b);
            DeleteObject(b);
        }
    }
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

// The messages that ask where lines and characters are, and scroll.
LRESULT LineMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(View(hwnd).lines.size());
    case EM_GETFIRSTVISIBLELINE: {
        View v(hwnd);
        // A single-line control answers with the character at its left edge, which shows how far
        // it is scrolled.
        return v.multiline ? v.s.firstLine : static_cast<LRESULT>(v.CharAt(v.format.left, v.format.top));
    }
    case EM_LINEINDEX: {
        View v(hwnd);
        // A negative line means the caret's line; one past the last line gives -1.
        int line = static_cast<int>(wParam) < 0 ? LineOf(v.lines, v.s.caret) : static_cast<int>(wParam);
        if (line >= static_cast<int>(v.lines.size()))
            return -1;
        return static_cast<LRESULT>(v.lines[static_cast<size_t>(line)].start);
    }
    case EM_LINEFROMCHAR: {
        View v(hwnd);
        // A negative index means the caret; other indices are clamped to the text length.
        size_t index = static_cast<long>(wParam) < 0 ? v.s.caret : static_cast<size_t>(wParam);
        return LineOf(v.lines, std::min(index, v.text.size()));
    }
    case EM_LINELENGTH: {
        View v(hwnd);
        size_t index = static_cast<long>(wParam) < 0 ? v.s.caret : std::min<size_t>(wParam, v.text.size());
        const Line& l = v.lines[static_cast<size_t>(LineOf(v.lines, index))];
        return static_cast<LRESULT>(l.end - l.start);
    }
    case EM_LINESCROLL: {
        View v(hwnd);
        // Only lParam, the vertical count, is used; a single-line control does not scroll this
        // way.
        if (v.multiline)
            ScrollTo(v, v.s.firstLine + static_cast<int>(lParam));
        return TRUE;
    }
    case EM_SCROLL: {
        View v(hwnd);
        if (!v.multiline)
            return FALSE;
        // Page steps are one view height; any other code moves nothing.
        int step = wParam == SB_LINEUP ? -1 : wParam == SB_LINEDOWN ? 1 : wParam == SB_PAGEUP ? -v.Visible()
                                                                      : wParam == SB_PAGEDOWN ? v.Visible() : 0;
        int before = v.s.firstLine;
        ScrollTo(v, before + step);
        // The low word is the count of lines actually moved, which is negative upward and can be
        // less than asked near either end.
        return MAKELONG(static_cast<WORD>(static_cast<SHORT>(v.s.firstLine - before)), TRUE);
    }
    case EM_SCROLLCARET: {
        View v(hwnd);
        ShowCaret(v);
        return TRUE;
    }
    case EM_POSFROMCHAR: {
        View v(hwnd);
        // An index at or past the end of the text gives -1.
        if (wParam >= v.text.size())
            return -1;
        POINT at = v.PosOf(wParam);
        // Both coordinates are packed as signed 16-bit values.
        return MAKELONG(static_cast<WORD>(static_cast<SHORT>(at.x)), static_cast<WORD>(static_cast<SHORT>(at.y)));
    }
    case EM_CHARFROMPOS: {
        View v(hwnd);
        size_t at = v.CharAt(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
        // The character index is capped at 0xFFFF to fit its word; the high word is its line.
        return MAKELONG(static_cast<WORD>(std::min<size_t>(at, 0xFFFF)), static_cast<WORD>(LineOf(v.lines, at)));
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// The messages that read and set the selection, the format rectangle,
// the limit and the one level of undo; the rest go on to LineMessage.
LRESULT EditMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case EM_GETSEL: {
        EditState& s = StateOf(hwnd);
        auto from = static_cast<DWORD>(std::min(s.anchor, s.caret)), to = static_cast<DWORD>(std::max(s.anchor, s.caret));
        // The full 32-bit ends go to the pointers; the return value caps each one at 0xFFFF.
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = from;
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = to;
        return MAKELONG(std::min<DWORD>(from, 0xFFFF), std::min<DWORD>(to, 0xFFFF));
    }
    case EM_SETSEL: {
        auto start = static_cast<long>(wParam), end = static_cast<long>(lParam);
        EditState& s = StateOf(hwnd);
        if (start < 0) {
            // The caret is passed as both ends, so it stays where it is while the selection goes.
            Select(hwnd, s.caret, s.caret);  // -1: no selection, the caret stays
        } else {
            size_t length = TextOf(hwnd).size();
            // A negative end selects to the end of the text; Select clamps and snaps both ends.
            size_t a = static_cast<size_t>(start), c = end < 0 ? length : static_cast<size_t>(end);
            Select(hwnd, a, c);
        }
        return 0;
    }
    case EM_REPLACESEL:
        if (lParam)
            ReplaceSelection(hwnd, reinterpret_cast<LPCWSTR>(lParam));
        return 0;
    case EM_GETRECT:
        if (lParam) {
            EditState& s = StateOf(hwnd);
            *reinterpret_cast<RECT*>(lParam) = FormatRect(hwnd, s);
        }
        return 0;
    case EM_SETRECT: {
        EditState& s = StateOf(hwnd);
        // A null rectangle goes back to the client area.
        s.formatSet = lParam != 0;
        if (lParam)
            s.format = *reinterpret_cast<const RECT*>(lParam);
        View v(hwnd);
        // The number of visible lines may have changed, so the first line is clamped again.
        s.firstLine = std::min(s.firstLine, v.MaxFirst());
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case EM_LIMITTEXT:
        // Zero does not mean no text; it sets the large fixed limit instead.
        StateOf(hwnd).limit = wParam ? static_cast<size_t>(wParam) : 0x7FFFFFFE;
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(StateOf(hwnd).limit);
    case EM_CANUNDO:
        return StateOf(hwnd).canUndo;
    case EM_EMPTYUNDOBUFFER:
        StateOf(hwnd).canUndo = false;
        return 0;
    case EM_UNDO:
    case WM_UNDO: {
        EditState& s = StateOf(hwnd);
        if (!s.canUndo)
            return FALSE;
        // Undoing twice gives the change back, as one level does.
        std::wstring now = TextOf(hwnd);
        size_t anchor = s.anchor, caret = s.caret;
        // Through DefWindowProcW, so this control's WM_SETTEXT does not clear the record just
        // swapped in.
        DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s.undoText.c_str()));
        s.anchor = s.undoAnchor;
        s.caret = s.undoCaret;
        s.undoText = now;
        s.undoAnchor = anchor;
        s.undoCaret = caret;
        InvalidateRect(hwnd, nullptr, TRUE);
        Notify(hwnd, EN_CHANGE);
        return TRUE;
    }
    default:
        return LineMessage(hwnd, message, wParam, lParam);
    }
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        EditState& s = StateOf(hwnd);
        // Resets any state made for this handle by messages handled before WM_CREATE.
        s = EditState{};
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_NCDESTROY: {
        std::lock_guard lock(g_lock);
        // The entry goes with the window; a later StateOf call for this handle would make a fresh
        // default one.
        g_edits.erase(hwnd);
    }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SETTEXT: {
        // Text set from outside moves the caret to the start, scrolls back to the top and drops
        // undo.
        LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
        EditState& s = StateOf(hwnd);
        s.anchor = s.caret = 0;
        s.firstLine = 0;
        s.xOffset = 0;
        s.canUndo = false;
        InvalidateRect(hwnd, nullptr, TRUE);
        // Many lines: text set by the program is no change of the user's.
        if (!Multiline(hwnd))
            Notify(hwnd, EN_CHANGE);
        return r;
    }
    case WM_CHAR:
        OnChar(hwnd, wParam);
        return 0;
    case WM_KEYDOWN:
        OnKey(hwnd, wParam);
        return 0;
    case WM_GETDLGCODE:
        // A multiline control also asks for all keys, so Enter and Tab reach it and are not taken
        // by the dialog.
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (Multiline(hwnd) ? DLGC_WANTALLKEYS : 0);
    case WM_SETFONT:
        StateOf(hwnd).font = reinterpret_cast<HFONT>(wParam);
        // Redraws only when the low word of lParam asks for it.
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(StateOf(hwnd).font);
    case WM_SETFOCUS:
        // Redraws because the selection highlight and the caret are drawn only with focus.
        InvalidateRect(hwnd, nullptr, TRUE);
        Notify(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(hwnd, nullptr, TRUE);
        Notify(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        // Capture keeps mouse moves coming while the button is down, even outside the window;
        // WM_MOUSEMOVE extends the selection only while it lasts.
        SetCapture(hwnd);
        View v(hwnd);
        size_t at = v.CharAt(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
        v.s.anchor = v.s.caret = at;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (GetCapture() == hwnd) {
            View v(hwnd);
            size_t at = v.CharAt(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
            if (at != v.s.caret)
                MoveCaret(hwnd, at, true);
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_COPY:
    case WM_CUT: {
        EditState& s = StateOf(hwnd);
        size_t from = std::min(s.anchor, s.caret), to = std::max(s.anchor, s.caret);
        if (from == to)
            return 0;
        // Copies to the process-wide clipboard string below; cutting then deletes the selection
        // unless the control is read-only.
        plat::SetClipboardText(TextOf(hwnd).substr(from, to - from));
        if (message == WM_CUT && !(GetWindowLongW(hwnd, GWL_STYLE) & ES_READONLY))
            ReplaceSelection(hwnd, L"");
        return 0;
    }
    case WM_CLEAR:
        if (!(GetWindowLongW(hwnd, GWL_STYLE) & ES_READONLY))
            ReplaceSelection(hwnd, L"");
        return 0;
    case WM_PASTE:
        if (!(GetWindowLongW(hwnd, GWL_STYLE) & ES_READONLY))
            ReplaceSelection(hwnd, plat::ClipboardText());
        return 0;
    default:
        return EditMessage(hwnd, message, wParam, lParam);
    }
}

}  // namespace

namespace plat {

// A single string shared by every edit control in the process, guarded by its own mutex.
std::wstring ClipboardText()
{
    std::lock_guard lock(g_clipboardLock);
    return g_clipboard;
}

void SetClipboardText(const std::wstring& text)
{
    std::lock_guard lock(g_clipboardLock);
    g_clipboard = text;
}

}  // namespace plat

namespace plat::wm {

void RegisterEditClass()
{
    // Only the procedure and the class name are set; all other class fields stay zero.
    WNDCLASSW wc{};
    wc.lpfnWndProc = &EditProc;
    wc.lpszClassName = L"EDIT";
    RegisterClassW(&wc);
}

}  // namespace plat::wm
