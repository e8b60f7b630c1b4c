// The gallery's recognition run: the marked pictures one after another on a
// worker thread, through the same per-picture code as the single-picture
// screen's run. The worker only sends progress and, at its end, one message
// with its outcome; the dialog hands the results over or frees them.
#include <string>
#include <utility>

#include "debug_print.h"
#include "dialog_results.h"
#include "gallery_dialog.h"
#include "keypad_state.h"
#include "layout_manager.h"
#include "picture_recognition.h"
#include "result_builder.h"

// Shared by the dialog thread, the worker and the static progress callback; the owner is set only
// while a run is live (from StartRun until FinishRun) and is null otherwise.
RecognitionProgress g_RecognitionProgress;

namespace {

constexpr const WCHAR* kPhoneKey = L"System\\State\\Phone";
constexpr DWORD kWorkerStack = 65535;
constexpr int kWorkerPriority = 3;
// Every slot loop runs up to this count, so the caller's result store must hold at least this many
// slots, and a run takes at most this many marked pictures.
constexpr int kSlots = 20;

// A failed registry read counts as no call, so an unreadable key never stops a run.
bool CallInProgress()
{
    DWORD status = 0;
    if (FAILED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, kPhoneKey, L"Status", &status)))
        return false;
    return (status & kPhoneCallBit) != 0;
}

// SendMessage blocks the worker until the dialog's thread handles the command (low word the
// indicator id, high word the percent), which is why JoinWorker must pump sent messages while it
// waits.
void SendProgress(int percent)
{
    HWND indicator = g_RecognitionProgress.window.load();
    if (!indicator)
        return;
    ::SendMessageW(::GetParent(indicator), WM_COMMAND, MAKEWPARAM(IDC_GALLERY_INDICATOR, percent),
                   reinterpret_cast<LPARAM>(indicator));
}


}  // namespace

// Stopping the indicator takes it out of progress mode, and FinishRun clears the owner, so either
// one ends the run at the worker's next check.
bool CGalleryDialog::KeepGoing() const
{
    CPageIndicator* owner = g_RecognitionProgress.owner.load();
    return !m_closing.load() && owner && owner->Mode() == CPageIndicator::MODE_PROGRESS;
}

// Static because the engine calls it without an object, so it works only from the globals; it
// returns 1 to go on and 0 to stop.
std::int32_t CGalleryDialog::ProgressCallback(std::int32_t percent)
{
    RecognitionProgress& g = g_RecognitionProgress;
    CPageIndicator* owner = g.owner.load();
    // Throttles updates: a report goes out only above the last sent value plus 10, or at 100. From
    // 0, a 5 is dropped, 11 is sent, 21 is dropped (not above 21) and 22 is sent.
    if ((percent > g.lastPercent.load() + 10 || percent == 100) && owner &&
        owner->Mode() == CPageIndicator::MODE_PROGRESS) {
        // Once 100 has been sent, a repeated 100 is not sent again.
        if (g.lastPercent.load() == 100)
            return 1;
        g.lastPercent = percent;
        SendProgress(percent);
        DebugPrint(L"percentage[%d]\n", static_cast<int>(percent));
    }
    if (!owner)
        return 0;
    // A phone call stops the indicator, which also makes the worker's KeepGoing false.
    if (CallInProgress()) {
        owner->Stop();
        return 0;
    }
    return owner->Mode() == CPageIndicator::MODE_PROGRESS ? 1 : 0;
}

