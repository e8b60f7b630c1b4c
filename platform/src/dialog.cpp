// Dialogs from C++ templates, the modal loop, the headless message box and
// the few stock controls dialog templates name.
#include <algorithm>
#include <map>
#include <mutex>

#include "plat/controls.h"
#include "plat/debug.h"
#include "plat/dialog.h"
#include "plat/error.h"
#include "plat/message.h"
#include "wm_internal.h"

using namespace plat::wm;

namespace {

// Per-dialog state, keyed by window handle. A modal run outlives its window until DialogBoxParamW
// has read the result; a modeless run is dropped at WM_NCDESTROY.
struct DialogRun {
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    HWND owner = nullptr;       // the top-level owner a modal dialog disabled
    bool reenableOwner = false;
};

// One mutex guards templates, runs and the message-box answer. An answer of 0 means each box type
// gets its stock reply.
struct DialogRegistry {
    std::mutex mu;
    std::map<UINT, plat::DialogTemplate> templates;
    std::map<HWND, DialogRun> runs;
    int answer = 0;
};

DialogRegistry& R()
{
    // The registry is never destroyed, so it stays usable during static destruction.
    static DialogRegistry* const registry = new DialogRegistry;
    return *registry;
}

bool LookUp(LPCWSTR name, plat::DialogTemplate* out)
{
    // Only integer resource ids are accepted; a string template name always fails.
    if (!name || !IS_INTRESOURCE(name))
        return false;
    auto id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
    std::lock_guard lock(R().mu);
    auto it = R().templates.find(id);
    if (it == R().templates.end())
        return false;
    *out = it->second;
    return true;
}

// Children are walked from the first child onward, skipping hidden and disabled ones. The first
// with WS_TABSTOP wins, then the first usable child, else null.
HWND FirstTabStop(HWND dialog)
{
    HWND first = nullptr;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        LONG_PTR style = GetWindowLongW(c, GWL_STYLE);
        if (!(style & WS_VISIBLE) || (style & WS_DISABLED))
            continue;
        if (style & WS_TABSTOP)
            return c;
        if (!first)
            first = c;
    }
    return first;
}

HWND CreateFromTemplate(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param,
                        bool modal)
{
    plat::DialogTemplate t;
    if (!LookUp(templateName, &t)) {
        SetLastError(1814);  // ERROR_RESOURCE_NAME_NOT_FOUND
        return nullptr;
    }
    // WS_VISIBLE is held back so the dialog stays hidden while its controls are made and
    // WM_INITDIALOG runs. A modeless dialog is shown afterwards only if its template asked for it,
    // and a modal one is shown by DialogBoxParamW. Anything that is not a child becomes a popup.
    DWORD style = t.style & ~WS_VISIBLE;
    if (!(style & WS_CHILD))
        style |= WS_POPUP;
    // The template's own position and size are replaced by the work area.
    if (t.workArea) {
        RECT r = WorkArea();
        t.x = r.left;
        t.y = r.top;
        t.cx = r.right - r.left;
        t.cy = r.bottom - r.top;
    }
    HWND dialog = CreateWindowExW(t.exStyle, kDialogClass, t.title.c_str(), style, t.x, t.y, t.cx, t.cy, owner,
                                  nullptr, instance, nullptr);
    if (!dialog)
        return nullptr;
    if (t.workArea)
        KeepInWorkArea(dialog);
    SetWindowLongW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    {
        std::lock_guard lock(R().mu);
        // The run is recorded before WM_INITDIALOG, so EndDialog called from inside WM_INITDIALOG
        // finds it.
        R().runs[dialog].modal = modal;
    }
    // Controls come in template order; the first is first in tab order.
    for (auto it = t.items.rbegin(); it != t.items.rend(); ++it) {
        const plat::DialogItem& item = *it;
        HWND control = CreateWindowExW(item.exStyle, item.className.c_str(), item.text.c_str(),
                                       item.style | WS_CHILD, item.x, item.y, item.cx, item.cy, dialog,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), instance, nullptr);
        // DefDlgProcW erases only modeless runs at WM_NCDESTROY, so this explicit erase is what
        // removes a modal run.
        if (!control) {
            plat::DebugLine(L"dialog %u: control %d of class \"%ls\" failed", t.id, item.id, item.className.c_str());
            DestroyWindow(dialog);
            std::lock_guard lock(R().mu);
            R().runs.erase(dialog);
            return nullptr;
        }
    }
    HWND focus = FirstTabStop(dialog);
    // The focus candidate goes in wParam, and a nonzero reply asks for it to get focus. It is
    // checked again because the procedure may have destroyed it; a reply of FALSE leaves focus to
    // the procedure.
    if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param) && focus && IsWindow(focus))
        SetFocus(focus);
    if (!modal && IsWindow(dialog) && (t.style & WS_VISIBLE))
        ShowWindow(dialog, SW_SHOW);
    // The procedure may destroy the dialog during WM_INITDIALOG; the caller then gets null.
    return IsWindow(dialog) ? dialog : nullptr;
}

