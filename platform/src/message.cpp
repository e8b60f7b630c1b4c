// Per-thread message queues, sending across threads, window timers and paint
// requests.
#include <algorithm>
#include <chrono>
#include <cwctype>

#include "plat/clock.h"
#include "plat/error.h"
#include "plat/message.h"
#include "plat/thread.h"
#include "wm_internal.h"

namespace plat::wm {

namespace {

// Cleans the thread's queue up when the thread ends: pending senders get 0,
// its windows, timers, hooks and hot keys go away without messages.
struct QueueHolder {
    std::shared_ptr<Queue> queue;
    // Runs when the thread's thread_local holder is destroyed, entirely under the shared lock.
    // dead is set first, so QueueOf refuses this queue from then on.
    ~QueueHolder()
    {
        if (!queue)
            return;
        State& s = S();
        std::lock_guard lock(s.mu);
        queue->dead = true;
        // A sender waiting in CallOnThread sees done with result 0 and is woken through its own
        // queue.
        for (auto& item : queue->sent) {
            item->done = true;
            item->result = 0;
            if (item->replyTo)
                Wake(*item->replyTo);
        }
        queue->sent.clear();
        queue->posted.clear();
        queue->timers.clear();
        // Handles are gathered first because removing a window changes s.windows; Find then skips
        // any handle that an earlier removal already took away.
        std::vector<HWND> mine;
        for (auto& [hwnd, w] : s.windows)
            if (w->thread == queue->thread)
                mine.push_back(hwnd);
        for (HWND hwnd : mine)
            if (Find(hwnd))
                RemoveWindowFromState(hwnd);
        std::erase_if(s.hooks, [&](const Hook& h) { return h.thread == queue->thread; });
        std::erase_if(s.hotKeys, [&](const HotKey& h) { return h.thread == queue->thread; });
        s.queues.erase(queue->thread);
    }
};

// One holder per thread. Its queue is made lazily by CurrentQueue, so a thread that never uses
// messages leaves no queue.
thread_local QueueHolder t_queue;

// A 0..0 filter means no filter; otherwise both bounds are inclusive, so 0x100..0x100 matches only
// 0x100.
bool InRange(UINT message, UINT low, UINT high)
{
    if (low == 0 && high == 0)
        return true;
    return message >= low && message <= high;
}

// Filter value that selects only messages with no window, as GetMessageW's (HWND)-1.
const HWND kThreadOnly = reinterpret_cast<HWND>(-1);

bool WindowMatches(HWND filter, HWND hwnd)
{
    if (!filter)
        return true;
    if (filter == kThreadOnly)
        return hwnd == nullptr;
    // A window filter also takes messages for windows that IsAncestor places under it.
    return hwnd == filter || (hwnd && IsAncestor(filter, hwnd));
}

// The earliest due time among timers this filter would fetch, used as GetMessageW's wake deadline.
// It is kNoDeadline when WM_TIMER is filtered out or no timer matches.
std::uint64_t NextTimerDue(const Queue& q, HWND filter, UINT low, UINT high)
{
    if (!InRange(WM_TIMER, low, high))
        return plat::kNoDeadline;
    std::uint64_t next = plat::kNoDeadline;
    for (const Timer& t : q.timers)
        if (WindowMatches(filter, t.hwnd))
            next = std::min(next, t.due);
    return next;
}

// One look at the queue, in the platform's order: sent calls, posted and
// input messages, quit, paint, timers.
bool Fetch(Lock& lock, Queue& q, MSG* out, HWND filter, UINT low, UINT high, UINT flags)
{
    State& s = S();
    // RunSent drops the lock during each call, so the scans below start only after all sent calls
    // are done and see the queue those calls left.
    RunSent(lock, q);
    bool remove = (flags & PM_REMOVE) != 0;
    // Posted messages come out in order and the first match wins; without PM_REMOVE the message
    // stays for the next look.
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (InRange(it->message, low, high) && WindowMatches(filter, it->hwnd)) {
            *out = *it;
            if (remove)
                q.posted.erase(it);
            return true;
        }
    }
    // WM_QUIT is never queued: the flag makes one after every matching posted message, and only
    // PM_REMOVE clears the flag.
    if (q.quit && InRange(WM_QUIT, low, high)) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, static_cast<DWORD>(NowMs()), s.pen};
        if (remove)
            q.quit = false;
        return true;
    }
    // WM_PAINT is made from the first invalid, visible window of this thread and is not removed
    // even with PM_REMOVE. It repeats until the window is validated.
    if (InRange(WM_PAINT, low, high)) {
        for (auto& [hwnd, w] : s.windows) {
            if (w->thread == q.thread && w->invalid && w->Visible() && !w->destroying && WindowMatches(filter, hwnd)) {
                *out = MSG{hwnd, WM_PAINT, 0, 0, static_cast<DWORD>(NowMs()), s.pen};
                return true;
            }
        }
    }
    std::uint64_t now = NowMs();
    Timer* due = nullptr;
    // Of the due timers the one due earliest wins; on a tie the first in the list is kept.
    for (Timer& t : q.timers)
        if (t.due <= now && WindowMatches(filter, t.hwnd) && InRange(WM_TIMER, low, high) && (!due || t.due < due->due))
            due = &t;
    if (due) {
        *out = MSG{due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), static_cast<DWORD>(now), s.pen};
        // A removed tick rearms from now, not from the due time. With elapse 100, due 1000 and a
        // fetch at 1250, the next tick is due at 1350 and late ticks do not bunch up; a peek
        // leaves the timer due.
        if (remove)
            due->due = now + due->elapse;
        return true;
    }
    return false;
}

}  // namespace

