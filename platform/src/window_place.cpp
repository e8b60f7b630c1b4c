// Window placement and state: visibility, enabling, position and size,
// text, window longs and the relations between windows.
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "plat/error.h"
#include "plat/message.h"
#include "plat/window.h"
#include "plat/gdi.h"
#include "window_publish.h"
#include "wm_internal.h"

using namespace plat::wm;

BOOL IsWindow(HWND hwnd)
{
    std::lock_guard lock(S().mu);
    return Find(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    std::lock_guard lock(S().mu);
    // A window counts as visible only if it and every ancestor up to one without a parent have
    // WS_VISIBLE. A parent handle that no longer resolves ends the loop and reads as hidden.
    for (Window* w = Find(hwnd); w; w = Find(w->parent)) {
        if (!w->Visible())
            return FALSE;
        if (!w->parent)
            return TRUE;
    }
    return FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    std::lock_guard lock(S().mu);
    Window* w = Find(hwnd);
    return w && w->Enabled() ? TRUE : FALSE;
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    std::lock_guard lock(S().mu);
    // A null handle on either side gives FALSE before IsAncestor is asked.
    return parent && hwnd && IsAncestor(parent, hwnd) ? TRUE : FALSE;
}

namespace {

// A child window that goes leaves its place to be painted again: the
// parent's part of it and every shown sibling that lay under it.
void ExposeUnder(HWND hwnd)
{
    // GetParent and GetWindowRect take the lock themselves, so they run before this function
    // locks. A window that has only an owner passes this test and is stopped by the IsChildWindow
    // check below.
    HWND parent = GetParent(hwnd);
    RECT place{};
    if (!parent || !GetWindowRect(hwnd, &place))
        return;
    std::vector<HWND> siblings;
    {
        std::lock_guard lock(S().mu);
        Window* w = Find(hwnd);
        Window* p = Find(parent);
        if (!w || !w->IsChildWindow() || !p)
            return;
        // The sibling list is copied so the lock can be released before invalidating, because
        // invalidate calls functions that lock.
        siblings = p->children;
    }
    auto invalidate = [&](HWND target) {
        RECT r{};
        if (!GetWindowRect(target, &r))
            return;
        // The overlap of the target's screen rectangle with the leaving window's; an empty overlap
        // means nothing of the target lay beneath. For example, target {0,0,100,100} and place
        // {80,50,200,150} give {80,50,100,100}.
        RECT both{std::max(r.left, place.left), std::max(r.top, place.top), std::min(r.right, place.right),
                  std::min(r.bottom, place.bottom)};
        if (both.left >= both.right || both.top >= both.bottom)
            return;
        // Both corners are turned into the target's client coordinates, the form InvalidateRect
        // takes.
        POINT from{both.left, both.top}, to{both.right, both.bottom};
        ScreenToClient(target, &from);
        ScreenToClient(target, &to);
        RECT local{from.x, from.y, to.x, to.y};
        InvalidateRect(target, &local, TRUE);
    };
    // The parent is always asked; siblings only when visible, and the leaving window itself is
    // left out.
    invalidate(parent);
    for (HWND sibling : siblings)
        if (sibling != hwnd && IsWindowVisible(sibling))
            invalidate(sibling);
}

}  // namespace

BOOL ShowWindow(HWND hwnd, int command)
{
    bool wasVisible;
    bool show = command != SW_HIDE;
    bool activate = false;
    {
        std::lock_guard lock(S().mu);
        Window* w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasVisible = w->Visible();
        if (show) {
            w->style |= WS_VISIBLE;
            // Only a top-level window is activated, and not for the commands that show without
            // activating or that minimize.
            activate = !w->IsChildWindow() && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
                       command != SW_SHOWMINIMIZED && command != SW_MINIMIZE;
        } else {
            w->style &= ~WS_VISIBLE;
            // Focus on the hidden window or any descendant is dropped directly, with no
            // WM_KILLFOCUS sent.
            if (S().focus == hwnd || IsAncestor(hwnd, S().focus))
                S().focus = nullptr;
        }
    }
    // A newly shown window is repainted along with its visible children. The child list is copied
    // under the lock and InvalidateRect is called without it.
    if (show && !wasVisible) {
        InvalidateRect(hwnd, nullptr, TRUE);
        std::vector<HWND> children;
        {
            std::lock_guard lock(S().mu);
            children = Find(hwnd) ? Find(hwnd)->children : std::vector<HWND>{};
        }
        for (HWND c : children)
            if (IsWindowVisible(c))
                InvalidateRect(c, nullptr, TRUE);
    }
    if (!show && wasVisible)
        ExposeUnder(hwnd);
    // A shown top-level window is activated. Hiding a visible window, child or not, hands it to
    // ActivateNext.
    if (activate)
        Activate(hwnd);
    else if (!show && wasVisible)
        ActivateNext(hwnd);
    // The result is the previous visibility, not success.
    return wasVisible ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    bool wasDisabled;
    bool loseFocus = false;
    {
        std::lock_guard lock(S().mu);
        Window* w = Find(hwnd);
        if (!w)
            return FALSE;
        wasDisabled = !w->Enabled();
        if (enable) {
            w->style &= ~WS_DISABLED;
        } else {
            w->style |= WS_DISABLED;
            // Focus moves away when it is on this window or a descendant; SetFocus(nullptr) runs
            // after the lock is released so WM_KILLFOCUS can be sent.
            loseFocus = S().focus == hwnd || IsAncestor(hwnd, S().focus);
        }
    }
    if (loseFocus)
        SetFocus(nullptr);
    // wasDisabled equals !enable exactly when the window already had the requested state, so
    // WM_ENABLE goes out only on a change.
    if (wasDisabled != !enable)
        SendMessageW(hwnd, 0x000A /* WM_ENABLE */, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    // pos starts as the request and is rewritten with the effective values, then sent with
    // WM_WINDOWPOSCHANGED.
    WINDOWPOS pos{hwnd, insertAfter, x, y, cx, cy, flags};
    bool resized = false;
    bool activate = false;
    bool hide = false;
    bool show = false;
    {
        std::lock_guard lock(S().mu);
        Window* w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        RECT r = w->rect;
        if (flags & SWP_NOMOVE) {
            pos.x = r.left;
            pos.y = r.top;
        }
        if (flags & SWP_NOSIZE) {
            pos.cx = r.right - r.left;
            pos.cy = r.bottom - r.top;
        }
        // Negative sizes clamp to zero.
        pos.cx = std::max(pos.cx, 0);
        pos.cy = std::max(pos.cy, 0);
        // Flags are added when the values match the current ones, so the message reports only real
        // changes. For example, calling with cx 100, cy 50 on a 100x50 window counts as not
        // resized and does not repaint.
        if (pos.x == r.left && pos.y == r.top)
            pos.flags |= SWP_NOMOVE;
        if (pos.cx == r.right - r.left && pos.cy == r.bottom - r.top)
            pos.flags |= SWP_NOSIZE;
        resized = !(pos.flags & SWP_NOSIZE);
        w->rect = RECT{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
        if (!(flags & SWP_NOZORDER)) {
            // The list is a reference to the parent's children, or to topLevel when there is no
            // parent or the parent no longer resolves, so the reordering below happens in place.
            auto& siblings = w->parent && Find(w->parent) ? Find(w->parent)->children : S().topLevel;
            // For a child window, HWND_TOPMOST and HWND_NOTOPMOST leave the flag alone and fall to
            // the checks below.
            if (insertAfter == HWND_TOPMOST && !w->IsChildWindow()) {
                w->exStyle |= WS_EX_TOPMOST;
                RaiseTopLevel(hwnd);
            } else if (insertAfter == HWND_NOTOPMOST && !w->IsChildWindow()) {
                w->exStyle &= ~WS_EX_TOPMOST;
                RaiseTopLevel(hwnd);
            } else if (insertAfter == HWND_TOP) {
                RaiseTopLevel(hwnd);
            } else if (insertAfter == HWND_BOTTOM) {
                // Lists are front first, so the bottom is the end.
                std::erase(siblings, hwnd);
                siblings.push_back(hwnd);
            } else if (Find(insertAfter) && insertAfter != hwnd) {
                // The window goes directly behind insertAfter; if insertAfter is not in this list,
                // it goes to the end.
                std::erase(siblings, hwnd);
                auto at = std::find(siblings.begin(), siblings.end(), insertAfter);
                siblings.insert(at == siblings.end() ? at : at + 1, hwnd);
            }
        }
        // Each flag acts only when the state differs. Hiding is checked after showing, so both
        // flags together leave the window hidden.
        if ((flags & SWP_SHOWWINDOW) && !w->Visible()) {
            w->style |= WS_VISIBLE;
            show = true;
        }
        if ((flags & SWP_HIDEWINDOW) && w->Visible()) {
            w->style &= ~WS_VISIBLE;
            hide = true;
        }
        // The caller's original flags decide. A child, an invisible window, one already active,
        // one marked neverActive, or one hidden by this call is not activated.
        activate = !(flags & SWP_NOACTIVATE) && !w->IsChildWindow() && w->Visible() && S().active != hwnd &&
                   !w->neverActive && !hide;
    }
    if (resized || show)
        InvalidateRect(hwnd, nullptr, TRUE);
    if (activate)
        Activate(hwnd);
    if (hide)
        ActivateNext(hwnd);
    // Sent on every successful call; lParam points at this stack structure, which is valid only
    // during the send.
    SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    // repaint FALSE only adds SWP_NOREDRAW; z-order and activation are left as they are.
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd)
{
    // Nothing moves or resizes; the window is raised and, unless already active, activated.
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    std::lock_guard lock(S().mu);
    Window* w = Find(hwnd);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The stored rectangle is parent-relative for children, so the screen origin comes from
    // ScreenOrigin and the size is carried over.
    POINT o = ScreenOrigin(*w);
    *rect = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    std::lock_guard lock(S().mu);
    Window* w = Find(hwnd);
    if (!w || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point)
{
    std::lock_guard lock(S().mu);
    Window* w = Find(hwnd);
    if (!w || !point)
        return FALSE;
    // Because the client origin is the window origin, conversion is one offset. For example,
    // origin (100,50) turns client (10,10) into (110,60).
    POINT o = ScreenOrigin(*w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point)
{
    std::lock_guard lock(S().mu);
    Window* w = Find(hwnd);
    if (!w || !point)
        return FALSE;
    POINT o = ScreenOrigin(*w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

int GetWindowTextW(HWND hwnd, LPWSTR text, int maxCount)
{
    // A null buffer or a non-positive size returns 0 without sending WM_GETTEXT.
    if (!text || maxCount <= 0)
        return 0;
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthW(HWND hwnd)
{
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return static_cast<BOOL>(SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

LONG_PTR GetWindowLongW(HWND hwnd, int index)
{
    std::lock_guard lock(S().mu);
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWL_STYLE:
        return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(w->exStyle);
    case GWL_USERDATA:
        return w->userData;
    case GWL_ID:
        return w->id;
    default:
        break;
    }
    // Other indices are byte offsets into the window's extra bytes, and the whole LONG_PTR must
    // fit. For example, with 8 extra bytes and an 8-byte LONG_PTR only index 0 is valid, and index
    // 1 would reach a ninth byte.
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
        SetLastError(1413);  // ERROR_INVALID_INDEX
        return 0;
    }
    LONG_PTR value;
    // memcpy reads at any offset, aligned or not.
    std::memcpy(&value, w->extra.data() + index, sizeof value);
    return value;
}

LONG_PTR SetWindowLongW(HWND hwnd, int index, LONG_PTR value)
{
    std::lock_guard lock(S().mu);
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR old = 0;
    switch (index) {
    case GWL_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        // Only the window's own thread may replace its procedure; any other thread gets
        // ERROR_ACCESS_DENIED and 0. A zero value installs DefaultProc.
        if (w->thread != ThisThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        w->proc = value ? reinterpret_cast<WNDPROC>(value) : DefaultProc();
        return old;
    case GWL_STYLE:
        old = static_cast<LONG_PTR>(w->style);
        // Only the stored bits change; no message is sent and nothing is invalidated here.
        w->style = static_cast<DWORD>(value);
        return old;
    case GWL_EXSTYLE:
        old = static_cast<LONG_PTR>(w->exStyle);
        w->exStyle = static_cast<DWORD>(value);
        return old;
    case GWL_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
    case GWL_ID:
        old = w->id;
        w->id = value;
        return old;
    default:
        break;
    }
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
        SetLastError(1413);  // ERROR_INVALID_INDEX
        return 0;
    }
    std::memcpy(&old, w->extra.data() + index, sizeof old);
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
}

HWND GetParent(HWND hwnd)
{
    std::lock_guard lock(S().mu);
    Window* w = Find(hwnd);
    if (!w)
        return nullptr;
    // This gives the parent for a child window, otherwise the owner, and null for a top-level
    // window with neither.
    return w->parent ? w->parent : w->owner;
}

HWND GetWindow(HWND hwnd, UINT relation)
{
    std::lock_guard lock(S().mu);
    Window* w = Find(hwnd);
    if (!w)
        return nullptr;
    if (relation == GW_OWNER)
        return w->owner;
    // GW_CHILD gives the front-most child.
    if (relation == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    // The sibling list is chosen as in SetWindowPos. GW_HWNDNEXT moves towards the back, and a
    // window missing from its list gives null for NEXT and PREV.
    auto& siblings = w->parent && Find(w->parent) ? Find(w->parent)->children : S().topLevel;
    auto it = std::find(siblings.begin(), siblings.end(), hwnd);
    switch (relation) {
    case GW_HWNDFIRST:
        return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST:
        return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT:
        return it == siblings.end() || it + 1 == siblings.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return it == siblings.end() || it == siblings.begin() ? nullptr : *(it - 1);
    default:
        return nullptr;
    }
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    Started();
    // Run before locking, so other applications' windows are current.
    SyncApplications();
    std::lock_guard lock(S().mu);
    // Matching ignores case, and a null name matches any window.
    std::wstring cls = className ? Lower(className) : L"";
    std::wstring title = windowName ? Lower(windowName) : L"";
    // This program's top-level windows are searched front first and the first match wins; only
    // when none matches are other applications' windows searched.
    for (HWND h : S().topLevel) {
        Window* w = Find(h);
        if (!w || w->destroying)
            continue;
        if (className && Lower(w->cls->name) != cls)
            continue;
        if (windowName && Lower(w->text) != title)
            continue;
        return h;
    }
    return FindOtherProcessWindow(className, windowName);
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam)
{
    if (!proc)
        return FALSE;
    Started();
    SyncApplications();
    std::vector<HWND> list;
    {
        std::lock_guard lock(S().mu);
        // The list is a snapshot taken under the lock, so the callback runs without it and may
        // create or destroy windows. Windows gone meanwhile are skipped by IsWindow, and a FALSE
        // from the callback stops the walk and returns FALSE.
        list = S().topLevel;
    }
    for (HWND h : list)
        if (IsWindow(h) && !proc(h, lParam))
            return FALSE;
    return TRUE;
}

