/*
 * Keeps the recognition result slots behind one critical section. Each slot holds a picture name,
 * card records, text, a text direction and success and state flags. The whole-store calls take the
 * lock around their walk. CloseUpKept packs a series' successful slots to the front, keeping their
 * order.
 */
#include "result_store.h"

#include <utility>

// Drops records and text and clears the name; success, direction and state stay as they are.
void ResultSlot::Release()
{
    items.reset();
    subItems.reset();
    text.reset();
    pictureName.clear();
}

void CloseUpKept(ResultSlots& slots, int count)
{
    // Failed slots are emptied first, so the pass below only moves successful slots down over
    // released ones.
    for (int i = 0; i < count; ++i)
        if (!slots[static_cast<std::size_t>(i)].success)
            slots[static_cast<std::size_t>(i)].Release();
    int next = 0;
    for (int i = 0; i < count; ++i) {
        ResultSlot& slot = slots[static_cast<std::size_t>(i)];
        if (!slot.success)
            continue;
        // With count 4 and success 1,0,1,1, slot 2 moves to 1 and slot 3 to 2; slot 3 is left with
        // success 0 and direction 1.
        if (i != next) {
            ResultSlot& to = slots[static_cast<std::size_t>(next)];
            to.items = std::move(slot.items);
            to.subItems = std::move(slot.subItems);
            to.text = std::exchange(slot.text, std::nullopt);
            to.pictureName = std::exchange(slot.pictureName, std::wstring());
            to.direction = std::exchange(slot.direction, 1);
            to.success = 1;
            slot.success = 0;
        }
        ++next;
    }
}

CResultStore::CResultStore() { InitializeCriticalSection(&m_cs); }

CResultStore::~CResultStore() { DeleteCriticalSection(&m_cs); }

void CResultStore::Lock() const { EnterCriticalSection(&m_cs); }

void CResultStore::Unlock() const { LeaveCriticalSection(&m_cs); }

std::wstring CResultStore::PicturePath(int slot) const
{
    const ResultSlot& s = m_slots[static_cast<std::size_t>(slot)];
    // A slot without a picture gives an empty string, not the bare folder.
    return s.HasPicture() ? m_folder + s.pictureName : std::wstring();
}

int CResultStore::PictureCount() const
{
    Lock();
    int count = 0;
    for (const ResultSlot& slot : m_slots)
        count += slot.HasPicture();
    Unlock();
    return count;
}

void CResultStore::Release(int slot)
{
    // An out-of-range slot is ignored without taking the lock.
    if (slot < 0 || slot >= kResultSlots)
        return;
    Lock();
    m_slots[static_cast<std::size_t>(slot)].Release();
    Unlock();
}

void CResultStore::ReleaseAll()
{
    Lock();
    for (ResultSlot& slot : m_slots)
        slot.Release();
    Unlock();
}