State& S()
{
    // Never destroyed: threads may still end after static destructors ran.
    static State* const state = new State;
    return *state;
}

DWORD ThisThreadId() { return GetCurrentThreadId(); }

std::wstring Lower(std::wstring_view text)
{
    std::wstring out(text);
    for (auto& c : out)
        c = static_cast<wchar_t>(std::towlower(c));
    return out;
}

std::uint64_t NowMs() { return plat::NowMs(); }

Window* Find(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    auto it = S().windows.find(hwnd);
    return it == S().windows.end() ? nullptr : it->second.get();
}

// An unknown thread, or one whose queue is dead, gives null; callers treat that as an invalid
// target.
std::shared_ptr<Queue> QueueOf(DWORD thread)
{
    auto it = S().queues.find(thread);
    if (it == S().queues.end() || it->second->dead)
        return nullptr;
    return it->second;
}

// Makes the caller's queue on first use and puts it into S().queues, which is shared, so it is
// called under S().mu here.
std::shared_ptr<Queue> CurrentQueue()
{
    if (!t_queue.queue) {
        auto q = std::make_shared<Queue>();
        q->thread = ThisThreadId();
        S().queues[q->thread] = q;
        t_queue.queue = q;
    }
    return t_queue.queue;
}

// The counter lets a waiter tell a wake after it looked from one before, so a notify between Fetch
// and the wait is not lost.
void Wake(Queue& queue)
{
    ++queue.wake;
    queue.cv.notify_all();
}

void PostLocked(Queue& queue, const MSG& msg)
{
    queue.posted.push_back(msg);
    Wake(queue);
}

// Keeps key state from each removed key message, indexed by the low byte of wParam: down and
// system-down set it, up and system-up clear it.
void Took(Queue& queue, const MSG& msg)
{
    const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    if (down || msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP)
        queue.keyDown[msg.wParam & 0xFF] = down;
}

// Runs every queued sent call in order, releasing the lock during each so a call may itself send
// or post. Items a timed-out sender abandoned before they started are skipped.
void RunSent(Lock& lock, Queue& queue)
{
    while (!queue.sent.empty()) {
        auto item = queue.sent.front();
        queue.sent.pop_front();
        if (item->abandoned)
            continue;
        lock.unlock();
        LRESULT result = item->call();
        lock.lock();
        item->result = result;
        item->done = true;
        if (item->replyTo)
            Wake(*item->replyTo);
    }
}

