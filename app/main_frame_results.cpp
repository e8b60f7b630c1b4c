// The main frame's hand-offs to the recognition run, the result views, the
// OCR settings dialog and the gallery, and the per-picture result store they
// share.
#include <cwchar>
#include <string>

#include "app_messages.h"
#include "camera_control.h"
#include "common_control.h"
#include "debug_print.h"
#include "dialog_results.h"
#include "display.h"
#include "file_control.h"
#include "gui_screens.h"
#include "layout_manager.h"
#include "lum_image_item_list.h"
#include "lum_result_bcr_view.h"
#include "lum_result_ocr_view.h"
#include "main_frame.h"
#include "registry_key.h"
#include "setting_dialog.h"
#include "shot_control.h"
#include "system.h"
#include "thumbnail_dialog.h"

// Filled only by PrepareGalleryList on its path from storage, and cut to MAX_PATH less one
// characters.
WCHAR g_szGalleryPath[MAX_PATH] = {};
// Non-null only while the gallery's RunDialog runs. The atomic lets other threads read it without
// a lock.
std::atomic<ThumbNailDialog*> g_pThumbNailDialog{nullptr};

namespace {

constexpr const WCHAR* kSource = L".\\MainFrm.cpp";
// PrepareDialog rotates the display to this orientation before any modal view runs.
constexpr DWORD kUprightOrientation = DMDO_270;
// The stack size in bytes given to CreateThread, and the raw value passed to SetThreadPriority.
constexpr int kRecognitionStack = 65535;
constexpr int kRecognitionPriority = 3;

void LogView(int view)
{
    DebugPrint(L"[TRAVEK] CMainFrame::setThisView[%d]>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n", view);
}

// Returns null when no window of this class exists, and callers then skip ShowWindow.
HWND TaskBar() { return FindWindowW(L"HHTaskBar", nullptr); }

}  // namespace

// ---- recognition ------------------------------------------------------------

LRESULT CMainFrame::OnStartRecognition(UINT, WPARAM, LPARAM, BOOL&)
{
    // One run at a time: a second would work on the first one's pictures and buffers.
    if (m_hRecognitionThread && WaitForSingleObject(m_hRecognitionThread, 0) == WAIT_TIMEOUT) {
        // A zero-timeout wait only polls. A finished thread's handle is signalled, so a new run
        // goes ahead, and a null handle skips the check entirely.
        DebugPrint(L"[LumOCR] a recognition runs: a second start is dropped\n");
        return 0;
    }
    ReloadAutoOff();
    CShotControl::GetInstance()->ReleaseShotsEx();
    CSinglePicBaseGUI* singlePicture = CSinglePicBaseGUI::GetInstance();
    singlePicture->m_bCancel = 0;
    m_bPreRecognition = 0;
    m_nResultCount = 0;  // a failed single picture must not show the last series' counter
    // ReleaseResultStore later restores the shot mode from this saved value.
    m_nSavedShotMode = m_options.singleMultiMode;

    CCommonControl* common = CCommonControl::GetInstance();
    DebugPrint(L"[LumOCR] PREVIEW LOCK : %d\n", common->m_bPreviewLock.load());
    // The preview buffers are freed before the thread starts, so the run begins without them.
    common->FreePreviewBuffers();
    singlePicture->m_nResult = 0;

    // The handle is kept: the shutdown waits on it.
    if (m_hRecognitionThread)
        CloseHandle(m_hRecognitionThread);
    // If CreateThread fails, the handle stays null, no priority is set, and the next start request
    // is not blocked.
    m_hRecognitionThread = CreateThread(nullptr, kRecognitionStack, &CSinglePicBaseGUI::RecognitionThread, nullptr, 0,
                                        &m_dwRecognitionThreadId);
    if (m_hRecognitionThread)
        SetThreadPriority(m_hRecognitionThread, kRecognitionPriority);
    return 0;
}

// Gets the frame ready for a modal view. The notify options are saved off, the screen is filled
// black, and the display is rotated upright while the rotation mutex is held. Input is then
// disabled and the task bar is shown according to the flags. ReturnToPreview and HideTaskBar undo
// these steps afterwards.
void CMainFrame::PrepareDialog(DWORD taskBarFlags)
{
    if (m_pApp)
        m_pApp->SaveNotifyOptions(FALSE);
    FillOutBlack();
    DEVMODEW mode{};
    if (CSystem::GetInstance()->GetDisplayOrientation(mode) != kUprightOrientation) {
        HoldRotationMutex(TRUE, 50);
        CSystem::GetInstance()->RotateScreen(mode, kUprightOrientation);
        HoldRotationMutex(FALSE, 0);
        DebugPrint(L"[LumOCR] Waiting Mutex handle close.......................\n");
    }
    m_bInputEnabled = 0;
    if (m_pApp)
        m_pApp->SaveActionMethod(TRUE);
    SHFullScreen(m_hWnd, taskBarFlags);
    if (HWND bar = TaskBar())
        ::ShowWindow(bar, SW_SHOW);
}