// Buttons held down by the pen or by BM_SETSTATE.
std::mutex g_pushedLock;
// Entries are erased at WM_NCDESTROY, so a reused handle starts unpushed.
std::map<HWND, bool> g_pushed;

bool Pushed(HWND hwnd)
{
    std::lock_guard lock(g_pushedLock);
    auto it = g_pushed.find(hwnd);
    return it != g_pushed.end() && it->second;
}

void SetPushed(HWND hwnd, bool pushed)
{
    {
        std::lock_guard lock(g_pushedLock);
        // operator[] makes an unknown button start as not pushed. A call that changes nothing
        // causes no repaint.
        if (g_pushed[hwnd] == pushed)
            return;
        g_pushed[hwnd] = pushed;
    }
    // The repaint request is made after the lock is released.
    InvalidateRect(hwnd, nullptr, FALSE);
}

// An owner-drawn button asks its parent to draw it.
void PaintOwnerDrawn(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    DRAWITEMSTRUCT di{};
    di.CtlType = ODT_BUTTON;
    di.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    di.itemAction = ODA_DRAWENTIRE;
    // State bits come from the pushed map, the focus and the enabled style; the item rect is the
    // whole client area.
    di.itemState = (Pushed(hwnd) ? ODS_SELECTED : 0) | (GetFocus() == hwnd ? ODS_FOCUS : 0) |
                   (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
    di.hwndItem = hwnd;
    di.hDC = dc;
    GetClientRect(hwnd, &di.rcItem);
    SendMessageW(GetParent(hwnd), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    EndPaint(hwnd, &ps);
}

// A press captures the pen. A release sends BN_CLICKED only if this button held the capture and
// the point lies inside the client rect; coordinates are signed, so x = -3 or x = r.right count as
// outside.
LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetCapture(hwnd);
        SetPushed(hwnd, true);
        return 0;
    case WM_LBUTTONUP: {
        bool captured = GetCapture() == hwnd;
        if (captured)
            ReleaseCapture();
        SetPushed(hwnd, false);
        RECT r;
        GetClientRect(hwnd, &r);
        auto x = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
        auto y = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)));
        if (captured && x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(static_cast<DWORD>(GetDlgCtrlID(hwnd)), BN_CLICKED),
                         reinterpret_cast<LPARAM>(hwnd));
        return 0;
    }
    // The release comes at (0,0), which is inside any button of nonzero size, so it clicks. A
    // zero-width button gets no BN_CLICKED, because 0 < r.right fails.
    case BM_CLICK:
        // A press and a release on the button itself.
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
        return 0;
    case BM_GETSTATE:
        // Only the pushed and focus bits are reported.
        return (Pushed(hwnd) ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
    case BM_SETSTATE:
        SetPushed(hwnd, wParam != 0);
        return 0;
    case WM_PAINT:
        // Only owner-drawn buttons are painted here; every other style falls through to the
        // default procedure.
        if ((GetWindowLongW(hwnd, GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW) {
            PaintOwnerDrawn(hwnd);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_NCDESTROY: {
        std::lock_guard lock(g_pushedLock);
        g_pushed.erase(hwnd);
    }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

namespace plat::wm {

// The dialog class and the stock controls, registered with the window manager's start.
void RegisterDialogClasses()
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefDlgProcW;
    // DLGWINDOWEXTRA holds the DWLP_DLGPROC and DWLP_MSGRESULT slots that DefDlgProcW reads.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = kDialogClass;
    RegisterClassW(&wc);
    WNDCLASSW button{};
    // With CS_DBLCLKS, a quick second tap arrives as WM_LBUTTONDBLCLK, which ButtonProc treats as
    // another press.
    button.style = CS_DBLCLKS;
    button.lpfnWndProc = &ButtonProc;
    button.lpszClassName = L"BUTTON";
    RegisterClassW(&button);
    WNDCLASSW label{};
    label.lpfnWndProc = &DefWindowProcW;
    label.lpszClassName = L"STATIC";
    RegisterClassW(&label);
    RegisterEditClass();
    RegisterScrollBarClass();
    RegisterListViewClass();
}

}  // namespace plat::wm

// The dialog procedure goes first. When it handles WM_INITDIALOG or a WM_CTLCOLOR message, its own
// return is passed through; for any other handled message, the reply is whatever it stored in
// DWLP_MSGRESULT.
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongW(dialog, DWLP_DLGPROC));
    INT_PTR handled = proc ? proc(dialog, message, wParam, lParam) : FALSE;
    if (handled) {
        switch (message) {
        case WM_INITDIALOG:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
            return handled;
        default:
            return GetWindowLongW(dialog, DWLP_MSGRESULT);
        }
    }
    switch (message) {
    case WM_INITDIALOG:
        // Unhandled, WM_INITDIALOG answers TRUE, so the first tab stop takes the focus.
        return TRUE;
    case WM_CLOSE:
        // A dialog closes through its cancel command, never by destruction.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return 0;
    case WM_ACTIVATE:
        // Focus moves into the dialog only when it currently lies outside it; the dialog itself
        // takes it when no child can.
        if (LOWORD(wParam) != WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus != dialog && !IsChild(dialog, focus)) {
                HWND first = FirstTabStop(dialog);
                SetFocus(first ? first : dialog);
            }
        }
        return 0;
    case WM_NCDESTROY: {
        std::lock_guard lock(R().mu);
        auto it = R().runs.find(dialog);
        // Modal runs are kept so DialogBoxParamW can still read the result after the window is
        // gone.
        if (it != R().runs.end() && !it->second.modal)
            R().runs.erase(it);
        return 0;
    }
    default:
        return DefWindowProcW(dialog, message, wParam, lParam);
    }
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    return CreateFromTemplate(instance, templateName, owner, proc, param, false);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    // The owner is replaced by its top-level window. It is disabled only if it was enabled, and
    // the run remembers this so that it is re-enabled exactly once.
    HWND top = nullptr;
    if (owner) {
        std::lock_guard lock(S().mu);
        top = TopLevelOf(owner);
    }
    bool disable = top && IsWindowEnabled(top);
    HWND dialog = CreateFromTemplate(instance, templateName, top, proc, param, true);
    if (!dialog)
        return -1;
    {
        std::lock_guard lock(R().mu);
        DialogRun& run = R().runs[dialog];
        run.owner = top;
        run.reenableOwner = disable;
    }
    if (disable)
        EnableWindow(top, FALSE);
    auto ended = [dialog] {
        std::lock_guard lock(R().mu);
        auto it = R().runs.find(dialog);
        return it == R().runs.end() || it->second.ended;
    };
    // A dialog that WM_INITDIALOG already ended is never shown.
    if (!ended())
        ShowWindow(dialog, SW_SHOW);
    // The loop ends when EndDialog marks the run, when the run is gone, when the window is
    // destroyed, on WM_QUIT, or on a GetMessageW error.
    while (!ended() && IsWindow(dialog)) {
        MSG msg;
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // The quit request belongs to the outer loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got == -1)
            break;
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    INT_PTR result = 0;
    bool reenable = false;
    {
        // If EndDialog has already re-enabled the owner, reenableOwner is false here, so it is not
        // enabled twice.
        std::lock_guard lock(R().mu);
        auto it = R().runs.find(dialog);
        if (it != R().runs.end()) {
            result = it->second.result;
            reenable = it->second.reenableOwner;
            R().runs.erase(it);
        }
    }
    if (reenable)
        EnableWindow(top, TRUE);
    if (IsWindow(dialog)) {
        if (top && IsWindowVisible(dialog))
            ShowWindow(dialog, SW_HIDE);
        DestroyWindow(dialog);
    }
    // -1 means only that creation failed. Otherwise the result is EndDialog's value, or 0 if the
    // loop ended some other way.
    return result;
}

// This fails for windows that were not made from a template and for modal runs that have already
// finished. A modeless dialog is only hidden, and its caller must still destroy it.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    HWND owner = nullptr;
    bool modal = false;
    {
        std::lock_guard lock(R().mu);
        auto it = R().runs.find(dialog);
        if (it == R().runs.end() || !IsWindow(dialog)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        DialogRun& run = it->second;
        run.ended = true;
        run.result = result;
        modal = run.modal;
        if (run.reenableOwner) {
            owner = run.owner;
            // Clearing the flag passes the re-enabling over to EndDialog, so DialogBoxParamW does
            // not do it again.
            run.reenableOwner = false;
        }
    }
    // The owner comes back before the dialog hides, so that it is activated.
    if (owner)
        EnableWindow(owner, TRUE);
    ShowWindow(dialog, SW_HIDE);
    if (modal)
        PostMessageW(dialog, WM_NULL, 0, 0);  // wakes the dialog's loop
    return TRUE;
}

BOOL IsDialogMessageW(HWND dialog, LPMSG msg)
{
    if (!dialog || !msg || !msg->hwnd)
        return FALSE;
    // Every message for the dialog or any descendant is dispatched here, and TRUE tells the caller
    // not to dispatch it again.
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))
        return FALSE;
    // No keyboard navigation: the handset's dialogs handle their keys.
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id)
{
    std::lock_guard lock(S().mu);
    Window* w = Find(dialog);
    if (!w)
        return nullptr;
    // Only direct children are searched, and the first with a matching id is returned.
    for (HWND c : w->children)
        if (Window* cw = Find(c); cw && cw->id == id)
            return c;
    // The error is set only when the dialog exists; an unknown dialog returns null without setting
    // it.
    SetLastError(1421);  // ERROR_CONTROL_ID_NOT_FOUND
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    std::lock_guard lock(S().mu);
    Window* w = Find(hwnd);
    // Top-level windows and unknown handles give 0.
    return w && w->IsChildWindow() ? static_cast<int>(w->id) : 0;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int maxCount)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // A missing item still leaves the caller's buffer holding an empty string.
        if (text && maxCount > 0)
            text[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(item, text, maxCount));
}

// Nothing is shown and the owner is ignored; the box is logged and answered at once. A nonzero
// answer from SetMessageBoxAnswer is returned for every box type; otherwise the first button wins,
// so MB_YESNO gives IDYES and MB_OKCANCEL gives IDOK.
int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type)
{
    plat::DebugLine(L"MessageBox [%ls] %ls", caption ? caption : L"Error", text ? text : L"");
    int answer;
    {
        std::lock_guard lock(R().mu);
        answer = R().answer;
    }
    if (answer)
        return answer;
    switch (type & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}

namespace plat {

void RegisterDialogTemplate(const DialogTemplate& dialogTemplate)
{
    std::lock_guard lock(R().mu);
    // A template with the same id replaces the earlier one for dialogs created afterwards; dialogs
    // already open keep what they were built from.
    R().templates[dialogTemplate.id] = dialogTemplate;
}

void SetMessageBoxAnswer(int answer)
{
    std::lock_guard lock(R().mu);
    // Setting 0 brings back the stock answer for each box type.
    R().answer = answer;
}

}  // namespace plat
