// What a recognition run leaves in the main frame's result store: the card
// records of one picture, and the two endings of a run on the GUI thread.
#include <string>
#include <utility>

#include "app_messages.h"
#include "common_control.h"
#include "debug_print.h"
#include "display.h"
#include "recognition_run.h"
#include "result_builder.h"
#include "result_records.h"
#include "screen_host.h"

namespace {

void DeletePicture(const CResultAccess& store, int slot)
{
    const std::wstring path = store.PicturePath(slot);
    if (!DeleteFileW(path.c_str()))
        DebugPrint(L"[LumOCR] DELETE FAIL [%ls]\n", path.c_str());
}

}  // namespace

int CRecognitionRun::SendToResult(int cp1251)
{
    const int slot = currentPicture.load();
    if (!cardFields_ || slot < 0 || slot >= kResultSlots)
        return 0;
    const int direction = CResultAccess()[slot].direction;
    CardResult card = BuildCardResult(cardFields_, direction, cp1251 != 0);
    if (!card.items || !card.subItems)
        return 0;
    CResultAccess store;
    ResultSlot& target = store[slot];
    target.items = std::move(card.items);
    target.subItems = std::move(card.subItems);
    return card.categories;
}

void CRecognitionRun::GoToResult()
{
    CScreenHost& host = ScreenHost();
    const int shots = host.ShotCount();
    const int n = shots > 0 ? (shots < kResultSlots ? shots : kResultSlots) : 1;
    host.SetResultCount(shots);

    if (GradeResults(n) || host.Options().singleMultiMode != 0) {
        host.SetSurfaceDrawBlocked(1);
        CCommonControl::GetInstance()->HoldWorkerOff(&CDisplay::DestroyInstance);
        goToPreview = 1;
        host.PostResultView();
        return;
    }
    CloseUpGoodResults(n);
    lastProgressPercent = 0;
    host.SetRecognitionRunning(false);
    unablePopup = 0;
    host.ShowPopup(POPUP_RECOG_FAIL);
}

bool CRecognitionRun::GradeResults(int count)
{
    CResultAccess store;
    bool allGood = true;
    for (int i = 0; i < kResultSlots; ++i) {
        ResultSlot& slot = store[i];
        slot.resultState = 2;
        if (i < count) {
            slot.resultState = slot.success ? 1 : 0;
            allGood = allGood && slot.success;
        }
    }
    return allGood;
}

// A series with failures: the failed pictures go, the good ones close up in
// their order, each with its records and text direction.
void CRecognitionRun::CloseUpGoodResults(int count)
{
    CResultAccess store;
    for (int i = count; i < kResultSlots; ++i)
        store[i].success = 0;
    for (int i = 0; i < count; ++i)
        if (!store[i].success && store[i].HasPicture())
            DeletePicture(store, i);
    CloseUpKept(store.Slots(), count);
}

void CRecognitionRun::CleanUp()
{
    CScreenHost& host = ScreenHost();
    const bool keepFiles = (keepPictures.exchange(0) | (host.PopupShown() ? 1 : 0)) != 0;
    {
        CResultAccess store(host);
        // Every slot: a gap in the store must not keep a picture behind.
        for (int i = 0; i < kResultSlots; ++i) {
            if (store[i].HasPicture() && !keepFiles)
                DeletePicture(store, i);
            store.Free(i);
        }
    }
    host.SetShotCount(0);
    lastProgressPercent = 0;
    if (unablePopup.exchange(0))
        host.ShowPopup(POPUP_RECOG_FAIL);
}
