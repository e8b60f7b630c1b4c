/*
 * Runs one recognition request over the result store's slots. Run marks every slot successful,
 * counts the named pictures and calls RecognizeSlot for each in order. RecognizeSlot checks the
 * cancel sources, opens the file and gives the engine a set of hooks. Settle turns each picture's
 * outcome into NEXT, END or FAIL and marks failed slots. The progress, cancel, stop and popup
 * flags live on the single instance, read with load and exchange, and are shared with the engine
 * callback and the GUI thread. Run clears the running state last.
 */
#include "recognition_run.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <string>

#include "app_messages.h"
#include "debug_print.h"
#include "display.h"
#include "draw_event.h"
#include "keypad_state.h"
#include "result_records.h"
#include "screen_host.h"
#include "settings.h"
#include "single_pic_gui.h"

namespace {

constexpr const WCHAR* kPhoneKey = L"System\\State\\Phone";
constexpr const WCHAR* kSource = L"SinglePicBaseGUI";

void LogCanceled(int line) { DebugPrint(L"[LumOCR] CALCELED[%d]\n", line); }

// Keeps the program awake while the engine works.
void ReapplyAutoOff()
{
    CSettings* settings = CSettings::GetInstance();
    settings->SetAutoOffMode(settings->GetAutoOffMode());
}

// A stop asked by the user, the program closing, or the call popup.
bool CancelSourceHolds(const CRecognitionRun& run, const CScreenHost& host)
{
    // Checked before the run and before each picture; a true result makes that step FAIL, which
    // fails the whole run.
    return run.stop.load() != 0 || run.canceled.load() != 0 || host.IsClosing() || host.TopPopup() == POPUP_CALL;
}

// named tells whether the slot holds a picture; the path is built either way, so a caller must
// check named before using it.
std::wstring PicturePath(int slot, bool* named)
{
    CResultAccess store;
    *named = store[slot].HasPicture();
    return store.Folder() + store[slot].pictureName;
}

bool FileOpens(const std::wstring& path)
{
    // Only tests that the file exists and opens for reading; the handle is closed at once.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

void RaiseToHundred(CRecognitionRun& run)
{
    // The exchange makes the redraw post once per rise: a second call while already at 100 posts
    // nothing.
    if (run.lastProgressPercent.exchange(100) != 100)
        CDrawEvent::PostMessage(kSource, __LINE__);
}

}  // namespace

// Two words the main frame resets before a run are the screen's.
CRecognitionRun::CRecognitionRun()
    : canceled(CSinglePicBaseGUI::m_bCancel), lastCategories(CSinglePicBaseGUI::m_nResult)
{
}

CRecognitionRun& CRecognitionRun::Instance()
{
    // One run object for the process, built on the first call.
    static CRecognitionRun run;
    return run;
}

void CRecognitionRun::Reset()
{
    currentPicture = 0;
    cancelPressed = 0;
    canceled = 0;
    preparing = 0;
    unablePopup = 0;
    stop = 0;
    goToPreview = 0;
    // continueFlag is the one flag left at 1, so the engine callback keeps going until Cancel or a
    // phone call clears it.
    continueFlag = 1;
    lastProgressPercent = 0;
    lastCategories = 0;
}

void CRecognitionRun::Cancel()
{
    // With continueFlag clear, the next ProgressCallback returns 0.
    continueFlag = 0;
    canceled = 1;
}

std::int32_t CRecognitionRun::ProgressCallback(std::int32_t percent)
{
    CRecognitionRun& run = Instance();
    // Redraws are thinned to steps of more than ten points: with 0 recorded, 11 is recorded and
    // may post, 10 is not; 100 is always recorded while continueFlag holds.
    if ((percent > run.lastProgressPercent.load() + 10 || percent == 100) && run.continueFlag.load()) {
        run.lastProgressPercent = percent;
        if (ScreenHost().LayerDrawn())
            CDrawEvent::PostMessage(kSource, __LINE__);
    }
    DWORD status = 0;
    // A failed registry read counts as no call.
    if (FAILED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, kPhoneKey, L"Status", &status)))
        status = 0;
    // A call stops the engine and leaves continueFlag clear for the rest of the run.
    if (status & kPhoneCallBit) {
        run.continueFlag = 0;
        return 0;
    }
    return run.continueFlag.load();
}