// Runs call on the thread that owns the target queue and waits for its result; limitMs 0 waits
// without limit. ok becomes false when the thread has no live queue or the wait timed out.
LRESULT CallOnThread(Lock& lock, DWORD thread, std::function<LRESULT()> call, bool* ok, unsigned limitMs)
{
    if (ok)
        *ok = true;
    // On the caller's own thread the call runs directly, without the lock, instead of being queued
    // to a thread that is busy waiting for it.
    if (thread == ThisThreadId()) {
        lock.unlock();
        LRESULT result = call();
        lock.lock();
        return result;
    }
    auto target = QueueOf(thread);
    if (!target) {
        if (ok)
            *ok = false;
        return 0;
    }
    auto me = CurrentQueue();
    auto item = std::make_shared<SentItem>();
    item->call = std::move(call);
    // replyTo keeps the sender's queue alive and lets the target thread wake it when the call is
    // done.
    item->replyTo = me;
    target->sent.push_back(item);
    Wake(*target);
    auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // While waiting, this thread serves calls sent to it, so two threads sending to each other do
    // not deadlock.
    while (!item->done) {
        if (!me->sent.empty()) {
            RunSent(lock, *me);
            continue;
        }
        if (limitMs == 0) {
            me->cv.wait(lock);
        } else if (me->cv.wait_until(lock, limit) == std::cv_status::timeout && !item->done) {
            item->abandoned = true;
            if (ok)
                *ok = false;
            return 0;
        }
    }
    return item->result;
}

// Takes the window procedure under the lock and calls it outside, so the procedure may use these
// functions itself. A window without a procedure goes to DefWindowProcW, and a window that is gone
// gives 0.
LRESULT CallWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = nullptr;
    {
        std::lock_guard lock(S().mu);
        Window* w = Find(hwnd);
        if (!w)
            return 0;
        proc = w->proc;
    }
    return proc ? proc(hwnd, message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace plat::wm

using namespace plat::wm;

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!hwnd)
        return PostThreadMessageW(ThisThreadId(), message, wParam, lParam);
    State& s = S();
    std::lock_guard lock(s.mu);
    Window* w = Find(hwnd);
    auto q = w ? QueueOf(w->thread) : nullptr;
    if (!w || w->destroying || !q) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    PostLocked(*q, MSG{hwnd, message, wParam, lParam, static_cast<DWORD>(NowMs()), s.pen});
    return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    State& s = S();
    std::lock_guard lock(s.mu);
    auto q = threadId == ThisThreadId() ? CurrentQueue() : QueueOf(threadId);
    if (!q) {
        SetLastError(1444);  // ERROR_INVALID_THREAD_ID
        return FALSE;
    }
    PostLocked(*q, MSG{nullptr, message, wParam, lParam, static_cast<DWORD>(NowMs()), s.pen});
    return TRUE;
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Lock lock(S().mu);
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    DWORD thread = w->thread;
    // No time limit: the sender waits until the window's thread runs the call, or gets 0 if that
    // thread ends first.
    return CallOnThread(lock, thread, [=] { return CallWindow(hwnd, message, wParam, lParam); }, nullptr);
}

// On the window's own thread the procedure is called at once. For another thread the call is
// queued without replyTo, so this returns at once and the result is dropped.
BOOL SendNotifyMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Lock lock(S().mu);
    Window* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (w->thread == ThisThreadId()) {
        lock.unlock();
        CallWindow(hwnd, message, wParam, lParam);
        return TRUE;
    }
    auto q = QueueOf(w->thread);
    if (!q)
        return FALSE;
    auto item = std::make_shared<SentItem>();
    item->call = [=] { return CallWindow(hwnd, message, wParam, lParam); };
    q->sent.push_back(item);
    Wake(*q);
    return TRUE;
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    Lock lock(S().mu);
    auto q = CurrentQueue();
    for (;;) {
        // The window is checked on every round, so a filter window destroyed during the wait ends
        // the loop with -1.
        if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !Find(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return -1;
        }
        if (Fetch(lock, *q, msg, hwnd, filterMin, filterMax, PM_REMOVE)) {
            Took(*q, *msg);
            // WM_QUIT gives FALSE so the usual loop ends; any other message gives TRUE.
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        // The wake count is read under the same lock as Fetch, so a post in between still ends the
        // wait; a due timer ends it through the deadline.
        std::uint64_t seen = q->wake;
        plat::WaitUntil(lock, q->cv, NextTimerDue(*q, hwnd, filterMin, filterMax),
                        [&] { return q->wake != seen || !q->sent.empty(); });
    }
}