void CGalleryDialog::StartRun()
{
    LumImageItemList* model = &m_list;
    // Closes the handle of an earlier, finished worker before a new one is stored.
    JoinWorker();  // a finished run's thread
    std::wstring folder = model->GetFolderPath();
    // "C:\pics" becomes "C:\pics\"; an empty path becomes a lone backslash.
    if (folder.empty() || folder.back() != L'\\')
        folder += L'\\';
    if (m_in.folder)
        *m_in.folder = folder.substr(0, MAX_PATH - 1);
    int count = 0;
    // Marked pictures in visible order, skipping TYPE_NONE items; without a results store the
    // count stays 0.
    for (int i = 0; i < model->GetVisibleCount() && count < kSlots && m_in.results; ++i) {
        const ImageFileItem& item = model->GetItemAt(i);
        if (!item.IsMarked() || item.GetType() == ImageFileItem::TYPE_NONE)
            continue;
        Slot(count).pictureName = item.GetName().substr(0, MAX_PATH - 1);
        ++count;
    }
    if (m_in.host) {
        m_in.host->SetLastPicture(0);
        m_in.host->SetSingleResult(count <= 1);
    }
    // With nothing marked, no thread starts: the host is pointed back to preview and a notice is
    // shown.
    if (count == 0) {
        if (m_in.host)
            m_in.host->SetNextAction(GALLERY_NEXT_PREVIEW);
        ::InvalidateRect(m_grid.m_hWnd, nullptr, FALSE);
        ShowNotice(NOTICE_NOTHING_MARKED);
        m_grid.PlaceScrollBar();
        return;
    }
    m_pictures = count;
    m_picture = 0;
    // Plain bool, so it must be written before CreateThread for the worker to read it.
    m_card = m_in.recognitionMode == 1;
    if (m_in.host) {
        m_in.host->NoteRunStarted();
        m_in.host->SetRecognitionRunning(true);
    }
    g_RecognitionProgress.lastPercent = 0;
    m_indicator.Set(m_resource, CPageIndicator::MODE_PROGRESS, 0, m_extra, m_hWnd);
    m_indicator.m_nItemIndex = 1;
    m_indicator.m_nItemCount = count;
    m_indicator.SetProgress(0);
    // The owner is published last, after the indicator is in progress mode, so the callback never
    // sees a half-set indicator.
    g_RecognitionProgress.owner = &m_indicator;
    ::SetWindowPos(m_indicator.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    ::InvalidateRect(m_grid.m_hWnd, nullptr, FALSE);
    CLayoutManager::GetInstance()->SetBusy(TRUE);
    EnableSoftKeys(false);
    // Set before the thread exists, so that JoinWorker can free the slots if the outcome message
    // never reaches the dialog.
    m_outcomePending = true;
    m_worker = CreateThread(nullptr, kWorkerStack, &CGalleryDialog::WorkerProc, this, 0, nullptr);
    if (!m_worker) {
        m_outcomePending = false;
        // Thread creation failed: the run ends at once, its slots are freed and the failure notice
        // is shown.
        FinishRun(RunOutcome::NO_MEMORY);
    } else {
        SetThreadPriority(m_worker, kWorkerPriority);
    }
    if (m_in.host)
        m_in.host->SetLastPicture(count - 1);
    m_grid.PlaceScrollBar();
}

DWORD CGalleryDialog::WorkerProc(LPVOID self)
{
    static_cast<CGalleryDialog*>(self)->Work();
    return 0;
}

void CGalleryDialog::Work()
{
    // Cleared only after the outcome message has been handled, since SendMessage returns after the
    // dialog's thread is done with it.
    SetRecognizingState(1);
    const int count = m_pictures.load();
    const bool card = m_card;
    const RecognitionLanguage language = RecognitionLanguageOf(m_in.language, card);
    const std::wstring folder = m_in.folder ? *m_in.folder : L"";
    // All slots start as successes; each picture that is read overwrites its own slot, and
    // FinishRun clears the ones past the run.
    for (int i = 0; i < kSlots && m_in.results; ++i)
        Slot(i).success = 1;

    RunOutcome outcome = RunOutcome::RECOGNISED;
    for (int i = 0; i < count; ++i) {
        if (!KeepGoing() || CallInProgress()) {
            outcome = RunOutcome::CANCELED;
            break;
        }
        // Resets the throttle so each picture's progress starts again from 0; m_picture is 1-based
        // for the indicator's title.
        g_RecognitionProgress.lastPercent = 0;
        m_picture = i + 1;
        SendProgress(0);
        ResultSlot& slot = Slot(i);
        const std::wstring path = folder + slot.pictureName;

        PictureHooks hooks;
        hooks.progress = &CGalleryDialog::ProgressCallback;
        // The direction found for this picture is stored in its slot, and every later slot is
        // reset to 1.
        hooks.direction = [&](std::int32_t direction) {
            slot.direction = direction;
            for (int later = i + 1; later < kSlots; ++later)
                Slot(later).direction = 1;
        };
        hooks.stopped = [this] { return !KeepGoing(); };
        // If either part of the card result is missing, the slot keeps nothing and 0 categories is
        // returned.
        hooks.keepCard = [&](OcrCardField* fields, std::int32_t direction, bool cp1251) {
            CardResult result = BuildCardResult(fields, direction, cp1251);
            if (!result.items || !result.subItems)
                return 0;
            slot.items = std::move(result.items);
            slot.subItems = std::move(result.subItems);
            return result.categories;
        };
        PictureProduct product;
        const PictureOutcome picture = RecognizePicture(path, card, language, hooks, &product);
        // Running out of memory on one picture ends the whole run.
        if (picture == PictureOutcome::NO_MEMORY) {
            DebugPrint(L"[TRAVEK] Recognize() [%d]\n", i + 1);
            outcome = RunOutcome::NO_MEMORY;
            break;
        }
        if (picture == PictureOutcome::STOPPED) {
            outcome = RunOutcome::CANCELED;
            break;
        }
        bool good = false;
        // A card counts only with at least kMinCardCategories categories; a document counts when
        // any text came back.
        if (picture == PictureOutcome::READ && card) {
            good = product.categories >= kMinCardCategories;
        } else if (picture == PictureOutcome::READ) {
            good = product.text.has_value();
            slot.text = std::move(product.text);
        }
        slot.success = good ? 1 : 0;
        // Checked again after each picture, so a stop during the last picture cancels the run
        // instead of handing it over.
        if (!KeepGoing()) {
            outcome = RunOutcome::CANCELED;
            break;
        }
    }
    // A run in which every picture failed becomes FAILED, so nothing is handed over.
    if (outcome == RunOutcome::RECOGNISED) {
        int kept = 0;
        for (int i = 0; i < count; ++i)
            kept += Slot(i).success != 0;
        if (kept == 0)
            outcome = RunOutcome::FAILED;
    }
    m_outcome = outcome;
    ::SendMessageW(m_hWnd, WM_GALLERY_RESULTS, static_cast<WPARAM>(outcome), 0);
    SetRecognizingState(0);
}

void CGalleryDialog::JoinWorker()
{
    if (!m_worker)
        return;
    // When the dialog is closing, stopping the indicator makes the worker leave at its next check.
    if (m_closing)
        if (CPageIndicator* owner = g_RecognitionProgress.owner.load())
            owner->Stop();
    // The worker may be sending to this thread: its messages run meanwhile.
    while (MsgWaitForMultipleObjectsEx(1, &m_worker, INFINITE, QS_SENDMESSAGE, 0) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
    CloseHandle(m_worker);
    m_worker = nullptr;
    // The outcome could not reach a window that is gone: what the run left is freed.
    if (m_outcomePending)
        FinishRun(RunOutcome::CANCELED);
}

void CGalleryDialog::FreeRunEntries()
{
    const int count = m_pictures.load();
    for (int i = 0; i < count && i < kSlots && m_in.results; ++i)
        Slot(i).Release();
    if (m_in.host)
        m_in.host->SetLastPicture(0);
}

void CGalleryDialog::FinishRun(RunOutcome outcome)
{
    // Cleared first, so JoinWorker cannot finish the same run a second time.
    m_outcomePending = false;
    g_RecognitionProgress.owner = nullptr;
    if (m_in.host)
        m_in.host->SetRecognitionRunning(false);
    // Window work happens only while the dialog exists and is not closing.
    const bool shown = !m_closing.load() && m_hWnd && ::IsWindow(m_hWnd);
    if (shown) {
        ::ShowWindow(m_indicator.m_hWnd, SW_HIDE);
        CLayoutManager::GetInstance()->SetBusy(FALSE);
        EnableSoftKeys(true);
    }
    if (outcome == RunOutcome::RECOGNISED && shown) {
        DebugPrint(L"[RECOGNIZE SUCCESS]\r\n");
        const int count = m_pictures.load();
        for (int i = count; i < kSlots && m_in.results; ++i)
            Slot(i).success = 0;
        HandOver();
        return;
    }
    DebugPrint(L"[RECOGNIZE CANCEL]\r\n");
    FreeRunEntries();
    if (!shown)
        return;
    ::InvalidateRect(m_grid.m_hWnd, nullptr, FALSE);
    // A canceled run shows no notice.
    if (outcome == RunOutcome::FAILED || outcome == RunOutcome::NO_MEMORY)
        ShowNotice(NOTICE_RECOGNITION_FAILED);
}

void CGalleryDialog::HandOver()
{
    const bool card = m_card;
    if (m_in.host)
        m_in.host->SetNextAction(card ? GALLERY_NEXT_CARDS : GALLERY_NEXT_DOCUMENTS);
    const int n = m_pictures.load();
    int kept = 0;
    for (int i = 0; i < kSlots && m_in.results; ++i) {
        ResultSlot& slot = Slot(i);
        const bool good = i < n && slot.success;
        // 1 for kept, 0 for failed and 2 for unused. With n = 3 and pictures 0 and 2 read, the
        // states are 1, 0, 1, then 2 onward, and kept = 2.
        slot.resultState = i < n ? (good ? 1 : 0) : 2;
        kept += good;
    }
    // When every picture succeeded, the dialog ends and the results stay in their slots.
    if (kept == n) {
        End(GALLERY_DONE);
        return;
    }
    // The failed pictures go; the kept ones close up in their order.
    CloseUpKept(*m_in.results, n);
    if (m_in.host)
        m_in.host->SetLastPicture(kept - 1);
    // Otherwise the indicator switches to position mode over the n slots, and the partial-failure
    // notice stays up for kSomeFailedMs.
    m_indicator.Set(m_resource, CPageIndicator::MODE_POSITION, n, m_extra, m_hWnd);
    m_indicator.SetSlots(m_in.results);
    ::InvalidateRect(m_grid.m_hWnd, nullptr, FALSE);
    ShowNotice(NOTICE_SOME_FAILED, kSomeFailedMs);
}
