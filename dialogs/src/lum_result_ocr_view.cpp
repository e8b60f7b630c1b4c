// The document result view.
#include "lum_result_ocr_view.h"

#include <algorithm>
#include <cwchar>
#include <mutex>

#include "bcr_view_impl.h"
#include "dialog_messages.h"
#include "dialog_results.h"
#include "expand_view_dialog.h"
#include "layout_manager.h"
#include "lum_image_item_list.h"
#include "ocr_view_impl.h"
#include "page_text_file.h"
#include "plat/debug.h"
#include "plat/windows.h"
#include "registry_key.h"
#include "skin_draw.h"
#include "thumbnail_dialog.h"

// Rows are x, y, width and height in pixels for a 240-pixel-wide screen: both arrows sit inside
// the 42-pixel title strip at its two ends (195 + 45 = 240), and the editor and the 7-pixel bar
// share the width below it (233 + 7 = 240).
const OcrLayoutEntry kOcrLayoutPortrait[5] = {
    {0, 0, 240, 42}, {0, 0, 45, 41}, {195, 0, 45, 41}, {0, 42, 233, 306}, {233, 42, 7, 306},
};
// The same rows for a 400-pixel-wide screen: the right arrow starts at 355 = 400 - 45, and 393 + 7
// = 400 for the editor and bar, with less height to work with.
const OcrLayoutEntry kOcrLayoutLandscape[5] = {
    {0, 0, 400, 42}, {0, 0, 45, 41}, {355, 0, 45, 41}, {0, 42, 393, 146}, {393, 42, 7, 146},
};

namespace {

// Indices into the layout tables, in the same order as their rows.
enum { kTitleEntry, kLeftEntry, kRightEntry, kEditorEntry, kBarEntry };
// Menus registered below as drop-downs of the Menu soft key; the one for several pages adds Save
// All.
constexpr UINT kMenuOnePage = 21003, kMenuPages = 21012;
constexpr int kMenuKey = 25010;
// Prompt ids for the yes/no popup in OnRetry, chosen by whether one page or several are left.
constexpr UINT kRetryOnePage = 250, kRetryPages = 251;
// Keys of the handset beside the arrows: action and the side key.
constexpr WPARAM kActionKey = 134, kSideKey = 195;
// The pen stroke that the Up and Down keys give the editor.
constexpr int kStrokeTop = 3, kStrokeMiddle = 53, kStrokeBottom = 104;

// Pictures handed to the shared list keep their count here: the list holds
// on to the pointer after the view has gone.
std::int32_t g_pageCount = 0;

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

// Registers the dialog template, its child items and the two menu bars through call_once, so
// building further views registers nothing again.
void RegisterOcrViewResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
        plat::DialogTemplate t;
        t.id = IDD_OCR_VIEW;
        t.style = WS_POPUP;
        t.title = L"Textiva";
        auto item = [&](const WCHAR* cls, int id, DWORD style) {
            // Every item starts at zero position and size; UpdateLayout places and shows them once
            // the screen is known.
            t.items.push_back(plat::DialogItem{cls, L"", id, style, 0, 0, 0, 0, 0});
        };
        item(L"STATIC", IDC_OCR_TITLE, WS_VISIBLE);
        item(L"STATIC", IDC_OCR_LEFT, 0);
        item(L"STATIC", IDC_OCR_RIGHT, 0);
        item(L"EDIT", IDC_OCR_EDIT, WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN);
        item(L"SCROLLBAR", IDC_OCR_SCROLLBAR, WS_VISIBLE | SBS_VERT);
        item(L"STATIC", IDC_OCR_INFO_POPUP, 0);
        item(L"STATIC", IDC_OCR_YESNO_POPUP, 0);
        plat::RegisterDialogTemplate(t);
        plat::RegisterMenuTemplate({kMenuOnePage,
                                    {{CMD_OCR_SEND, L"Send SMS/MMS"},
                                     {CMD_OCR_EXPAND, L"Expand view"},
                                     {CMD_OCR_RETRY, L"Retry"},
                                     {CMD_OCR_EXIT, L"Exit"}}});
        plat::RegisterMenuTemplate({kMenuPages,
                                    {{CMD_OCR_SEND, L"Send SMS/MMS"},
                                     {CMD_OCR_EXPAND, L"Expand view"},
                                     {CMD_OCR_SAVE_ALL, L"Save All"},
                                     {CMD_OCR_RETRY, L"Retry"},
                                     {CMD_OCR_EXIT, L"Exit"}}});
        // Save is a direct soft key; Menu drops down the one-page or the several-pages menu.
        plat::RegisterMenuBarTemplate(
            {IDM_OCR_ONE_PAGE, {{CMD_OCR_SAVE, L"Save"}, {kMenuKey, L"Menu", TBSTATE_ENABLED, TBSTYLE_DROPDOWN, kMenuOnePage}}});
        plat::RegisterMenuBarTemplate(
            {IDM_OCR_PAGES, {{CMD_OCR_SAVE, L"Save"}, {kMenuKey, L"Menu", TBSTATE_ENABLED, TBSTYLE_DROPDOWN, kMenuPages}}});
    });
}

