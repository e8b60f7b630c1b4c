// The gallery dialog: opening, states and their menu bars, the drop-downs,
// notices, deleting, keys and painting. The run is in gallery_run.cpp.
#include "gallery_dialog.h"

#include <mutex>

#include "debug_print.h"
#include "dialog_results.h"
#include "font_manager.h"
#include "haptic_control.h"
#include "keypad_state.h"
#include "layout_manager.h"
#include "result_controls.h"
#include "skin_draw.h"

namespace {

// Same value as kDropDownActionKey (0x86); OnKeyDown lets it through along with the arrow keys.
constexpr WPARAM kActionKey = 134;
constexpr UINT kDropDownArea = 30023;
constexpr UINT kAreaImage = 1368, kClosedFace = 1370, kOpenFace = 1371, kRowNormal = 1381, kRowSelected = 1385;
constexpr UINT kAllString = 213, kCardsString = 214, kDocumentsString = 215, kDeleteAllString = 230;
constexpr int kMenuKey = 30057;
constexpr UINT kBrowseMenu = 30056;

// Registers the template, the browse menu and all four menu bars once per process; the constructor
// calls it first.
void RegisterGalleryResources()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterStaticDialog(IDD_GALLERY, L"Gallery",
                             {IDC_GALLERY_GRID, IDC_GALLERY_BAR, IDC_GALLERY_FOLDERS, IDC_GALLERY_KINDS,
                              IDC_GALLERY_INDICATOR, IDC_GALLERY_NOTICE, IDC_GALLERY_YESNO});
        plat::RegisterMenuTemplate({kBrowseMenu,
                                    {{CMD_GALLERY_RECOGNIZE_MENU, L"Recognize"},
                                     {CMD_GALLERY_DELETE_MODE, L"Delete Mode"},
                                     {CMD_GALLERY_EXIT, L"Exit"}}});
        plat::RegisterMenuBarTemplate(
            {IDM_GALLERY_CHOOSE, {{CMD_GALLERY_THUMBNAIL, L"Thumbnail"}, {CMD_GALLERY_RECOGNIZE, L"Recognize"}}});
        plat::RegisterMenuBarTemplate(
            {IDM_GALLERY_DELETE, {{CMD_GALLERY_DELETE_ALL, L"Delete All"}, {CMD_GALLERY_RECOGNIZE, L"Done"}}});
        plat::RegisterMenuBarTemplate(
            {IDM_GALLERY_BROWSE,
             {{CMD_GALLERY_CAPTURE, L"Capture"}, {kMenuKey, L"Menu", TBSTATE_ENABLED, TBSTYLE_DROPDOWN, kBrowseMenu}}});
        plat::RegisterMenuBarTemplate(
            {IDM_GALLERY_RESULTS, {{CMD_GALLERY_EXPAND, L"Expand"}, {CMD_GALLERY_RESULT, L"Result"}}});
    });
}

void Move(HWND hwnd, const RECT& r, UINT flags = 0)
{
    ::SetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, flags | SWP_NOACTIVATE);
}

// Any state without a bar of its own, GALLERY_BROWSE among them, gets the browse bar.
UINT MenuBarOf(int state)
{
    switch (state) {
    case GALLERY_CHOOSE: return IDM_GALLERY_CHOOSE;
    case GALLERY_DELETE: return IDM_GALLERY_DELETE;
    case GALLERY_RESULTS: return IDM_GALLERY_RESULTS;
    default: return IDM_GALLERY_BROWSE;
    }
}

}  // namespace

CGalleryDialog::CGalleryDialog(LumImageItemList& pictures) : CDialogImpl(IDD_GALLERY), m_list(pictures)
{
    RegisterGalleryResources();
    CInfoPopup::ResetOrientation(CInfoPopup::VARIANT_B_GALLERY);
    CYesNoPopup::ResetOrientation(CYesNoPopup::VARIANT_GALLERY);
    // Registered by name; ProcessWindowMessage treats this message as a request to stop a run.
    m_stopMessage = ::RegisterWindowMessageW(kGalleryStopMessage);
}

