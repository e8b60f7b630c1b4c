// The window framework: windows and dialogs bound to C++ objects, the message
// loop and the application module.
#include "plat/framework.h"

#include <algorithm>
#include <typeinfo>
#include <unordered_map>

#include "plat/error.h"
#include "plat/utf.h"
#include "wm_internal.h"

namespace {

// Window handle -> object, for the framework's window and dialog procedures.
struct Bindings {
    // mu guards both maps. The maps hold pointers to objects they do not own, keyed by window
    // handle.
    std::mutex mu;
    std::unordered_map<HWND, CWindowImpl*> windows;
    std::unordered_map<HWND, CDialogImpl*> dialogs;
};

Bindings& B()
{
    // The bindings are never deleted, so destructors that run late can still lock and search them.
    static Bindings* const bindings = new Bindings;
    return *bindings;
}

// The object whose window this thread is creating: its first message binds it.
thread_local CWindowImpl* t_creatingWindow = nullptr;
// Pending objects are per thread, so creation on another thread never binds the wrong object.
thread_local CDialogImpl* t_creatingDialog = nullptr;

CWindowImpl* WindowObject(HWND hwnd)
{
    std::lock_guard lock(B().mu);
    auto it = B().windows.find(hwnd);
    if (it != B().windows.end())
        return it->second;
    // An unbound handle takes the object this thread is creating, which happens at the first
    // message during creation. Clearing the pending pointer lets only one window bind to the
    // object.
    if (CWindowImpl* creating = t_creatingWindow) {
        t_creatingWindow = nullptr;
        creating->m_hWnd = hwnd;
        B().windows[hwnd] = creating;
        return creating;
    }
    return nullptr;
}

CDialogImpl* DialogObject(HWND hwnd)
{
    std::lock_guard lock(B().mu);
    auto it = B().dialogs.find(hwnd);
    if (it != B().dialogs.end())
        return it->second;
    if (CDialogImpl* creating = t_creatingDialog) {
        t_creatingDialog = nullptr;
        creating->m_hWnd = hwnd;
        B().dialogs[hwnd] = creating;
        return creating;
    }
    return nullptr;
}

}  // namespace

CWindowImpl::~CWindowImpl()
{
    // A window that outlives its object falls back to its original procedure.
    std::lock_guard lock(B().mu);
    // Every window still bound to this object gets its saved procedure back and loses its binding,
    // so later messages never reach the destroyed object.
    for (auto it = B().windows.begin(); it != B().windows.end();) {
        if (it->second == this) {
            ::SetWindowLongW(it->first, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuperWindowProc));
            it = B().windows.erase(it);
        } else {
            ++it;
        }
    }
}

std::wstring CWindowImpl::GetWndClassName() const
{
    // The class name comes from the dynamic type's typeid name, so each derived class registers
    // its own window class.
    return L"LumWnd:" + plat::FromUtf8(typeid(*this).name());
}

void CWindowImpl::GetWndClassInfo(WNDCLASSW& wndClass) const
{
    // Create later overwrites the procedure and class name, so only styles and similar fields
    // matter here.
    wndClass.style = CS_HREDRAW | CS_VREDRAW;
}

HWND CWindowImpl::Create(HWND parent, const RECT* rect, LPCWSTR windowName, DWORD style, DWORD exStyle,
                         UINT_PTR id, LPVOID param)
{
    if (m_hWnd) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return nullptr;
    }
    std::wstring className = GetWndClassName();
    WNDCLASSW existing{};
    // The class is registered once per name. ERROR_CLASS_ALREADY_EXISTS is accepted, in case
    // another caller registered it in between.
    if (!GetClassInfoW(nullptr, className.c_str(), &existing)) {
        WNDCLASSW wc{};
        GetWndClassInfo(wc);
        wc.lpfnWndProc = &CWindowImpl::WindowProc;
        wc.lpszClassName = className.c_str();
        if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return nullptr;
    }
    // With no rectangle, position and size all use CW_USEDEFAULT. Otherwise width and height come
    // from the rectangle.
    RECT r = rect ? *rect : RECT{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
    int width = rect ? r.right - r.left : CW_USEDEFAULT;
    int height = rect ? r.bottom - r.top : CW_USEDEFAULT;
    // The pending pointer is set only for the span of CreateWindowExW. m_hWnd is set by binding
    // inside WindowObject, not from the returned handle.
    t_creatingWindow = this;
    HWND hwnd = CreateWindowExW(exStyle, className.c_str(), windowName, style, r.left, r.top, width, height, parent,
                                reinterpret_cast<HMENU>(id), nullptr, param);
    t_creatingWindow = nullptr;
    return hwnd;
}

