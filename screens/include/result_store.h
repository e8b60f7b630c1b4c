// The result store: what one recognition request read from each of its
// pictures, up to kResultSlots of them. Each slot owns its card records, its
// page text and its picture's name. The recognition thread fills the store
// while the GUI thread reads it: both go through its lock (CResultLock),
// which a thread that holds it may take again.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "plat/windows.h"
#include "result_records.h"

inline constexpr int kResultSlots = 20;

// A card's records: kResultCategoryCount items, and as many sets of
// alternatives.
using ResultItems = std::unique_ptr<ResultItem[]>;
using ResultSubItems = std::unique_ptr<ResultSubItem[]>;

struct ResultSlot {
    ResultItems items;                 // a card's records, or none
    ResultSubItems subItems;
    std::optional<std::wstring> text;  // a page's text, or none
    std::wstring pictureName;          // relative to the store's folder; empty: no picture
    int success = 0;
    int direction = 1;                 // the text-direction check's answer
    int resultState = 2;               // 0 failed, 1 recognised, 2 not taken

    bool HasPicture() const { return !pictureName.empty(); }
    // The records, the text and the picture's name go; the words stay.
    void Release();
};

using ResultSlots = std::array<ResultSlot, kResultSlots>;

// Of the first `count` slots, the failed ones (success 0) are emptied and
// the kept ones close up in their order, each with its records, text, name
// and direction; a slot a kept one left has success 0 and direction 1.
void CloseUpKept(ResultSlots& slots, int count);

class CResultStore {
public:
    CResultStore();
    ~CResultStore();
    CResultStore(const CResultStore&) = delete;
    CResultStore& operator=(const CResultStore&) = delete;

    void Lock() const;
    void Unlock() const;

    // Under the lock, or where no other thread can reach the store.
    ResultSlots& Slots() { return m_slots; }
    const ResultSlots& Slots() const { return m_slots; }
    // The pictures' folder, ending in a backslash.
    std::wstring& Folder() { return m_folder; }
    const std::wstring& Folder() const { return m_folder; }
    // The slot's picture in the folder; empty for a slot without one.
    std::wstring PicturePath(int slot) const;

    // These take the lock themselves.
    int PictureCount() const;
    // Empties one slot (out of range: nothing).
    void Release(int slot);
    // Empties every slot.
    void ReleaseAll();

private:
    mutable CRITICAL_SECTION m_cs;
    ResultSlots m_slots;
    std::wstring m_folder;
};

// The store under its lock while this lives.
class CResultLock {
public:
    explicit CResultLock(CResultStore& store) : m_store(store) { m_store.Lock(); }
    ~CResultLock() { m_store.Unlock(); }
    CResultLock(const CResultLock&) = delete;
    CResultLock& operator=(const CResultLock&) = delete;

    CResultStore& Store() const { return m_store; }
    ResultSlot& operator[](int slot) const { return m_store.Slots()[static_cast<std::size_t>(slot)]; }
    ResultSlots& Slots() const { return m_store.Slots(); }

private:
    CResultStore& m_store;
};