CGalleryDialog::~CGalleryDialog()
{
    // No thread is killed: the worker is told to stop and joined.
    m_closing = true;
    // Joined before the window is destroyed and the popup background freed; SetRecognizingState(0)
    // comes last.
    JoinWorker();
    if (m_hWnd && ::IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
    skin::Free(m_popupBackground);
    SetRecognizingState(0);
}

bool CGalleryDialog::NoticeShown() const { return m_info.m_hWnd && ::IsWindowVisible(m_info.m_hWnd); }
bool CGalleryDialog::YesNoShown() const { return m_yesNo.m_hWnd && ::IsWindowVisible(m_yesNo.m_hWnd); }

void CGalleryDialog::Touch()
{
    if (m_in.inactivity)
        *m_in.inactivity = kInactivityReset;
}

// Busy is set while a notice shows, but the yes/no question does not set it, so both are tested;
// most commands, keys and pens check this.
bool CGalleryDialog::Guarded() const { return CLayoutManager::GetInstance()->IsBusy() || YesNoShown(); }

// True when the only visible item is TYPE_NONE; delete mode, the recognition kinds and delete-all
// are then refused with a notice.
bool CGalleryDialog::OnlyParentVisible() const
{
    LumImageItemList* model = &m_list;
    return model->GetVisibleCount() == 1 && model->GetItemAt(0).GetType() == ImageFileItem::TYPE_NONE;
}

void CGalleryDialog::End(INT_PTR code)
{
    m_endResult = code;
    EndDialog(code);
}

// ---- opening and layout -------------------------------------------------------

LRESULT CGalleryDialog::OnInitDialog()
{
    CLayoutManager* layout = CLayoutManager::GetInstance();
    // The busy flag starts cleared, since every handler that checks Guarded would otherwise ignore
    // input.
    layout->SetBusy(FALSE);
    m_grid.Attach(GetDlgItem(IDC_GALLERY_GRID));
    m_grid.SetInactivity(m_in.inactivity);
    // The grid ends the gallery through this; a GALLERY_EXIT also sends the host back to the
    // preview.
    m_grid.SetEndGallery([this](INT_PTR code) {
        if (code == GALLERY_EXIT && m_in.host)
            m_in.host->SetNextAction(GALLERY_NEXT_PREVIEW);
        End(code);
    });
    m_bar.SubclassWindow(GetDlgItem(IDC_GALLERY_BAR));
    m_folders.Attach(GetDlgItem(IDC_GALLERY_FOLDERS));
    m_kinds.Attach(GetDlgItem(IDC_GALLERY_KINDS));
    // Each list is created from the layout's third and fourth points for its button's control id,
    // the same points Layout moves it by.
    for (CDropDownList* d : {&m_folders, &m_kinds}) {
        const UINT id = static_cast<UINT>(::GetDlgCtrlID(d->m_hWnd));
        POINT at{}, size{};
        layout->GetPoint3(id, &at);
        layout->GetPoint4(id, &size);
        d->CreateList(m_hWnd, at.x, at.y, size.x, size.y);
    }
    m_indicator.SubclassWindow(GetDlgItem(IDC_GALLERY_INDICATOR));
    m_info.SubclassWindow(GetDlgItem(IDC_GALLERY_NOTICE));
    m_yesNo.SubclassWindow(GetDlgItem(IDC_GALLERY_YESNO));
    // Indicator, notice and question stay hidden until a run or a notice shows them.
    for (HWND hidden : {m_indicator.m_hWnd, m_info.m_hWnd, m_yesNo.m_hWnd})
        ::ShowWindow(hidden, SW_HIDE);
    // Published for the recognition run's progress; OnDestroy withdraws it only if it is still
    // this indicator.
    g_RecognitionProgress.window = m_indicator.m_hWnd;

    // The opening state picks both the grid's state and the menu bar; it is the results state when
    // SetResultsPresent was called.
    m_grid.SetListState(m_openingState);
    SetMenuBar(MenuBarOf(m_openingState));
    EnableSoftKeys(true);
    m_grid.AttachScrollBar(&m_bar);
    LumImageItemList* model = &m_list;
    // The filter is set before loading, so Load shows only what it passes; a model with no current
    // record then gets index 0.
    m_grid.SetFilter(model->GetFilterMode());
    m_grid.Load(model, true);
    if (model->FindCurrent() < 0)
        model->SetCurrent(0);
    // Needs the menu bar and the filter set above.
    EnableRecognizeMenu();
    FillFolders();
    FillKinds();
    Layout();
    if (m_in.shellWindow)
        SHFullScreen(m_in.shellWindow, SHFS_SHOWTASKBAR);
    ::SetFocus(m_bar.m_hWnd);
    return FALSE;
}

void CGalleryDialog::Layout()
{
    CLayoutManager* layout = CLayoutManager::GetInstance();
    POINT origin{0, 26}, size{240, 348};
    layout->GetPoint1(IDD_GALLERY, &origin);
    layout->GetPoint2(IDD_GALLERY, &size);
    ::SetWindowPos(m_hWnd, nullptr, origin.x, origin.y, size.x, size.y, SWP_NOZORDER | SWP_NOACTIVATE);
    Move(m_grid.m_hWnd, LayoutPlace(IDC_GALLERY_GRID), SWP_SHOWWINDOW);
    ::ShowWindow(m_bar.m_hWnd, SW_SHOW);
    m_grid.Relayout();
    m_grid.PlaceScrollBar();
    // In the results state both drop-downs are hidden.
    const bool showLists = m_grid.GetListState() != GALLERY_RESULTS;
    for (CDropDownList* d : {&m_folders, &m_kinds}) {
        const UINT id = static_cast<UINT>(::GetDlgCtrlID(d->m_hWnd));
        Move(d->m_hWnd, LayoutPlace(id), showLists ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
        // The closed face serves as both the normal and the pressed face; faces and row images are
        // remapped for the current layout on every pass.
        d->SetFaces(layout->RemapControlId(kClosedFace), layout->RemapControlId(kClosedFace),
                    layout->RemapControlId(kOpenFace));
        d->SetRowImages(layout->RemapControlId(kRowNormal), layout->RemapControlId(kRowSelected));
        POINT at{}, listSize{};
        layout->GetPoint3(id, &at);
        layout->GetPoint4(id, &listSize);
        ::SetWindowPos(d->ListWindow(), HWND_TOP, at.x, at.y, listSize.x, listSize.y, SWP_NOACTIVATE);
    }
    Move(m_indicator.m_hWnd, LayoutPlace(IDC_GALLERY_INDICATOR));
    // Notice and question share one place.
    RECT popup = NoticeRect(m_hWnd);
    for (HWND p : {m_info.m_hWnd, m_yesNo.m_hWnd})
        Move(p, popup);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CGalleryDialog::SetMenuBar(UINT id)
{
    // m_menuBarId follows every replacement, as EnableRecognizeMenu chooses by it.
    m_menuBar = ReplaceMenuBar(m_hWnd, m_menuBar, id);
    m_menuBarId = id;
}

void CGalleryDialog::SetState(int state)
{
    // The grid's state, the menu bar and the Recognize command change together.
    m_grid.SetListState(state);
    SetMenuBar(MenuBarOf(state));
    EnableRecognizeMenu();
}

void CGalleryDialog::EnableSoftKeys(bool enable) { ::EnableSoftKeys(m_menuBar, enable); }

void CGalleryDialog::EnableCommand(WORD id, bool enable)
{
    // Does nothing without a menu bar; a disabled button is set to TBSTATE_INDETERMINATE.
    if (!m_menuBar)
        return;
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_STATE;
    info.fsState = enable ? TBSTATE_ENABLED : TBSTATE_INDETERMINATE;
    ::SendMessageW(m_menuBar, TB_SETBUTTONINFOW, id, reinterpret_cast<LPARAM>(&info));
}

void CGalleryDialog::EnableRecognizeMenu()
{
    // Recognize needs the cards or documents filter: on the choose bar it is a soft key, on the
    // browse bar an item of its menu, and other bars are left as they are.
    const bool kind = m_grid.GetFilter() == LumImageItemList::FILTER_CARDS ||
                      m_grid.GetFilter() == LumImageItemList::FILTER_DOCUMENTS;
    if (m_menuBarId == IDM_GALLERY_CHOOSE)
        EnableCommand(CMD_GALLERY_RECOGNIZE, kind);
    if (m_menuBarId != IDM_GALLERY_BROWSE || !m_menuBar)
        return;
    auto menu = reinterpret_cast<HMENU>(::SendMessageW(m_menuBar, SHCMBM_GETMENU, 0, 0));
    if (menu)
        ::EnableMenuItem(menu, CMD_GALLERY_RECOGNIZE_MENU, kind ? MF_ENABLED : MF_GRAYED);
}

// ---- drop-downs -----------------------------------------------------------------

void CGalleryDialog::FillFolders()
{
    m_folders.DeleteAll();
    // The folder path is split at backslashes, one row per non-empty part. Example: the path \A\B
    // gives rows A and B and m_appliedFolder = 1; an empty path gives no rows and -1.
    std::wstring path = m_list.GetFolderPath();
    size_t start = 0;
    // start may reach size(), so the part after the last backslash is taken; start = size() + 1
    // then ends the loop.
    while (start <= path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos)
            end = path.size();
        if (end > start)
            m_folders.AddRow(path.substr(start, end - start));
        start = end + 1;
    }
    // The last row is the folder shown; OnDropDownClosed ignores a choice of it.
    m_appliedFolder = m_folders.GetRowCount() - 1;
    // The caption names the folder shown; no row is chosen yet.
    m_folders.List().m_caption = m_appliedFolder >= 0 ? m_folders.GetRowText(m_appliedFolder) : std::wstring();
    ::InvalidateRect(m_folders.m_hWnd, nullptr, FALSE);
}

void CGalleryDialog::FillKinds()
{
    m_kinds.DeleteAll();
    CLayoutManager* layout = CLayoutManager::GetInstance();
    for (UINT id : {kAllString, kCardsString, kDocumentsString})
        m_kinds.AddRow(layout->GetString(id));
    // The filter value is used as the row index, so it relies on the rows going All, Cards,
    // Documents as added above.
    m_kinds.SetSelection(m_grid.GetFilter());
}

void CGalleryDialog::CloseDropDowns()
{
    // Open lists are closed through their button with WM_DROPDOWN_CLOSE; the close comes back as
    // WM_DROPDOWN_CLOSED.
    for (CDropDownList* d : {&m_folders, &m_kinds})
        if (d->IsOpen())
            ::SendMessageW(d->m_hWnd, WM_DROPDOWN_CLOSE, 0, 0);
}

void CGalleryDialog::OnDropDownClosed(HWND button)
{
    RECT area{};
    // The area behind the buttons is repainted for any closed list.
    if (CLayoutManager::GetInstance()->GetRect(kDropDownArea, &area))
        ::InvalidateRect(m_hWnd, &area, FALSE);
    LumImageItemList* model = &m_list;
    if (button == m_kinds.m_hWnd) {
        const int previous = m_grid.GetFilter();
        CLayoutManager* layout = CLayoutManager::GetInstance();
        const std::wstring chosen = m_kinds.Caption();
        // The caption is mapped back by string: All or Cards by match, anything else is taken as
        // Documents; an unchanged filter does nothing further.
        int filter = LumImageItemList::FILTER_DOCUMENTS;
        if (chosen == layout->GetString(kAllString))
            filter = LumImageItemList::FILTER_ALL;
        else if (chosen == layout->GetString(kCardsString))
            filter = LumImageItemList::FILTER_CARDS;
        if (filter == previous)
            return;
        // Copied before the reload so it can be tested against the new filter.
        const ImageFileItem current = model->GetCurrentItem();
        m_grid.SetFilter(filter);
        m_grid.Load(model, false);
        const bool otherKind = current.GetType() != ImageFileItem::TYPE_NONE && !current.PassesFilter(filter);
        // The first visible item becomes current when moving between Cards and Documents, when
        // leaving All while the current picture does not pass, or when the current item is no
        // longer visible; otherwise the grid reloads keeping it. Example: All to Cards with a
        // document current resets to item 0.
        if ((previous != LumImageItemList::FILTER_ALL && filter != LumImageItemList::FILTER_ALL) ||
            (previous == LumImageItemList::FILTER_ALL && otherKind) || m_grid.VisibleCurrent() < 0) {
            model->SetCurrent(-1);
            model->GetItemAt(0).SetCurrent(TRUE);
        } else {
            m_grid.Load(model, true);
        }
        EnableRecognizeMenu();
        ::InvalidateRect(m_bar.m_hWnd, nullptr, FALSE);
        ::InvalidateRect(m_grid.m_hWnd, nullptr, FALSE);
        return;
    }
    if (button != m_folders.m_hWnd)
        return;
    const int row = m_folders.GetSelection();
    // A choice of no row, or of the folder already shown, does nothing.
    if (row < 0 || row == m_appliedFolder)
        return;
    std::wstring path;
    // Rows 0 to row are joined back into a path with a leading backslash: rows A, B, C and row 1
    // give \A\B.
    for (int i = 0; i <= row; ++i)
        path += (i ? L"\\" : L"") + m_folders.GetRowText(i);
    if (path.empty() || path.front() != L'\\')
        path.insert(path.begin(), L'\\');
    model->Rescan(path.c_str());
    m_grid.Load(model, false);
    m_grid.PlaceScrollBar();
    // Refilled from the new path, so the chosen folder becomes the last row.
    FillFolders();
}

void CGalleryDialog::ChooseKind()
{
    // Enters choose state, then sends the command for the kind captioned in the kinds list; with
    // All captioned none is sent and the gallery stays in choose state. That command goes through
    // RecognitionKind, which may refuse or start the run.
    SetState(GALLERY_CHOOSE);
    CLayoutManager* layout = CLayoutManager::GetInstance();
    const std::wstring chosen = m_kinds.Caption();
    if (chosen == layout->GetString(kCardsString))
        SendMessage(WM_COMMAND, CMD_GALLERY_CARDS, 0);
    else if (chosen == layout->GetString(kDocumentsString))
        SendMessage(WM_COMMAND, CMD_GALLERY_DOCUMENTS, 0);
    CloseDropDowns();
    RECT area{};
    if (layout->GetRect(kDropDownArea, &area))
        ::InvalidateRect(m_hWnd, &area, FALSE);
}

// ---- notices, recognition kind, deleting -------------------------------------

void CGalleryDialog::ShowNotice(int kind, UINT ms)
{
    // Kept so OnPopupDone can act by kind; soft keys stay off and the busy flag set until then,
    // and TM_POPUP_CLOSE ends the notice after ms.
    m_notice = kind;
    EnableSoftKeys(false);
    CLayoutManager::GetInstance()->SetBusy(TRUE);
    if (kind == NOTICE_SOME_FAILED) {
        // Shown on the indicator: how many of the run's pictures were kept.
        ::SetWindowPos(m_indicator.m_hWnd, HWND_TOP, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    } else {
        // The backdrop is captured afresh each time, the previous capture freed first.
        skin::Free(m_popupBackground);
        m_popupBackground = CaptureUnder(m_hWnd, NoticeRect(m_hWnd));
        m_info.SetUp(m_resource, kind, m_popupBackground, m_hWnd);
        ::SetWindowPos(m_info.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        ::InvalidateRect(m_info.m_hWnd, nullptr, FALSE);
    }
    SetTimer(TM_POPUP_CLOSE, ms);
}

void CGalleryDialog::OnPopupDone()
{
    KillTimer(TM_POPUP_CLOSE);
    const int kind = m_notice;
    m_notice = -1;
    switch (kind) {
    // A refused delete mode only repaints the grid and sends the host to the preview; refused
    // recognition kinds do the same and return to browse state; other notices return to browse
    // state only.
    case NOTICE_DELETE_MODE_REFUSED:
        ::InvalidateRect(m_grid.m_hWnd, nullptr, FALSE);
        if (m_in.host)
            m_in.host->SetNextAction(GALLERY_NEXT_PREVIEW);
        break;
    case NOTICE_CARDS_REFUSED:
    case NOTICE_DOCUMENTS_REFUSED:
        SetState(GALLERY_BROWSE);
        ::InvalidateRect(m_kinds.m_hWnd, nullptr, FALSE);
        ::InvalidateRect(m_grid.m_hWnd, nullptr, FALSE);
        if (m_in.host)
            m_in.host->SetNextAction(GALLERY_NEXT_PREVIEW);
        break;
    // A partly failed run hides the indicator and ends the gallery with GALLERY_DONE, returning
    // before the soft keys are enabled again.
    case NOTICE_SOME_FAILED:
        ::ShowWindow(m_indicator.m_hWnd, SW_HIDE);
        CLayoutManager::GetInstance()->SetBusy(FALSE);
        End(GALLERY_DONE);
        return;
    default:
        SetState(GALLERY_BROWSE);
        break;
    }
    ::ShowWindow(m_info.m_hWnd, SW_HIDE);
    CLayoutManager::GetInstance()->SetBusy(FALSE);
    EnableSoftKeys(true);
    EnableRecognizeMenu();
}

void CGalleryDialog::RecognitionKind(bool cards)
{
    // Refused when only the TYPE_NONE item is visible; otherwise the mode (1 cards, 0 documents)
    // and the host's next action are set before CMD_GALLERY_RECOGNIZE starts the run in choose
    // state.
    if (OnlyParentVisible()) {
        ShowNotice(cards ? NOTICE_CARDS_REFUSED : NOTICE_DOCUMENTS_REFUSED);
        return;
    }
    m_in.recognitionMode = cards ? 1 : 0;
    if (m_in.host)
        m_in.host->SetNextAction(cards ? GALLERY_NEXT_CARDS : GALLERY_NEXT_DOCUMENTS);
    SendMessage(WM_COMMAND, CMD_GALLERY_RECOGNIZE, 0);
}

void CGalleryDialog::DeleteMode()
{
    CloseDropDowns();
    if (OnlyParentVisible()) {
        ShowNotice(NOTICE_DELETE_MODE_REFUSED);
        return;
    }
    SetState(GALLERY_DELETE);
    Layout();
}

void CGalleryDialog::LeaveDeleteMode()
{
    if (m_in.host)
        m_in.host->SetNextAction(GALLERY_NEXT_PREVIEW);
    SetState(GALLERY_BROWSE);
    m_grid.Load(&m_list, true);
    Layout();
}

void CGalleryDialog::DeleteAll()
{
    LumImageItemList* model = &m_list;
    // Refused only outside the folder whose path is the two-backslash string, and only when
    // nothing but the TYPE_NONE item is visible.
    if (std::wstring(model->GetFolderPath()) != L"\\\\" && OnlyParentVisible()) {
        ShowNotice(NOTICE_DELETE_ALL_REFUSED);
        return;
    }
    // Counts visible items other than TYPE_NONE: five visible with one TYPE_NONE among them gives
    // 4.
    int pictures = 0;
    for (int i = 0; i < model->GetVisibleCount(); ++i)
        pictures += model->GetItemAt(i).GetType() != ImageFileItem::TYPE_NONE;
    CloseDropDowns();
    // The question names how many go: every picture shown, marked or not.
    m_question = CLayoutManager::GetInstance()->GetString(kDeleteAllString);
    // Only the first %d is replaced.
    if (size_t at = m_question.find(L"%d"); at != std::wstring::npos)
        m_question.replace(at, 2, std::to_wstring(pictures));
    skin::Free(m_popupBackground);
    m_popupBackground = CaptureUnder(m_hWnd, NoticeRect(m_hWnd));
    m_yesNo.SetUp(m_resource, kDeleteAllString, m_popupBackground);
    m_yesNo.SetQuestionText(m_question);
    ::SetWindowPos(m_yesNo.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    // Delete All and Done stay disabled while the question shows; OnYesNo enables them again for
    // either answer.
    EnableCommand(CMD_GALLERY_DELETE_ALL, false);
    EnableCommand(CMD_GALLERY_RECOGNIZE, false);
}

void CGalleryDialog::OnYesNo(bool yes)
{
    EnableCommand(CMD_GALLERY_DELETE_ALL, true);
    EnableCommand(CMD_GALLERY_RECOGNIZE, true);
    if (!yes)
        return;
    LumImageItemList* model = &m_list;
    // Yes removes every visible item; if the current one went, index 0 becomes current before the
    // grid reloads in browse state.
    model->RemoveVisible(TRUE);
    if (model->FindCurrent() < 0)
        model->SetCurrent(0);
    SetState(GALLERY_BROWSE);
    m_grid.Load(model, true);
    Layout();
}

// ---- commands and keys ----------------------------------------------------------

void CGalleryDialog::OnCommand(WORD id, LPARAM lParam)
{
    Touch();
    // Read once, before any handler changes the state.
    const int state = m_grid.GetListState();
    switch (id) {
    case IDOK:
        if (Guarded())
            return;
        if (m_in.host)
            m_in.host->SetNextAction(GALLERY_NEXT_PREVIEW);
        End(GALLERY_DONE);
        return;
    // Cancel is ignored apart from a debug line, so it never closes the gallery.
    case IDCANCEL:
        DebugPrint(L"I'm called !!!\n");
        return;
    case IDC_GALLERY_FOLDERS:
    case IDC_GALLERY_KINDS: {
        if (Guarded())
            return;
        ::SipShowIM(SIPF_OFF);
        // Only one list stays open: pressing one button closes the other's list.
        CDropDownList& other = id == IDC_GALLERY_FOLDERS ? m_kinds : m_folders;
        if (other.IsOpen()) {
            ::SendMessageW(other.m_hWnd, WM_DROPDOWN_CLOSE, 0, 0);
            ::InvalidateRect(other.ListWindow(), nullptr, FALSE);
        }
        return;
    }
    case CMD_GALLERY_DELETE_ALL:
        if (!Guarded() && state != GALLERY_RESULTS)
            DeleteAll();
        return;
    case CMD_GALLERY_RECOGNIZE:
        // In choose state this starts a run, in delete state it is the Done key and leaves delete
        // mode, and in results state it ends the gallery.
        if (state == GALLERY_CHOOSE && !Guarded())
            StartRun();
        else if (state == GALLERY_DELETE)
            LeaveDeleteMode();
        else if (state == GALLERY_RESULTS)
            End(GALLERY_DONE);
        return;
    case CMD_GALLERY_DELETE_MODE:
        if (!Guarded() && state != GALLERY_RESULTS)
            DeleteMode();
        return;
    case CMD_GALLERY_EXIT:
        if (Guarded())
            return;
        if (m_in.host)
            m_in.host->SetNextAction(GALLERY_NEXT_PREVIEW);
        // A run in progress is stopped before the gallery ends.
        if (CPageIndicator* owner = g_RecognitionProgress.owner.load())
            owner->Stop();
        End(GALLERY_EXIT);
        return;
    case CMD_GALLERY_CAPTURE:
        if (Guarded())
            return;
        if (m_in.host)
            m_in.host->SetNextAction(GALLERY_NEXT_PREVIEW);
        // The layout manager's key and mouse pumps run before the dialog ends, as on the first
        // paint.
        CLayoutManager::PumpKeyMessages(FALSE, TRUE);
        CLayoutManager::PumpMouseMessages(FALSE, TRUE);
        End(GALLERY_DONE);
        return;
    case CMD_GALLERY_CARDS:
    case CMD_GALLERY_DOCUMENTS:
        if (!Guarded() && state != GALLERY_RESULTS)
            RecognitionKind(id == CMD_GALLERY_CARDS);
        return;
    case CMD_GALLERY_THUMBNAIL:
        if (Guarded() || state != GALLERY_CHOOSE)
            return;
        if (m_in.host)
            m_in.host->SetNextAction(GALLERY_NEXT_PREVIEW);
        SetState(GALLERY_BROWSE);
        m_grid.Load(&m_list, true);
        Layout();
        return;
    case CMD_GALLERY_EXPAND:
        if (!Guarded() && state == GALLERY_RESULTS)
            End(GALLERY_DONE);
        return;
    case CMD_GALLERY_RESULT:
        if (Guarded() || state != GALLERY_RESULTS)
            return;
        DebugPrint(L"ThumbnailResult1\n");
        DebugPrint(L"ThumbnailResult2\n");
        DebugPrint(L"ThumbnailResult3\n");
        End(GALLERY_SHOW_RESULTS);
        return;
    case CMD_GALLERY_RECOGNIZE_MENU:
        // Not guarded here; the commands ChooseKind sends are checked in their own cases.
        if (state != GALLERY_RESULTS)
            ChooseKind();
        return;
    case CMD_YESNO_DONE:
        // lParam 1 is a yes, any other value a no.
        OnYesNo(lParam == 1);
        return;
    default:
        return;
    }
}

void CGalleryDialog::OnKeyDown(WPARAM key)
{
    Touch();
    // F4 ends the gallery even while guarded.
    if (key == VK_F4) {
        if (m_in.host)
            m_in.host->SetNextAction(GALLERY_NEXT_PREVIEW);
        End(GALLERY_EXIT);
        return;
    }
    // Only the four arrow keys and the action key go on, and an open list gets them before the
    // grid.
    if ((key < VK_LEFT || key > VK_DOWN) && key != kActionKey)
        return;
    if (Guarded())
        return;
    for (CDropDownList* d : {&m_folders, &m_kinds})
        if (d->IsOpen()) {
            ::SendMessageW(d->ListWindow(), WM_KEYDOWN, key, 0);
            return;
        }
    ::SendMessageW(m_grid.m_hWnd, WM_KEYDOWN, key, 0);
}

void CGalleryDialog::OnPen(UINT message, LPARAM lParam)
{
    Touch();
    // While guarded or in the results state, pens only count as activity.
    if (Guarded() || m_grid.GetListState() == GALLERY_RESULTS)
        return;
    // Pens reach the dialog only outside its controls: an open list closes.
    if (message != WM_LBUTTONUP)
        CloseDropDowns();
    (void)lParam;
}

void CGalleryDialog::OnPaint()
{
    // Once, at the first paint: the layout manager's setting-closed flag is cleared and its mouse
    // and key pumps run.
    if (!m_painted) {
        m_painted = true;
        CLayoutManager::GetInstance()->SetSettingClosed(FALSE);
        CLayoutManager::PumpMouseMessages(FALSE, TRUE);
        CLayoutManager::PumpKeyMessages(FALSE, TRUE);
    }
    // The dialog paints only the image behind the drop-downs over the static colour; the children
    // are invalidated afterwards to draw over it.
    skin::PaintWindow(m_hWnd, ::GetSysColor(COLOR_STATIC), [this](HDC dc) {
        RECT area{};
        if (CLayoutManager::GetInstance()->GetRect(kDropDownArea, &area)) {
            HBITMAP image = skin::Load(CLayoutManager::GetInstance()->RemapControlId(kAreaImage));
            skin::Draw(dc, image, area, false);
            skin::Free(image);
        }
    });
    InvalidateChildren(m_hWnd);
}

void CGalleryDialog::OnDestroy()
{
    DebugPrint(L"[LumOCR] ThumbNailDialog is destroyed\n");
    KillTimer(TM_POPUP_CLOSE);
    skin::Free(m_popupBackground);
    m_grid.Cache().Clear();
    DestroyMenuBarMenu(m_menuBar);
    // Cleared only while it still names this dialog's indicator.
    if (g_RecognitionProgress.window.load() == m_indicator.m_hWnd)
        g_RecognitionProgress.window = nullptr;
}

BOOL CGalleryDialog::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    // RegisterWindowMessageW returns 0 on failure, so a zero m_stopMessage matches nothing.
    if (message == m_stopMessage && m_stopMessage) {
        Touch();
        if (CPageIndicator* owner = g_RecognitionProgress.owner.load())
            owner->Stop();
        return TRUE;
    }
    switch (message) {
    case WM_INITDIALOG: result = OnInitDialog(); return TRUE;
    case WM_DROPDOWN_CLOSED: OnDropDownClosed(reinterpret_cast<HWND>(lParam)); return TRUE;
    case WM_GALLERY_FOLDER_ENTERED:
        FillFolders();
        CloseDropDowns();
        return TRUE;
    case WM_GALLERY_GRID_TOUCHED:
        if (!CLayoutManager::GetInstance()->IsBusy() && !YesNoShown()) {
            CloseDropDowns();
            ::SetFocus(m_bar.m_hWnd);
        }
        return TRUE;
    case WM_INDICATOR_OWNER:
        // The indicator's farewell: 0 or 1, never a pointer to keep.
        g_RecognitionProgress.owner = nullptr;
        return TRUE;
    case WM_GALLERY_RESULTS:
        // wParam carries the run's outcome.
        FinishRun(static_cast<RunOutcome>(wParam));
        return TRUE;
    case WM_GALLERY_MARK_LIMIT:
        ShowNotice(NOTICE_MARK_LIMIT);
        return TRUE;
    case WM_POPUP_PEN_UP: Touch(); return TRUE;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: OnPen(message, lParam); return TRUE;
    // Relaid for the new setting, then left to default processing as well.
    case WM_SETTINGCHANGE: Layout(); return FALSE;
    // Focus given to the dialog is passed on to the scroll bar.
    case WM_SETFOCUS: ::SetFocus(m_bar.m_hWnd); return TRUE;
    case WM_KEYDOWN: OnKeyDown(wParam); return TRUE;
    case WM_KEYUP: return TRUE;
    case WM_PAINT: OnPaint(); return TRUE;
    case WM_ERASEBKGND: result = 1; return TRUE;
    case WM_TIMER:
        // Other timers are left to default processing.
        if (wParam != TM_POPUP_CLOSE)
            return FALSE;
        KillTimer(TM_POPUP_CLOSE);
        SendMessage(WM_POPUP_DONE, 0, 0);
        return TRUE;
    case WM_POPUP_DONE: OnPopupDone(); return TRUE;
    case WM_CLOSE:
        // Closing stops a run; only the results state ends the dialog, with GALLERY_SHOW_RESULTS,
        // and otherwise the close is swallowed.
        if (CPageIndicator* owner = g_RecognitionProgress.owner.load())
            owner->Stop();
        if (m_grid.GetListState() == GALLERY_RESULTS)
            End(GALLERY_SHOW_RESULTS);
        return TRUE;
    case WM_DESTROY: OnDestroy(); return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_GALLERY_INDICATOR) {
            // A run's progress, the percent in the high word.
            Touch();
            // Item index and count are read from the atomic counters m_picture and m_pictures
            // before the percent is set.
            m_indicator.m_nItemIndex = m_picture.load();
            m_indicator.m_nItemCount = m_pictures.load();
            m_indicator.SetProgress(HIWORD(wParam));
            return TRUE;
        }
        // lParam goes along for CMD_YESNO_DONE's answer.
        OnCommand(LOWORD(wParam), lParam);
        return TRUE;
    default: return FALSE;
    }
}

// ---- the main frame's face ------------------------------------------------------

struct ThumbNailDialog::Impl {
    explicit Impl(LumImageItemList& pictures) : dialog(pictures) {}
    CGalleryDialog dialog;
};

ThumbNailDialog::ThumbNailDialog(LumImageItemList& pictures) : impl_(std::make_unique<Impl>(pictures)) {}
ThumbNailDialog::~ThumbNailDialog() = default;
void ThumbNailDialog::SetInput(const ThumbNailInput& input) { impl_->dialog.SetInput(input); }
void ThumbNailDialog::SetExtraParam(std::int32_t value) { impl_->dialog.SetExtraParam(value); }
void ThumbNailDialog::SetResource(HINSTANCE languageInstance) { impl_->dialog.SetResource(languageInstance); }
// Opens the gallery in GALLERY_RESULTS, with the results bar and hidden drop-downs.
void ThumbNailDialog::SetResultsPresent() { impl_->dialog.SetOpeningState(GALLERY_RESULTS); }
INT_PTR ThumbNailDialog::DoModal(HWND parent) { return impl_->dialog.DoModal(parent); }
