// Which window the user reaches: the window at a point, the foreground and
// active windows, keyboard focus and pen capture.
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

namespace {

// The topmost visible window at a screen point: the deepest visible child,
// skipping disabled children; a disabled top-level window hides what lies
// under it. Lock held.
HWND HitTest(POINT pt, bool* disabled)
{
    *disabled = false;
    // Containment is half-open, so a point on the right or bottom edge lies outside and two
    // rectangles sharing an edge never both claim it. For example, {0,0,100,50} contains (99,49)
    // but not (100,49).
    auto contains = [](const RECT& r, POINT p) {
        return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
    };
    // Top-level windows are scanned front first, so the first one that is shown, not being
    // destroyed and under the point wins; hidden windows are passed over entirely.
    for (HWND h : S().topLevel) {
        Window* w = Find(h);
        if (!w || !w->Visible() || w->destroying || !contains(w->rect, pt))
            continue;
        // A disabled top-level window is returned and flagged rather than skipped, so nothing
        // behind it is reached and the caller decides what to do with it.
        if (!w->Enabled()) {
            *disabled = true;
            return h;
        }
        // Child rectangles are relative to the parent's client area, so the point is translated
        // into each window's own coordinates as the search descends. For example, screen (150,80)
        // in a top-level window at (100,50) becomes (50,30), and in a child at (40,20) it becomes
        // (10,10).
        POINT local{pt.x - w->rect.left, pt.y - w->rect.top};
        // After each hit the scan restarts on the new window's children. Children are kept front
        // first, so the front-most match wins at every level until no child contains the point.
        for (bool descended = true; descended;) {
            descended = false;
            for (HWND c : w->children) {
                Window* cw = Find(c);
                // Disabled or hidden children are skipped rather than returned, so the point falls
                // to a sibling behind or stays with the parent.
                if (cw && cw->Visible() && cw->Enabled() && !cw->destroying && contains(cw->rect, local)) {
                    local.x -= cw->rect.left;
                    local.y -= cw->rect.top;
                    w = cw;
                    descended = true;
                    break;
                }
            }
        }
        return w->hwnd;
    }
    return nullptr;
}

}  // namespace

namespace plat::wm {

HWND PenTarget(POINT pt)
{
    bool disabled;
    // A disabled top-level window under the point absorbs the event, so null comes back instead of
    // anything behind it.
    HWND h = HitTest(pt, &disabled);
    return disabled ? nullptr : h;
}

}  // namespace plat::wm

HWND WindowFromPoint(POINT point)
{
    Started();
    std::lock_guard lock(S().mu);
    return PenTarget(point);
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId)
{
    std::lock_guard lock(S().mu);
    Window* w = Find(hwnd);
    if (!w)
        return 0;
    if (processId)
        *processId = w->process ? w->process : static_cast<DWORD>(::getpid());
    return w->thread;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    // The mark is dropped first; a window for which IsOtherProcessWindow holds goes to
    // BringOtherProcessWindowForward, and its result is returned without Activate being called
    // here.
    hwnd = Unmark(hwnd);
    if (IsOtherProcessWindow(hwnd))
        return BringOtherProcessWindowForward(hwnd);
    {
        // The check has its own scope so the lock is released before Activate, which is listed
        // among the calls made without the lock.
        std::lock_guard lock(S().mu);
        Window* w = Find(hwnd);
        if (!w || w->destroying)
            return FALSE;
    }
    Activate(hwnd);
    return TRUE;
}

HWND GetForegroundWindow()
{
    std::lock_guard lock(S().mu);
    // Unlike GetActiveWindow, this reports the active window whichever thread owns it.
    return S().active;
}

HWND GetActiveWindow()
{
    std::lock_guard lock(S().mu);
    Window* w = Find(S().active);
    // Another thread's active window reads as null to the caller.
    return w && w->thread == ThisThreadId() ? S().active : nullptr;
}

HWND SetFocus(HWND hwnd)
{
    HWND top = nullptr;
    {
        std::lock_guard lock(S().mu);
        // A non-null handle that is not a window fails; null is allowed and clears the focus.
        if (hwnd && !Find(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // Only when the target's top-level window is not already active is it activated, and that
        // happens outside the lock.
        if (hwnd && S().active != TopLevelOf(hwnd))
            top = TopLevelOf(hwnd);
    }
    if (top)
        Activate(top);
    HWND old;
    {
        std::lock_guard lock(S().mu);
        // The handle is checked again because the window may have been destroyed while the lock
        // was released for Activate.
        if (hwnd && !Find(hwnd))
            return nullptr;
        old = S().focus;
        // Focusing the window that already has focus sends no messages.
        if (old == hwnd)
            return old;
        S().focus = hwnd;
    }
    // The old window loses focus before the new one gains it, and each is told the other's handle.
    // IsWindow skips any window destroyed since the lock was dropped.
    if (old && IsWindow(old))
        SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && IsWindow(hwnd))
        SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus()
{
    std::lock_guard lock(S().mu);
    Window* w = Find(S().focus);
    return w && w->thread == ThisThreadId() ? S().focus : nullptr;
}

HWND SetCapture(HWND hwnd)
{
    HWND old;
    {
        std::lock_guard lock(S().mu);
        // A null handle clears capture; an unknown non-null handle changes nothing and returns
        // null.
        if (hwnd && !Find(hwnd))
            return nullptr;
        old = S().capture;
        S().capture = hwnd;
    }
    // The previous holder is told only when capture really moves, with the new holder in lParam,
    // and only after the lock is released.
    if (old && old != hwnd)
        SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture()
{
    HWND old;
    {
        std::lock_guard lock(S().mu);
        old = S().capture;
        S().capture = nullptr;
    }
    if (old)
        SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    std::lock_guard lock(S().mu);
    return S().capture;
}