// The list's position of the picture of that name; -1 when the list lacks it.
int ListPositionOf(LumImageItemList& list, const std::wstring& name)
{
    // Linear search; when two pictures share a name, the first one wins.
    for (int i = 0; i < list.GetCount(); ++i)
        if (const ImageFileItem* item = list.GetRecord(i); item && item->GetName() == name)
            return i;
    return -1;
}

}  // namespace

// Resources must be registered before DoModal builds the dialog from IDD_OCR_VIEW, so the
// constructor does it.
COcrViewDialog::COcrViewDialog(LumImageItemList& pictures) : CDialogImpl(IDD_OCR_VIEW), m_list(pictures)
{
    RegisterOcrViewResources();
    CInfoPopup::ResetOrientation(CInfoPopup::VARIANT_A);
    CYesNoPopup::ResetOrientation(CYesNoPopup::VARIANT_RESULT_VIEWS);
}

COcrViewDialog::~COcrViewDialog()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
    skin::Free(m_popupBackground);
}

// Keeps at most OCR_PAGE_MAX pages, e.g. a count of 25 gives 20 pages and -3 gives none; a null
// array or entry leaves that page's text or name empty.
void COcrViewDialog::SetData(const WCHAR* const* texts, int count, LPCWSTR folder, const WCHAR* const* names,
                             HINSTANCE languageInstance, std::atomic<int>* inactivity, int* smsSent, HWND fullScreenWindow)
{
    count = std::clamp(count, 0, OCR_PAGE_MAX);
    m_pages.assign(static_cast<size_t>(count), Page{});
    for (int k = 0; k < count; ++k) {
        Page& page = m_pages[static_cast<size_t>(k)];
        if (texts && texts[k])
            page.text.assign(texts[k], wcsnlen(texts[k], kPageTextChars));
        if (names && names[k])
            page.name.assign(names[k], wcsnlen(names[k], kPageNameChars));
    }
    // The folder is cut at 511 characters; a null folder gives an empty one.
    m_folder = folder ? std::wstring(folder, wcsnlen(folder, 511)) : std::wstring();
    m_language = languageInstance;
    m_inactivity = inactivity;
    m_smsSent = smsSent;
    m_fullScreenWindow = fullScreenWindow;
    m_current = 1;

    LumImageItemList* list = &m_list;
    g_pageCount = count;
    // The list gets the caller's raw arrays, not the view's copies, together with the global
    // count.
    list->LoadPageImages(m_folder.c_str(), names, texts, &g_pageCount);
    // Runs after the list has loaded the pictures, so the first page's name can be found in it.
    MakeCurrentInList();
    list->MarkAll();
    list->SetFilterMode(LumImageItemList::FILTER_DOCUMENTS);
}

// Resets the shared inactivity counter on every user action; without a counter it does nothing.
void COcrViewDialog::Touch()
{
    if (m_inactivity)
        *m_inactivity = kInactivityReset;
}

bool COcrViewDialog::PopupShown() const
{
    return (m_info.m_hWnd && ::IsWindowVisible(m_info.m_hWnd)) || (m_yesNo.m_hWnd && ::IsWindowVisible(m_yesNo.m_hWnd));
}

// Paging, sending, retry, the zoom view and the Up/Down keys all refuse while a save runs or the
// layout manager is busy.
bool COcrViewDialog::Blocked() const { return m_saving || CLayoutManager::GetInstance()->IsBusy(); }