BOOL CWindowImpl::SubclassWindow(HWND hwnd)
{
    if (m_hWnd || !::IsWindow(hwnd))
        return FALSE;
    {
        std::lock_guard lock(B().mu);
        // The binding goes in before the procedure is swapped, so the first message through the
        // new procedure finds this object.
        B().windows[hwnd] = this;
    }
    m_hWnd = hwnd;
    m_pfnSuperWindowProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CWindowImpl::WindowProc)));
    return TRUE;
}

HWND CWindowImpl::UnsubclassWindow()
{
    HWND hwnd = m_hWnd;
    if (!hwnd)
        return nullptr;
    ::SetWindowLongW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuperWindowProc));
    {
        std::lock_guard lock(B().mu);
        B().windows.erase(hwnd);
    }
    m_pfnSuperWindowProc = &::DefWindowProcW;
    m_hWnd = nullptr;
    return hwnd;
}

LRESULT CWindowImpl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages go on to the procedure saved at subclassing, or to DefWindowProcW for windows this
    // framework created.
    return ::CallWindowProcW(m_pfnSuperWindowProc, m_hWnd, message, wParam, lParam);
}

LRESULT CWindowImpl::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWindowImpl* self = WindowObject(hwnd);
    // A window with no bound object gets default handling.
    if (!self)
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    if (!self->ProcessWindowMessage(hwnd, message, wParam, lParam, result))
        result = ::CallWindowProcW(self->m_pfnSuperWindowProc, hwnd, message, wParam, lParam);
    // On WM_NCDESTROY the binding and state are cleared before OnFinalMessage, which runs last so
    // that it may delete the object.
    if (message == WM_NCDESTROY) {
        {
            std::lock_guard lock(B().mu);
            B().windows.erase(hwnd);
        }
        self->m_hWnd = nullptr;
        self->m_pfnSuperWindowProc = &::DefWindowProcW;
        self->OnFinalMessage(hwnd);
    }
    return result;
}

HWND CFrameWindowImpl::CreateEx(HWND parent, const RECT* rect, DWORD style, DWORD exStyle, LPCWSTR title,
                                LPVOID param)
{
    // This is Create with the control id fixed at 0 and the title moved into place.
    return Create(parent, rect, title, style, exStyle, 0, param);
}

CDialogImpl::~CDialogImpl()
{
    std::lock_guard lock(B().mu);
    // Dialogs run the framework's own procedure, so there is nothing to restore and only the
    // bindings are dropped.
    std::erase_if(B().dialogs, [this](const auto& entry) { return entry.second == this; });
}

INT_PTR CDialogImpl::DoModal(HWND parent, LPARAM initParam)
{
    if (m_hWnd) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return -1;
    }
    // The pending pointer covers the whole modal run and is cleared once DialogBoxParamW returns.
    t_creatingDialog = this;
    INT_PTR result = ::DialogBoxParamW(m_hInstance, MAKEINTRESOURCEW(m_idd), parent, &CDialogImpl::DialogProc,
                                       initParam);
    t_creatingDialog = nullptr;
    return result;
}

HWND CDialogImpl::Create(HWND parent, LPARAM initParam)
{
    if (m_hWnd) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return nullptr;
    }
    t_creatingDialog = this;
    HWND hwnd = ::CreateDialogParamW(m_hInstance, MAKEINTRESOURCEW(m_idd), parent, &CDialogImpl::DialogProc,
                                     initParam);
    t_creatingDialog = nullptr;
    return hwnd;
}

INT_PTR CDialogImpl::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CDialogImpl* self = DialogObject(hwnd);
    // Returning FALSE leaves an unbound dialog's message to the default dialog handling.
    if (!self)
        return FALSE;
    LRESULT result = 0;
    BOOL handled = self->ProcessWindowMessage(hwnd, message, wParam, lParam, result);
    if (message == WM_NCDESTROY) {
        {
            std::lock_guard lock(B().mu);
            B().dialogs.erase(hwnd);
        }
        self->m_hWnd = nullptr;
        self->OnFinalMessage(hwnd);
        // On WM_NCDESTROY the binding goes before OnFinalMessage, so the object may delete itself.
        return handled;
    }
    if (!handled)
        return FALSE;
    // WM_INITDIALOG returns its result directly. Other handled messages store theirs in
    // DWLP_MSGRESULT and return TRUE.
    if (message == WM_INITDIALOG)
        return result;
    ::SetWindowLongW(hwnd, DWLP_MSGRESULT, result);
    return TRUE;
}