// The same look as GetMessageW without waiting; key state changes only when the message is
// removed.
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg)
        return FALSE;
    Lock lock(S().mu);
    auto q = CurrentQueue();
    if (Fetch(lock, *q, msg, hwnd, filterMin, filterMax, removeFlags)) {
        if (removeFlags & PM_REMOVE)
            Took(*q, *msg);
        return TRUE;
    }
    return FALSE;
}

// Polls the handles without waiting, then the queue. It returns when a handle is signalled, when a
// sent call is pending and QS_SENDMESSAGE is in the mask (WAIT_OBJECT_0 + count, the call not yet
// run), or at the deadline. Posted messages do not end the wait.
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask, DWORD)
{
    const std::uint64_t deadline = milliseconds == INFINITE ? plat::kNoDeadline : plat::NowMs() + milliseconds;
    for (;;) {
        DWORD signalled = WaitForMultipleObjects(count, handles, FALSE, 0);
        if (signalled != WAIT_TIMEOUT)
            return signalled;
        Lock lock(S().mu);
        auto q = CurrentQueue();
        auto sent = [&] { return (wakeMask & QS_SENDMESSAGE) != 0 && !q->sent.empty(); };
        if (sent())
            return WAIT_OBJECT_0 + count;
        if (plat::NowMs() >= deadline)
            return WAIT_TIMEOUT;
        // The objects give this queue no notice: look at them again shortly.
        plat::WaitUntil(lock, q->cv, deadline, sent, std::chrono::milliseconds(2));
    }
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || msg->message != WM_KEYDOWN)
        return FALSE;
    WCHAR c = 0;
    auto vk = static_cast<UINT>(msg->wParam);
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    // VK_PACKET carries its character in the high word of lParam. Letters are lower case unless
    // Shift is down, so 'A' alone gives 'a'; digits and five control keys map to themselves, and
    // any other key gives no character.
    if (vk == VK_PACKET)
        c = static_cast<WCHAR>(HIWORD(static_cast<DWORD_PTR>(msg->lParam)));
    else if (vk >= 'A' && vk <= 'Z')
        c = static_cast<WCHAR>(shift ? vk : vk - 'A' + 'a');
    else if (vk >= '0' && vk <= '9')
        c = static_cast<WCHAR>(vk);
    else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE)
        c = static_cast<WCHAR>(vk);
    if (!c)
        return FALSE;
    Lock lock(S().mu);
    Window* w = Find(msg->hwnd);
    // The character goes to the window's thread, or to the caller's queue when the window is not
    // found.
    auto q = w ? QueueOf(w->thread) : CurrentQueue();
    if (!q)
        return FALSE;
    // The character comes next, ahead of anything posted later.
    MSG chr{msg->hwnd, WM_CHAR, static_cast<WPARAM>(c), msg->lParam, msg->time, msg->pt};
    q->posted.push_front(chr);
    Wake(*q);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg)
{
    if (!msg)
        return 0;
    // A timer with a callback calls it directly with the message time, whatever its window, and
    // the window procedure never sees it.
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    {
        std::lock_guard lock(S().mu);
        Window* w = Find(msg->hwnd);
        // Only the owning thread dispatches to a window; a call from any other thread returns 0.
        if (!w || w->thread != ThisThreadId())
            return 0;
    }
    return CallWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode)
{
    std::lock_guard lock(S().mu);
    auto q = CurrentQueue();
    q->quit = true;
    q->quitCode = exitCode;
    Wake(*q);
}