// A page whose name the list lacks passes -1 on to SetCurrent as it is.
void COcrViewDialog::MakeCurrentInList() const
{
    if (m_current < 1 || m_current > Count())
        return;
    m_list.SetCurrent(ListPositionOf(m_list, m_pages[static_cast<size_t>(m_current - 1)].name));
}

// Copies the editor's text back into the current page, so edits survive paging, saving and
// sending; a zero or failed read stores an empty text.
void COcrViewDialog::StoreEdit()
{
    if (m_current < 1 || m_current > Count())
        return;
    std::wstring text(kPageTextChars, L'\0');
    int length = ::GetWindowTextW(GetDlgItem(IDC_OCR_EDIT), text.data(), static_cast<int>(kPageTextChars));
    text.resize(static_cast<size_t>(std::max(length, 0)));
    m_pages[static_cast<size_t>(m_current - 1)].text = text;
}

// Trims to kPageTextChars - 1, the editor's own limit set in OnInitDialog, and scrolls the editor
// back to its top.
void COcrViewDialog::LoadPage()
{
    if (m_current < 1 || m_current > Count())
        return;
    std::wstring text = m_pages[static_cast<size_t>(m_current - 1)].text;
    if (text.size() > kPageTextChars - 1)
        text.resize(kPageTextChars - 1);
    ::SetWindowTextW(m_edit.m_hWnd, text.c_str());
    m_edit.ScrollToTop();
}

// With one page the title is the bare name; with several BcrTitleText adds the position, e.g. page
// 2 of 3.
void COcrViewDialog::ShowTitle()
{
    if (Count() < 1)
        return;
    const std::wstring& name = m_pages[static_cast<size_t>(m_current - 1)].name;
    std::wstring title = Count() == 1 ? name : BcrTitleText(name, m_current, Count(), Portrait());
    ::SetWindowTextW(m_title.m_hWnd, title.c_str());
    ::InvalidateRect(m_title.m_hWnd, nullptr, FALSE);
    // The arrows lie over the title: they draw after it.
    ::UpdateWindow(m_title.m_hWnd);
    for (HWND arrow : {m_left.m_hWnd, m_right.m_hWnd})
        if (::IsWindowVisible(arrow))
            ::InvalidateRect(arrow, nullptr, FALSE);
}

// Keeps the current bar when its id is already shown; otherwise ReplaceMenuBar swaps it and the
// new handle is kept.
void COcrViewDialog::SetMenuBar(UINT id)
{
    if (m_menuBar && m_menuBarId == id)
        return;
    m_menuBar = ReplaceMenuBar(m_hWnd, m_menuBar, id);
    m_menuBarId = id;
}

void COcrViewDialog::EnableSoftKeys(bool enable) { ::EnableSoftKeys(m_menuBar, enable); }