CRecognitionRun::Step CRecognitionRun::RecognizeSlot(int i, int count, bool card, RecognitionLanguage language)
{
    CScreenHost& host = ScreenHost();
    ReapplyAutoOff();
    // Auto-off is reapplied before the cancel check, here and around each engine stage through the
    // hooks.
    if (CancelSourceHolds(*this, host)) {
        LogCanceled(__LINE__);
        return Step::FAIL;
    }
    // preparing stays 1 until the engine's beforeDirection hook clears it; the redraw posted here
    // shows that state.
    preparing = 1;
    lastProgressPercent = 0;
    CDrawEvent::PostMessage(kSource, __LINE__);
    currentPicture = i;
    bool named = false;
    const std::wstring path = PicturePath(i, &named);
    // A slot without a name, or whose file won't open, fails the whole run, not only this picture.
    if (!named || !FileOpens(path)) {
        DebugPrint(L"[LumOCR] CANNOT OPEN [%ls]\n", path.c_str());
        return Step::FAIL;
    }

    PictureHooks hooks;
    hooks.progress = &CRecognitionRun::ProgressCallback;
    hooks.beforeDirection = [this] { preparing = 0; };
    // Captures host and i by reference, so the hooks must not outlive this call; each later slot's
    // direction goes back to 1.
    hooks.direction = [&](std::int32_t direction) {
        CResultAccess store(host);
        store[i].direction = direction;
        for (int later = i + 1; later < kResultSlots; ++later)
            store[later].direction = 1;
    };
    hooks.aroundEngine = &ReapplyAutoOff;
    hooks.stopped = [this] { return canceled.load() != 0; };
    // cardFields_ is set only around SendToResult, which reads it and stores the built records
    // into slot currentPicture; it returns the category count.
    hooks.keepCard = [this](OcrCardField* fields, std::int32_t, bool cp1251) {
        RaiseToHundred(*this);
        cardFields_ = fields;
        const int categories = SendToResult(cp1251 ? 1 : 0);
        cardFields_ = nullptr;
        return categories;
    };
    PictureProduct product;
    const PictureOutcome outcome = RecognizePicture(path, card, language, hooks, &product);
    return Settle(outcome, product, i, count, card);
}

CRecognitionRun::Step CRecognitionRun::Settle(PictureOutcome outcome, PictureProduct& product, int i, int count,
                                              bool card)
{
    CScreenHost& host = ScreenHost();
    auto markFailed = [&] { CResultAccess(host)[i].success = 0; };
    // Out of memory fails the run without marking the slot.
    if (outcome == PictureOutcome::NO_MEMORY)
        return Step::FAIL;
    if (outcome == PictureOutcome::NO_ENGINE) {
        // Every picture of the request would fail the same way: the run
        // ends here, says the text was not recognised and keeps the
        // pictures, which nobody has read.
        CResultAccess store(host);
        for (int rest = i; rest < count; ++rest)
            store[rest].success = 0;
        keepPictures = 1;
        unablePopup = 1;
        canceled = 1;
        return Step::END;
    }
    // An undecodable picture fails only its own slot in a series; alone, it ends the run with the
    // failure popup asked for.
    if (outcome == PictureOutcome::NOT_DECODED) {
        markFailed();
        if (count == 1) {
            unablePopup = 1;
            canceled = 1;
            return Step::END;
        }
        return Step::NEXT;
    }
    bool endLoop = false;
    // A stop leaves this slot's success as it is; outside card mode the screen goes back to the
    // preview.
    if (outcome == PictureOutcome::STOPPED) {
        LogCanceled(__LINE__);
        endLoop = true;
        if (!card)
            goToPreview = 1;
    } else if (card) {
        lastCategories = product.categories;
        // A card with fewer than kMinCardCategories categories counts as failed; lastCategories
        // keeps the count either way.
        if (product.categories < kMinCardCategories) {
            markFailed();
            if (count == 1) {
                endLoop = true;
                unablePopup = 1;
                canceled = 1;
            }
        }
    } else {
        RaiseToHundred(*this);
        // Plain text mode: no text fails the slot, and a lone picture ends the run back in preview
        // with the failure popup.
        if (!product.text) {
            markFailed();
            if (count == 1) {
                endLoop = true;
                goToPreview = 1;
                unablePopup = 1;
                canceled = 1;
            }
        } else {
            CResultAccess(host)[i].text = std::move(product.text);
        }
    }
    return endLoop ? Step::END : Step::NEXT;
}

DWORD CRecognitionRun::Run(LPARAM target)
{
    CScreenHost& host = ScreenHost();
    host.SetRecognitionRunning(true);
    SetRecognizingState(1);
    canceled = 0;

    const OcrOptions options = host.Options();
    const bool card = options.bcrOcrMode != 0;
    const RecognitionLanguage language = RecognitionLanguageOf(static_cast<int>(options.selectedLanguage), card);
    bool failed = false;

    if (CancelSourceHolds(*this, host)) {
        LogCanceled(__LINE__);
        failed = true;
    }
    int count = 0;
    // Skipped when canceled at the start, so count stays 0 and the loop below does not run.
    if (!failed) {
        CResultAccess store(host);
        for (ResultSlot& slot : store.Slots()) {
            slot.success = 1;
            count += slot.HasPicture();
        }
    }

    for (int i = 0; !failed && i < count; ++i) {
        const Step step = RecognizeSlot(i, count, card, language);
        if (step == Step::FAIL)
            failed = true;
        else if (step == Step::END)
            break;
    }

    DWORD command = CMD_STILL_CLEANUP;
    // A failed run posts nothing while the program is closing; otherwise it posts the cleanup with
    // preview forced.
    if (failed) {
        host.SetSeriesComplete(false);
        stop = 0;
        host.SetCancelRequested(false);
        goToPreview = 1;
        if (host.IsClosing())
            command = 0;
    } else {
        preparing = 0;
        // canceled is set to 1 in any case; only a run not canceled before goes to the results,
        // any other gets the cleanup.
        if (!canceled.exchange(1))
            command = CMD_STILL_GO_RESULT;
    }
    if (command && !host.IsClosing())
        host.PostRunEnding(command, target);
    // Last: the shutdown waits for these, so everything above is done.
    host.SetCancelRequested(false);
    SetRecognizingState(0);
    host.SetRecognitionRunning(false);
    return 0;
}