UINT RegisterWindowMessageW(LPCWSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    State& s = S();
    std::lock_guard lock(s.mu);
    // Names compare without regard to case, so two spellings differing only in case share one id;
    // once the counter passes 0xFFFF, new names fail.
    std::wstring key = Lower(name);
    auto it = s.registeredMessages.find(key);
    if (it != s.registeredMessages.end())
        return it->second;
    if (s.nextRegisteredMessage > 0xFFFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    UINT id = s.nextRegisteredMessage++;
    s.registeredMessages.emplace(key, id);
    return id;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    State& s = S();
    std::lock_guard lock(s.mu);
    std::shared_ptr<Queue> q;
    if (hwnd) {
        Window* w = Find(hwnd);
        q = w && !w->destroying ? QueueOf(w->thread) : nullptr;
        if (!q) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    } else {
        // Thread timers get an id of their own, as on the platform.
        q = CurrentQueue();
        // A thread timer ignores the id asked for: ids count up from 0x8000 and are not reused.
        static UINT_PTR nextId = 0x7FFF;
        id = ++nextId;
    }
    UINT elapse = std::max<UINT>(elapseMs, 1);
    std::uint64_t due = NowMs() + elapse;
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    // Setting a timer again with the same window and id replaces it and restarts its count.
    if (it != q->timers.end())
        *it = Timer{hwnd, id, elapse, proc, due};
    else
        q->timers.push_back(Timer{hwnd, id, elapse, proc, due});
    Wake(*q);
    // A window timer with id 0 still returns 1, so its success does not read as failure.
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    State& s = S();
    std::lock_guard lock(s.mu);
    std::shared_ptr<Queue> q;
    if (hwnd) {
        Window* w = Find(hwnd);
        q = w ? QueueOf(w->thread) : nullptr;
    } else {
        q = CurrentQueue();
    }
    if (!q)
        return FALSE;
    // Also drops WM_TIMER messages already posted for this timer.
    auto removed = std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    std::erase_if(q->posted, [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == id; });
    return removed ? TRUE : FALSE;
}

namespace {

// Grows into to cover r; an empty into is replaced by r instead of being stretched to include its
// empty corners.
void Union(RECT& into, const RECT& r)
{
    if (into.right <= into.left || into.bottom <= into.top) {
        into = r;
        return;
    }
    into.left = std::min(into.left, r.left);
    into.top = std::min(into.top, r.top);
    into.right = std::max(into.right, r.right);
    into.bottom = std::max(into.bottom, r.bottom);
}

}  // namespace

// Clips to the client area, which starts at 0,0 and has the window's size. For a 100x50 window,
// rect -10,-10..20,20 marks 0,0..20,20; a rect wholly outside changes nothing but still succeeds.
BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase)
{
    std::lock_guard lock(S().mu);
    Window* w = Find(hwnd);
    if (!w)
        return FALSE;
    RECT client{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    RECT r = rect ? *rect : client;
    r.left = std::max(r.left, client.left);
    r.top = std::max(r.top, client.top);
    r.right = std::min(r.right, client.right);
    r.bottom = std::min(r.bottom, client.bottom);
    if (r.right <= r.left || r.bottom <= r.top) {
        if (rect)
            return TRUE;
        r = client;  // an empty window still takes a paint request
    }
    // A window with no pending request starts a fresh update area instead of growing an old one.
    if (!w->invalid)
        w->update = RECT{};
    Union(w->update, r);
    w->invalid = true;
    if (erase)
        w->erase = true;
    // Wakes the owning thread so a waiting GetMessageW looks again and finds the paint.
    if (auto q = QueueOf(w->thread))
        Wake(*q);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, LPCRECT)
{
    std::lock_guard lock(S().mu);
    Window* w = Find(hwnd);
    if (!w)
        return FALSE;
    // Any validation ends the request: the system paints whole windows.
    w->invalid = false;
    w->erase = false;
    w->update = RECT{};
    return TRUE;
}

// Paints at once through SendMessageW only when a request is pending and the window is visible;
// the lock is released first because SendMessageW takes it.
BOOL UpdateWindow(HWND hwnd)
{
    {
        std::lock_guard lock(S().mu);
        Window* w = Find(hwnd);
        if (!w)
            return FALSE;
        if (!w->invalid || !w->Visible())
            return TRUE;
    }
    SendMessageW(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}