// Controls are subclassed and linked before OnLayoutChange places them, and the page and title are
// filled only after layout; FALSE is returned because focus is set by hand to the scroll bar.
LRESULT COcrViewDialog::OnInitDialog()
{
    CRegistryKey settings;
    settings.Create(HKEY_CURRENT_USER, kOcrResultKey);
    // More than one page needs the menu with Save All.
    SetMenuBar(Count() > 1 ? IDM_OCR_PAGES : IDM_OCR_ONE_PAGE);
    // The work area: below the task bar, above the menu bar.
    ::SetWindowPos(m_hWnd, nullptr, 0, plat::kTaskBarHeight, ScreenWidth(),
                   ScreenHeight() - plat::kTaskBarHeight - plat::kMenuBarHeight, SWP_NOZORDER);
    m_title.SubclassWindow(GetDlgItem(IDC_OCR_TITLE));
    m_title.SetTextStyle(20, 40, 40, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    m_title.SetExitCommand(CMD_OCR_EXIT);
    m_left.SubclassWindow(GetDlgItem(IDC_OCR_LEFT));
    m_right.SubclassWindow(GetDlgItem(IDC_OCR_RIGHT));
    m_left.SetBitmaps(21014, 21029);
    m_right.SetBitmaps(21015, 21030);
    m_edit.Attach(GetDlgItem(IDC_OCR_EDIT));
    // The editor takes no more than a page keeps: what cannot be kept is not typed.
    ::SendMessageW(m_edit.m_hWnd, EM_LIMITTEXT, kPageTextChars - 1, 0);
    m_bar.SubclassWindow(GetDlgItem(IDC_OCR_SCROLLBAR));
    // The bar and editor point at each other, so scrolling either one moves the other.
    m_bar.SetOwner(m_edit.m_hWnd);
    m_bar.LoadBitmaps();
    m_edit.SetScrollBar(m_bar.m_hWnd);
    m_info.SubclassWindow(GetDlgItem(IDC_OCR_INFO_POPUP));
    m_yesNo.SubclassWindow(GetDlgItem(IDC_OCR_YESNO_POPUP));
    m_current = 1;
    if (m_fullScreenWindow)
        SHFullScreen(m_fullScreenWindow, SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON);
    m_saving = false;
    m_screenWidth = 0;  // lay out for the screen as it is now
    OnLayoutChange();
    LoadPage();
    ShowTitle();
    ::SetFocus(m_bar.m_hWnd);
    return FALSE;
}

// When the input panel is up, the editor and bar lose its height, never going below 0: e.g. 306
// tall with an 80-pixel panel gives 226.
void COcrViewDialog::UpdateLayout()
{
    const OcrLayoutEntry* table = Portrait() ? kOcrLayoutPortrait : kOcrLayoutLandscape;
    int shrink = 0;
    if (m_shrunk) {
        SIPINFO sip{};
        sip.cbSize = sizeof sip;
        if (::SipGetInfo(&sip))
            shrink = sip.rcSipRect.bottom - sip.rcSipRect.top;
    }
    auto place = [&](HWND hwnd, int entry, bool show, int less = 0) {
        const OcrLayoutEntry& e = table[entry];
        ::SetWindowPos(hwnd, HWND_TOP, e.x, e.y, e.cx, std::max(e.cy - less, 0), show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
    };
    place(m_title.m_hWnd, kTitleEntry, true);
    m_title.SetBackground(Portrait() ? 30005 : 30029);
    // The arrows show only when there is more than one page to move between.
    place(m_left.m_hWnd, kLeftEntry, Count() > 1);
    place(m_right.m_hWnd, kRightEntry, Count() > 1);
    place(m_edit.m_hWnd, kEditorEntry, true, shrink);
    place(m_bar.m_hWnd, kBarEntry, true, shrink);
    // Both popups are placed over the notice area without activation; ShowInfo and OnRetry show
    // them later.
    RECT popup = NoticeRect(m_hWnd);
    for (HWND p : {m_info.m_hWnd, m_yesNo.m_hWnd})
        ::SetWindowPos(p, HWND_TOP, popup.left, popup.top, popup.right - popup.left, popup.bottom - popup.top,
                       SWP_NOACTIVATE);
    m_edit.SyncScrollBar();
    ShowTitle();
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Relays out only when the screen width or the input panel's state changed since the last layout,
// so the frequent WM_WINDOWPOSCHANGED and WM_SETTINGCHANGE messages cost just this check.
void COcrViewDialog::OnLayoutChange()
{
    SIPINFO sip{};
    sip.cbSize = sizeof sip;
    bool shrunk = ::SipGetInfo(&sip) && (sip.fdwFlags & SIPF_ON);
    int width = ScreenWidth();
    if (width == m_screenWidth && shrunk == m_shrunk)
        return;
    m_screenWidth = width;
    m_shrunk = shrunk;
    UpdateLayout();
}

// After painting itself white, forces the title, editor and bar to paint and captures the notice
// area as the backdrop the popups are set up with; while a popup shows, the old capture is kept,
// so the popup itself is never captured.
void COcrViewDialog::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
    ::FillRect(dc, &client, white);
    ::DeleteObject(white);
    ::EndPaint(m_hWnd, &ps);
    InvalidateChildren(m_hWnd);
    if (PopupShown())
        return;
    // What lies under the popups, for their backdrop.
    for (HWND child : {m_title.m_hWnd, m_edit.m_hWnd, m_bar.m_hWnd})
        ::UpdateWindow(child);
    skin::Free(m_popupBackground);
    m_popupBackground = CaptureUnder(m_hWnd, NoticeRect(m_hWnd));
}

// Paging wraps around: with 3 pages, -1 from page 1 gives page 3 and +1 from page 3 gives page 1;
// the editor is stored first so typed text stays with its page.
void COcrViewDialog::OnArrow(int step)
{
    Touch();
    if (Blocked() || Count() < 2)
        return;
    m_left.Release();
    m_right.Release();
    StoreEdit();
    m_current += step;
    if (m_current < 1)
        m_current = Count();
    if (m_current > Count())
        m_current = 1;
    LoadPage();
    ShowTitle();
    MakeCurrentInList();
    ::SetFocus(m_bar.m_hWnd);
}

// Takes a zero-based index without a bounds check; callers pass only valid ones. A failed write is
// logged with the system error.
bool COcrViewDialog::SavePage(int index) const
{
    const Page& page = m_pages[static_cast<size_t>(index)];
    std::wstring path = PageTextFileName(m_folder, page.name);
    bool ok = WritePageTextFile(path, page.text);
    if (!ok)
        plat::DebugLine(L"text file %ls not written (error %lu)", path.c_str(),
                        static_cast<unsigned long>(GetLastError()));
    return ok;
}

// Keeps the same page shown where it can: with 3 pages on page 2, removing index 0 moves current
// to 1; on page 3, removing index 2 leaves 2 pages and current falls to 2. The clamp holds current
// at 1 even when no page is left.
void COcrViewDialog::RemovePage(int index)
{
    if (index < 0 || index >= Count())
        return;
    // The picture stays on the device; only the view and the list let it go.
    int position = ListPositionOf(m_list, m_pages[static_cast<size_t>(index)].name);
    if (position >= 0)
        m_list.RemoveAt(position, FALSE);
    m_pages.erase(m_pages.begin() + index);
    if (index < m_current - 1 || m_current > Count())
        --m_current;
    m_current = std::clamp(m_current, 1, std::max(Count(), 1));
}

// The index moves on only after a failed write, because a written page is removed and the rest
// shift down: with A, B, C where B fails, A goes, B stays at 0, i becomes 1, and C goes, leaving B
// and returning false.
bool COcrViewDialog::SaveAllPages()
{
    bool all = true;
    for (int i = 0; i < Count();) {
        if (SavePage(i)) {
            RemovePage(i);
        } else {
            all = false;
            ++i;
        }
    }
    return all;
}

// An empty view closes; with one page left the arrows hide and the single-page menu comes back.
void COcrViewDialog::AfterRemoval()
{
    if (Count() < 1) {
        Close(RESULT_VIEW_BACK);
        return;
    }
    MakeCurrentInList();
    LoadPage();
    if (Count() == 1) {
        ::ShowWindow(m_left.m_hWnd, SW_HIDE);
        ::ShowWindow(m_right.m_hWnd, SW_HIDE);
        SetMenuBar(IDM_OCR_ONE_PAGE);
    }
    ShowTitle();
}

// Hides the input panel, locks the soft keys and marks the layout manager busy while the notice
// shows; the TM_POPUP_CLOSE timer ends it through OnPopupDone, which acts on m_notice.
void COcrViewDialog::ShowInfo(int kind, Notice notice)
{
    ::SipShowIM(SIPF_OFF);
    m_notice = notice;
    EnableSoftKeys(false);
    CLayoutManager::GetInstance()->SetBusy(TRUE);
    m_info.SetUp(m_language, kind, m_popupBackground, m_hWnd);
    ::SetWindowPos(m_info.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    ::InvalidateRect(m_info.m_hWnd, nullptr, FALSE);
    SetTimer(TM_POPUP_CLOSE, kPopupCloseMs);
}

// The page is not removed here: OnPopupDone removes it once the notice closes, and only when
// m_savedCurrent says the write worked.
void COcrViewDialog::OnSave()
{
    if (m_saving || PopupShown() || Count() < 1)
        return;
    m_saving = true;
    StoreEdit();
    EnableSoftKeys(false);
    bool ok = SavePage(m_current - 1);
    m_savedCurrent = ok;
    ShowInfo(ok ? 0 : CInfoPopup::KIND_SAVE_FAILED, Notice::SAVED);
    m_saving = false;
}

// Written pages are already gone when the notice shows; OnPopupDone closes the view only when
// every page was written, and otherwise the unwritten pages stay.
void COcrViewDialog::OnSaveAll()
{
    if (m_saving || PopupShown() || Count() < 1)
        return;
    m_saving = true;
    m_leaving = true;
    StoreEdit();
    EnableSoftKeys(false);
    bool all = SaveAllPages();
    m_savedCurrent = all;
    ShowInfo(all ? 1 : CInfoPopup::KIND_SAVE_FAILED, Notice::SAVED_ALL);
    m_saving = false;
}

// Reached from the timer or from WM_POPUP_DONE; m_notice is cleared first, so a second call acts
// only as a plain close.
void COcrViewDialog::OnPopupDone()
{
    KillTimer(TM_POPUP_CLOSE);
    ::ShowWindow(m_info.m_hWnd, SW_HIDE);
    CLayoutManager::GetInstance()->SetBusy(FALSE);
    EnableSoftKeys(true);
    Notice notice = m_notice;
    m_notice = Notice::NONE;
    if (notice == Notice::SAVED && m_savedCurrent)
        RemovePage(m_current - 1);
    // A full Save All closes the view; every other case, a failed retry included, goes through
    // AfterRemoval, which closes the view only when no page is left.
    if (notice == Notice::SAVED_ALL && m_savedCurrent) {
        Close(RESULT_VIEW_BACK);
    } else {
        AfterRemoval();
        ::SetFocus(m_bar.m_hWnd);
    }
    // Scenarios act on the view once its notice has gone and the view is
    // laid out again for what is left: printed last.
    plat::DebugLine(L"OCR view notice closed");
}

// Asks whether to save before going back; the answer arrives as CMD_YESNO_DONE and is handled in
// OnYesNoDone.
void COcrViewDialog::OnRetry()
{
    if (Blocked() || PopupShown())
        return;
    StoreEdit();
    m_leaving = true;
    if (Count() < 1) {
        Close(RESULT_VIEW_BACK);
        return;
    }
    ::SipShowIM(SIPF_OFF);
    CLayoutManager::GetInstance()->SetBusy(TRUE);
    m_yesNo.SetUp(m_language, Count() == 1 ? kRetryOnePage : kRetryPages, m_popupBackground);
    ::SetWindowPos(m_yesNo.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    EnableSoftKeys(false);
}

// No goes back without saving; Yes saves every page and goes back only when all were written, else
// a failure notice shows over the pages left.
void COcrViewDialog::OnYesNoDone(bool yes)
{
    ::ShowWindow(m_yesNo.m_hWnd, SW_HIDE);
    CLayoutManager::GetInstance()->SetBusy(FALSE);
    EnableSoftKeys(true);
    if (!yes || SaveAllPages()) {
        Close(RESULT_VIEW_BACK);
        return;
    }
    // Nothing lost: the pages not written stay, and the user is told.
    ShowInfo(CInfoPopup::KIND_SAVE_FAILED, Notice::RETRY_FAILED);
}

// Sends the current page's text through MailComposeMessage on the SMS account; only on success is
// *m_smsSent set to 1 and the view closed with RESULT_VIEW_SENT.
void COcrViewDialog::OnSend()
{
    if (Blocked() || PopupShown() || Count() < 1)
        return;
    StoreEdit();
    const std::wstring& body = m_pages[static_cast<size_t>(m_current - 1)].text;
    MAILCOMPOSEMESSAGE message{};
    message.cbSize = sizeof message;
    message.dwFlags = MCMF_SENDNOW;
    message.pszBody = body.c_str();
    message.pszAccount = L"SMS";
    message.pszMsgClass = L"IPM.MMS";
    ::SipShowIM(SIPF_OFF);
    HRESULT hr = MailComposeMessage(&message);
    if (FAILED(hr)) {
        // The view and its pages stay for another try.
        plat::DebugLine(L"message not sent (0x%08X)", static_cast<unsigned>(hr));
        return;
    }
    m_leaving = true;
    if (m_smsSent)
        *m_smsSent = 1;
    Close(RESULT_VIEW_SENT);
}

// Sends focus to the scroll bar, away from the editor, repaints and hides the input panel.
void COcrViewDialog::OnAction()
{
    ::SetFocus(m_bar.m_hWnd);
    InvalidateRect(m_hWnd, nullptr, FALSE);
    ::SipShowIM(SIPF_OFF);
}

// Runs the zoom view or the gallery modally, switching while the one shown asks for the other:
// zoom returning EXPAND_VIEW_OTHER opens the gallery, the gallery returning GALLERY_DONE opens
// zoom, and any other answer ends the loop. The test runners, when set, stand in for the modal
// dialogs.
void COcrViewDialog::OnExpandView(bool galleryFirst)
{
    if (Blocked() || PopupShown() || Count() < 1)
        return;
    Touch();
    ::ShowWindow(m_left.m_hWnd, SW_HIDE);
    ::ShowWindow(m_right.m_hWnd, SW_HIDE);
    ::SipShowIM(SIPF_OFF);
    ::SetFocus(m_bar.m_hWnd);
    StoreEdit();
    auto zoomView = [this] {
        if (m_expandRunner)
            return m_expandRunner();
        ExpandViewDialog zoom(m_list);
        zoom.SetMode(EXPAND_MODE_RESULTS);
        zoom.SetInactivity(m_inactivity);
        return zoom.DoModal(m_hWnd);
    };
    auto gallery = [this] {
        if (m_galleryRunner)
            return m_galleryRunner();
        ThumbNailDialog thumbnails(m_list);
        ThumbNailInput input;
        input.inactivity = m_inactivity;
        thumbnails.SetInput(input);
        thumbnails.SetResource(m_language);
        thumbnails.SetResultsPresent();
        return thumbnails.DoModal(m_hWnd);
    };
    // The zoom view's Thumbnail opens the gallery, the gallery's Expand the zoom view.
    bool inGallery = galleryFirst;
    INT_PTR answer = inGallery ? gallery() : zoomView();
    while (answer == (inGallery ? GALLERY_DONE : EXPAND_VIEW_OTHER)) {
        inGallery = !inGallery;
        answer = inGallery ? gallery() : zoomView();
    }
    if (answer == EXPAND_VIEW_EXIT || answer == GALLERY_EXIT) {
        Close(RESULT_VIEW_EXIT);
        return;
    }
    // Back on the page of the picture the zoom view ended on, found by name.
    std::wstring name = m_list.GetCurrentItem().GetName();
    // The last page with that name wins; when none matches, the page shown before stays current.
    for (int i = 0; i < Count(); ++i)
        if (m_pages[static_cast<size_t>(i)].name == name)
            m_current = i + 1;
    LoadPage();
    // UpdateLayout shows again the arrows hidden above when there are several pages.
    UpdateLayout();
}

// Posted, not sent, so the view ends only after the current handler returns; CMD_OCR_CLOSE does
// the clean-up.
void COcrViewDialog::Close(INT_PTR result) { PostMessage(WM_COMMAND, CMD_OCR_CLOSE, static_cast<LPARAM>(result)); }

// While a popup shows only F4 acts. Up and Down are given to the editor as a pen drag at x 0: Up
// drags from 53 down to 104 and Down from 53 up to 3. After the arrow keys focus goes back to the
// scroll bar.
void COcrViewDialog::OnKeyDown(WPARAM key)
{
    Touch();
    if (PopupShown() && key != VK_F4)
        return;
    auto stroke = [&](int from, int to) {
        HWND edit = m_edit.m_hWnd;
        ::SendMessageW(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, from));
        ::SendMessageW(edit, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(0, to));
        ::SendMessageW(edit, WM_LBUTTONUP, 0, MAKELPARAM(0, to));
    };
    switch (key) {
    case VK_LEFT:
        if (Count() > 1)
            OnArrow(-1);
        break;
    case VK_RIGHT:
        if (Count() > 1)
            OnArrow(1);
        break;
    case VK_UP:
        if (!Blocked())
            stroke(kStrokeMiddle, kStrokeBottom);
        break;
    case VK_DOWN:
        if (!Blocked())
            stroke(kStrokeMiddle, kStrokeTop);
        break;
    case VK_F4: Close(RESULT_VIEW_EXIT); return;
    case VK_F3:
    case kActionKey:
    case kSideKey: OnAction(); return;
    default: return;
    }
    ::SetFocus(m_bar.m_hWnd);
}

void COcrViewDialog::OnCommand(WORD id, LPARAM lParam)
{
    switch (id) {
    case CMD_OCR_PREV_PAGE: OnArrow(-1); break;
    case CMD_OCR_NEXT_PAGE: OnArrow(1); break;
    case CMD_OCR_SAVE: OnSave(); break;
    case CMD_OCR_SAVE_ALL: OnSaveAll(); break;
    case CMD_OCR_SEND: OnSend(); break;
    case CMD_OCR_RETRY: OnRetry(); break;
    case CMD_OCR_EXIT: Close(RESULT_VIEW_EXIT); break;
    case CMD_OCR_ACTION: OnAction(); break;
    // The yes/no popup puts 1 in lParam for Yes.
    case CMD_YESNO_DONE: OnYesNoDone(lParam == 1); break;
    case CMD_OCR_EXPAND: OnExpandView(); break;
    case CMD_OCR_BROWSER: OnExpandView(true); break;
    // Stops the notice timer, frees the busy flag, the menu and the backdrop, drains pending key
    // and mouse input, and keeps the end code for EndResult before ending the dialog.
    case CMD_OCR_CLOSE: {
        KillTimer(TM_POPUP_CLOSE);
        CLayoutManager::GetInstance()->SetBusy(FALSE);
        m_pages.clear();
        DestroyMenuBarMenu(m_menuBar);
        skin::Free(m_popupBackground);
        CLayoutManager::PumpKeyMessages(FALSE, TRUE);
        CLayoutManager::PumpMouseMessages(FALSE, TRUE);
        m_endResult = static_cast<INT_PTR>(lParam);
        EndDialog(m_endResult);
        break;
    }
    default: break;
    }
}

// WM_WINDOWPOSCHANGED, WM_SETTINGCHANGE and WM_ACTIVATE return FALSE, so their default handling
// still runs after the view's own.
BOOL COcrViewDialog::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    switch (message) {
    case WM_INITDIALOG: result = OnInitDialog(); return TRUE;
    case WM_POPUP_PEN_UP:
    case WM_KEYUP: Touch(); return TRUE;
    case WM_WINDOWPOSCHANGED:
    case WM_SETTINGCHANGE: OnLayoutChange(); return FALSE;
    // The background is not erased, since OnPaint fills it white.
    case WM_ERASEBKGND: result = 1; return TRUE;
    case WM_VSCROLL: m_edit.OnBarScroll(LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam))); return TRUE;
    case WM_KEYDOWN: OnKeyDown(wParam); return TRUE;
    case WM_PAINT: OnPaint(); return TRUE;
    case WM_POPUP_DONE: OnPopupDone(); return TRUE;
    case WM_TIMER:
        // Only the notice timer is handled; other timers go on to default handling.
        if (wParam == TM_POPUP_CLOSE) {
            KillTimer(TM_POPUP_CLOSE);
            SendMessage(WM_POPUP_DONE, 0, 0);
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        Touch();
        OnCommand(LOWORD(wParam), lParam);
        return TRUE;
    case WM_ACTIVATE: ::SipShowIM(SIPF_OFF); return FALSE;
    default: return FALSE;
    }
}

// Holds the dialog, so users of CLumResultOCRView need not see the dialog's type.
struct CLumResultOCRView::Impl {
    explicit Impl(LumImageItemList& pictures) : dialog(pictures) {}
    COcrViewDialog dialog;
};

CLumResultOCRView::CLumResultOCRView(LumImageItemList& pictures) : impl_(std::make_unique<Impl>(pictures)) {}
CLumResultOCRView::~CLumResultOCRView() = default;

void CLumResultOCRView::SetData(const WCHAR* const* texts, int count, LPCWSTR folder, const WCHAR* const* names,
                                HINSTANCE languageInstance, std::atomic<int>* inactivity, int* smsSent, HWND fullScreenWindow)
{
    impl_->dialog.SetData(texts, count, folder, names, languageInstance, inactivity, smsSent, fullScreenWindow);
}

INT_PTR CLumResultOCRView::DoModal(HWND parent) { return impl_->dialog.DoModal(parent); }