void CMainFrame::HideTaskBar()
{
    SHFullScreen(m_hWnd, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
    if (HWND bar = TaskBar())
        ::ShowWindow(bar, SW_HIDE);
}

INT_PTR CMainFrame::RunResultView()
{
    const bool card = m_options.bcrOcrMode != 0;
    const int view = card ? VIEW_CARD_RESULT : VIEW_DOCUMENT_RESULT;
    LogView(view);
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_nView = view;
    m_bRecognitionFailed = 0;
    // The count comes from GetPictureCount and must not exceed the number of slots packed below,
    // since the views read that many entries.
    const int count = GetPictureCount();
    DebugPrint(L"\n[TRAVEK] GO RESULT START : %d -----END\n", count);

    // The views take the slots as tables; a slot's name marks it in use.
    ResultItem* items[kResultSlots] = {};
    ResultSubItem* subItems[kResultSlots] = {};
    const WCHAR* texts[kResultSlots] = {};
    const WCHAR* names[kResultSlots] = {};
    int directions[kResultSlots] = {};
    // The views read their first `count` entries: slots in use go first, in
    // order, so a gap in the store loses no picture.
    {
        CResultLock store(m_results);
        int used = 0;
        // Packing example: with pictures in slots 0 and 2 and slot 1 empty, entries 0 and 1 of
        // each table point to slots 0 and 2.
        for (const ResultSlot& slot : store.Slots()) {
            if (!slot.HasPicture())
                continue;
            items[used] = slot.items.get();
            subItems[used] = slot.subItems.get();
            // A slot that has a picture but no text passes null to the document view.
            texts[used] = slot.text ? slot.text->c_str() : nullptr;
            names[used] = slot.pictureName.c_str();
            directions[used] = slot.direction;
            ++used;
        }
    }

    // The folder is held in a local string, so the pointer from c_str stays valid until the dialog
    // returns.
    const std::wstring folder = m_results.Folder();
    HINSTANCE mui = CLayoutManager::GetInstance()->GetResource();
    if (card) {
        CLumResultBCRView resultView(*LumImageItemList::GetInstance());
        resultView.SetData(items, subItems, count, folder.c_str(), names, mui, m_hWnd, &CSettings::AutoOffSeconds(),
                           directions);
        return RunDialog(resultView);
    }
    CLumResultOCRView resultView(*LumImageItemList::GetInstance());
    DebugPrint(L"[TRAVEK] Result View SetData START<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\n");
    int smsSent = 0;
    resultView.SetData(texts, count, folder.c_str(), names, mui, &CSettings::AutoOffSeconds(), &smsSent, m_hWnd);
    DebugPrint(L"[TRAVEK] Result View SetData End DoModal START<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\n");
    INT_PTR result = RunDialog(resultView);
    DebugPrint(L"[TRAVEK] Result View DoModal END<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\n");
    return result;
}

// Files are deleted under the store's lock, and only when asked to. The counters are then reset
// and the shot mode saved by OnStartRecognition or OnShowThumbnailView is restored.
void CMainFrame::ReleaseResultStore(bool deletePictures)
{
    {
        CResultLock store(m_results);
        for (int i = 0; i < kResultSlots && deletePictures; ++i)
            if (store[i].HasPicture())
                DeleteFileW(m_results.PicturePath(i).c_str());
        // Every slot: a gap in the names must not leave records behind.
        for (ResultSlot& slot : store.Slots())
            slot.Release();
    }
    // The next series starts again at its first slot.
    m_nCurrentSlot = 0;
    m_nShotCount = 0;
    m_options.singleMultiMode = m_nSavedShotMode;
}

// Resources are loaded before drawing is unblocked. The mode notice shows for 3000 ms until
// TM_MODE_NOTICE clears it. Input is re-enabled last, after the camera preview is reset.
void CMainFrame::ReturnToPreview()
{
    CCommonControl::GetInstance()->ClearAutoShotRect();
    HideTaskBar();
    DEVMODEW mode{};
    CSystem::GetInstance()->GetDisplayOrientation(mode);
    if (m_pApp)
        m_pApp->SaveActionMethod(FALSE);
    m_bKeepPictures = 0;
    CSystem::GetInstance()->ValidateDisplayOrientation();
    CDisplay::GetInstance()->Init(m_hWnd);
    CPreviewCameraGUI* preview = CPreviewCameraGUI::GetInstance();
    preview->LoadResource();
    SetSurfaceDrawBlocked(0);
    preview->SetModeNotice(TRUE);
    ::SetTimer(m_hWnd, TM_MODE_NOTICE, 3000, nullptr);
    CDrawEvent::SendMessage(kSource, __LINE__);
    if (m_pApp)
        m_pApp->SaveNotifyOptions(TRUE);
    CCameraControl::GetInstance()->ResetPreview(1);
    m_bInputEnabled = 1;
}

LRESULT CMainFrame::OnResult(UINT, WPARAM, LPARAM, BOOL&)
{
    DebugPrint(L"OnResult\n");
    PrepareDialog(SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON);
    INT_PTR result = RunResultView();
    HideTaskBar();
    // A close during the view: the shutdown frees the store.
    if (EndingAfterDialog())
        return 0;

    // Pictures are deleted only when they are not marked to keep, auto-save is off and at least
    // one picture exists. For example, a run started from the gallery sets m_bKeepPictures to 1,
    // so its stored files survive.
    const bool deletePictures = m_bKeepPictures != 1 && m_options.enableAutoSave != 1 && GetPictureCount() > 0;
    ReleaseResultStore(deletePictures);

    // Any end code other than the three handled here leaves the frame on the current view with the
    // store already released.
    switch (result) {
    case RESULT_VIEW_BACK:
        CSettings::GetInstance()->ChangeGUIStatus(GUI_STATUS_CAMERA, GUI_STATUS_REVIEW_SINGLE);
        ReturnToPreview();
        break;
    case RESULT_VIEW_SENT:
        EndApplication(kSource, 1655);
        break;
    case RESULT_VIEW_EXIT:
        HideTaskBar();
        FillOutBlack();
        EndApplication(kSource, 1672);
        break;
    default:
        break;
    }
    return 0;
}

// ---- OCR settings -----------------------------------------------------------

LRESULT CMainFrame::OnShowSettingView(UINT, WPARAM, LPARAM, BOOL&)
{
    PrepareDialog(SHFS_SHOWTASKBAR);
    LogView(VIEW_OCR_SETTINGS);
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_nView = VIEW_OCR_SETTINGS;
    INT_PTR result;
    {
        SettingDialog dialog;
        DebugPrint(L"[TRAVEK] Setting View SetData START<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\n");
        dialog.SetParams(m_hWnd, nullptr, m_hWnd, &CSettings::AutoOffSeconds());
        DebugPrint(L"[TRAVEK] Setting View SetData END DoModal START<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\n");
        result = RunDialog(dialog);
    }
    HideTaskBar();
    PumpKeyMessages(FALSE, TRUE);
    PumpMouseMessages(FALSE, TRUE);
    if (EndingAfterDialog())
        return 0;
    DebugPrint(L"[TRAVEK] Setting View DoModal END<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\n");

    switch (result) {
    case SETTING_DIALOG_BACK: {
        // The dialog wrote the options; the frame's words follow them.
        CRegistryKey key;
        // Re-reads only these three options. key.Close is called whether or not Create succeeded.
        if (key.Create(HKEY_CURRENT_USER, kOcrOptionsKey)) {
            key.QueryDWORD(L"EnableAutoFocus", m_options.enableAutoFocus);
            key.QueryDWORD(L"SelectedLanguage", m_options.selectedLanguage);
            key.QueryDWORD(L"EnableAutoSave", m_options.enableAutoSave);
        }
        key.Close();
        CPreviewCameraGUI::GetInstance()->m_bSettingMenu = 0;
        ReturnToPreview();
        break;
    }
    case SETTING_DIALOG_END:
        EndApplication(kSource, 1742);
        break;
    case SETTING_DIALOG_EXIT:
        HideTaskBar();
        FillOutBlack();
        EndApplication(kSource, 1750);
        break;
    default:
        break;
    }
    return 0;
}

// ---- gallery ------------------------------------------------------------------

void CMainFrame::PrepareGalleryList()
{
    // There are two paths. Coming from the camera, the list is rebuilt from the storage path and
    // filtered to cards when bcrOcrMode is 1, and to documents otherwise. Coming back from a
    // result view, the same folder and filter are rescanned.
    LumImageItemList* shared = LumImageItemList::GetInstance();
    if (!m_bFromResults) {
        std::wcsncpy(g_szGalleryPath, CFileControl::GetInstance()->GetStoragePath(), MAX_PATH - 1);
        g_szGalleryPath[MAX_PATH - 1] = 0;
        DebugPrint(L"[IMAGE PATH] : %ls\n", g_szGalleryPath);
        shared->Rescan(g_szGalleryPath);
        shared->SetFilterMode(m_options.bcrOcrMode == 1 ? LumImageItemList::FILTER_CARDS
                                                        : LumImageItemList::FILTER_DOCUMENTS);
        return;
    }
    // Back from a result view: the folder may have changed meanwhile. A new
    // item is marked only when its old one was, and stays current if it was.
    LumImageItemList fresh;
    fresh.Rescan(shared->GetFolderPath());
    fresh.SetFilterMode(shared->GetFilterMode());
    fresh.SetCurrent(-1);
    const int oldCount = shared->GetVisibleCount();
    // Each new item is compared with every old visible item by file identity. Only marks and the
    // current flag carry over, and an item with no old match starts unmarked and not current.
    for (int i = 0; i < fresh.GetVisibleCount(); ++i) {
        ImageFileItem& item = fresh.GetItemAt(i);
        for (int j = 0; j < oldCount; ++j) {
            ImageFileItem& old = shared->GetItemAt(j);
            if (!ImageFileItem::IsSameFile(item, old))
                continue;
            if (old.IsMarked())
                item.SetMarked(TRUE);
            if (old.IsCurrent())
                item.SetCurrent(TRUE);
        }
    }
    // The shared list is replaced by the rebuilt one.
    shared->setInput(fresh);
}

LRESULT CMainFrame::OnShowThumbnailView(UINT, WPARAM, LPARAM, BOOL&)
{
    PrepareDialog(SHFS_SHOWTASKBAR);
    LogView(VIEW_GALLERY);
    m_nView = VIEW_GALLERY;
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_nSavedShotMode = m_options.singleMultiMode;
    m_nNextAction = 0;
    DebugPrint(L"[TRAVEK] ThumbNail View LumImageItemList::setInput START<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\n");
    PrepareGalleryList();
    LogView(VIEW_GALLERY);

    INT_PTR result;
    {
        ThumbNailDialog dialog(*LumImageItemList::GetInstance());
        ThumbNailInput input;
        input.host = this;
        input.recognitionMode = static_cast<std::int32_t>(m_options.bcrOcrMode);
        // The gallery's run fills the store itself: no other thread
        // reaches it while the gallery runs.
        input.results = &m_results.Slots();
        input.folder = &m_results.Folder();
        input.language = static_cast<std::int32_t>(m_options.selectedLanguage);
        input.shellWindow = m_hWnd;
        input.inactivity = &CSettings::AutoOffSeconds();
        dialog.SetInput(input);
        DebugPrint(L"[TRAVEK] ThumbNail View SetData END SetOrientation START<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\n");
        dialog.SetExtraParam(m_nGalleryExtra);
        dialog.SetResource(CLayoutManager::GetInstance()->GetResource());
        DebugPrint(L"[TRAVEK] ThumbNail View SetOrientation END DoModal START<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<\n");
        // The global pointer is cleared after the dialog returns and before the dialog object
        // leaves its scope.
        g_pThumbNailDialog = &dialog;
        result = RunDialog(dialog);
        HideTaskBar();
        g_pThumbNailDialog = nullptr;
    }
    if (EndingAfterDialog())
        return 0;

    DebugPrint(L"[TRAVEK] ThumbNail View DoModal END<<<<<<<<hResult[%d]<<<<<<(*nextAction)<[%d]<<<<<<<<<<<<\n",
               static_cast<int>(result), m_nNextAction);
    const int next = m_nNextAction;
    // End code 0 is "show results"; with no results chosen it ends the program.
    if (result == GALLERY_SHOW_RESULTS && next == GALLERY_NEXT_PREVIEW) {
        EndApplication(kSource, 1962);
        return 0;
    }
    if (result == GALLERY_EXIT) {
        HideTaskBar();
        FillOutBlack();
        EndApplication(kSource, 2044);
        return 0;
    }
    if (result != GALLERY_SHOW_RESULTS && result != GALLERY_DONE)
        return 0;
    if (next == GALLERY_NEXT_CARDS || next == GALLERY_NEXT_DOCUMENTS) {
        // m_bFromResults makes the next PrepareGalleryList keep marks. SendMessageW runs the
        // result handler before this method returns.
        m_bFromResults = 1;
        m_options.bcrOcrMode = next == GALLERY_NEXT_CARDS ? 1 : 0;
        // Stored pictures the gallery recognised are never the frame's to delete.
        m_bKeepPictures = 1;
        ::SendMessageW(m_hWnd, WM_RECOGNITION_RESULT, 0, 0);
        return 0;
    }
    if (next != GALLERY_NEXT_PREVIEW)
        return 0;

    CPreviewCameraGUI::GetInstance()->m_bShotPending = 0;
    // Shot state is reset the same way ReleaseResultStore resets it.
    m_options.singleMultiMode = 1;
    m_nCurrentSlot = 0;
    m_nShotCount = 0;
    m_bRecognizing = 0;
    DebugPrint(L"[TRAVEK] GO PREVIEW START\n");
    // With drawing stopped, m_bFromResults stays set and the preview is not resumed.
    if (m_bNoDrawing) {
        DebugPrint(L"[TRAVEK] GO PREVIEW STOPed \n");
        return 0;
    }
    m_bFromResults = 0;
    ReturnToPreview();
    return 0;
}