BOOL CMessageLoop::AddMessageFilter(CMessageFilter* filter)
{
    if (!filter)
        return FALSE;
    // The same filter can be added twice, and it then runs twice.
    m_filters.push_back(filter);
    return TRUE;
}

BOOL CMessageLoop::AddIdleHandler(CIdleHandler* handler)
{
    if (!handler)
        return FALSE;
    m_idleHandlers.push_back(handler);
    return TRUE;
}

BOOL CMessageLoop::PreTranslateMessage(MSG* msg)
{
    // A filter may remove itself or others while it runs.
    std::vector<CMessageFilter*> filters = m_filters;
    // Filters run newest first, and any filter already removed from the live list is skipped. The
    // first one that returns TRUE stops the rest.
    for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
        if (std::find(m_filters.begin(), m_filters.end(), *it) == m_filters.end())
            continue;
        if ((*it)->PreTranslateMessage(msg))
            return TRUE;
    }
    return FALSE;
}

BOOL CMessageLoop::OnIdle(int)
{
    std::vector<CIdleHandler*> handlers = m_idleHandlers;
    BOOL more = FALSE;
    // Every handler that is still registered runs. The result is TRUE if any of them asks for more
    // idle time.
    for (CIdleHandler* h : handlers)
        if (std::find(m_idleHandlers.begin(), m_idleHandlers.end(), h) != m_idleHandlers.end() && h->OnIdle())
            more = TRUE;
    return more;
}

BOOL CMessageLoop::IsIdleMessage(const MSG* msg)
{
    // Mouse moves, paints and the caret's timer do not make the idle handlers run again.
    switch (msg->message) {
    case WM_MOUSEMOVE:
    case WM_PAINT:
    case 0x0118:
        return FALSE;
    default:
        return TRUE;
    }
}

int CMessageLoop::Run()
{
    BOOL idle = TRUE;
    int idleCount = 0;
    for (;;) {
        // While idle and the queue is empty, OnIdle runs with a rising count until it returns
        // FALSE. The loop then blocks in GetMessageW.
        while (idle && !::PeekMessageW(&m_msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++))
                idle = FALSE;
        }
        BOOL got = ::GetMessageW(&m_msg, nullptr, 0, 0);
        // -1 is an error and is retried. 0 means WM_QUIT, whose wParam becomes the exit code.
        if (got == -1)
            continue;
        if (!got)
            break;
        if (!PreTranslateMessage(&m_msg)) {
            ::TranslateMessage(&m_msg);
            ::DispatchMessageW(&m_msg);
        }
        // Any message that is not idle-neutral turns idle handling back on, with the count
        // restarted at 0.
        if (IsIdleMessage(&m_msg)) {
            idle = TRUE;
            idleCount = 0;
        }
    }
    return static_cast<int>(m_msg.wParam);
}

HRESULT CAppModule::Init(HINSTANCE instance)
{
    m_hInstance = instance;
    return S_OK;
}

void CAppModule::Term()
{
    std::lock_guard lock(m_lock);
    // The loops are only forgotten, not deleted.
    m_loops.clear();
}

BOOL CAppModule::AddMessageLoop(CMessageLoop* loop)
{
    if (!loop)
        return FALSE;
    std::lock_guard lock(m_lock);
    // A thread can have at most one loop. A second add on the same thread returns FALSE and keeps
    // the first loop.
    return m_loops.emplace(plat::wm::ThisThreadId(), loop).second ? TRUE : FALSE;
}

BOOL CAppModule::RemoveMessageLoop()
{
    std::lock_guard lock(m_lock);
    return m_loops.erase(plat::wm::ThisThreadId()) ? TRUE : FALSE;
}

CMessageLoop* CAppModule::GetMessageLoop() const { return GetMessageLoop(plat::wm::ThisThreadId()); }

CMessageLoop* CAppModule::GetMessageLoop(DWORD threadId) const
{
    std::lock_guard lock(m_lock);
    auto it = m_loops.find(threadId);
    // A thread with no loop gives nullptr.
    return it == m_loops.end() ? nullptr : it->second;
}
