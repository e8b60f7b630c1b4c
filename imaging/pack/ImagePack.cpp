/*
 * Keeps one process-wide image pack and serves its bitmaps by id from a list kept in ascending id
 * order. GetImage and AddImage search that order and call the caller's maker only when the id is
 * absent, logging a failed make unless the id is 0. PurgeUnused drops the elements whose only
 * reference is the pack's own.
 */
#include "ImagePack.h"

#include <cwchar>
#include <mutex>

#include "ImagingInternal.h"

namespace {

std::mutex g_lock;
CeImagePack* g_pack = nullptr;

}  // namespace

CeImagePack* CeImagePack::GetInstance()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_pack)
        g_pack = new CeImagePack();
    return g_pack;
}

void CeImagePack::DeleteInstance()
{
    std::lock_guard<std::mutex> guard(g_lock);
    delete g_pack;
    g_pack = nullptr;
}

CeRefCount* CeImagePack::GetImage(UINT id, Maker make)
{
    // LowerBound gives the first position whose id is not below the requested one, so the id is
    // held only if the element there carries it.
    int at = LowerBound(id);
    if (at < GetCount() && items_[static_cast<size_t>(at)]->GetUserData() == id)
        return items_[static_cast<size_t>(at)];
    return AddImage(id, make);
}

CeRefCount* CeImagePack::AddImage(UINT id, Maker make)
{
    // The lookup is repeated so that a direct AddImage with a held id returns the held element
    // instead of inserting a second one.
    int at = LowerBound(id);
    if (at < GetCount() && items_[static_cast<size_t>(at)]->GetUserData() == id)
        return items_[static_cast<size_t>(at)];
    CeRefPtr<CeRefCount> element = make(id);
    if (!element) {
        // The blank screen (id 0) is no resource: it fails without a word
        // before the screen's size is known.
        if (id != 0) {
            WCHAR text[64];
            std::swprintf(text, 64, L"Failed to LoadBitmap(resourceid=%d)\r\n", static_cast<int>(id));
            LogFailure(__LINE__, L"CeImagePack::AddImage", text, L"CeImagePack");
        }
        return nullptr;
    }
    // The list takes its own reference, so when the local pointer goes out of scope the pack holds
    // the only one (count 1).
    Add(element.get());
    return element.get();
}

void CeImagePack::PurgeUnused()
{
    for (int i = 0; i < GetCount();) {
        CeRefCount* e = items_[static_cast<size_t>(i)];
        // A count of 1 means only the pack references the element; after the erase the next
        // element moves into i, so i is not advanced.
        if (e->GetRefCount() == 1) {
            items_.erase(items_.begin() + i);
            OnRemove(e, i);
            e->Release();
        } else {
            ++i;
        }
    }
}
