/*
 * Tests the reference-counted pointer list and the image pack. Item counts its own deletion
 * through a caller's counter so a test can see when the last reference goes, and Ids reads a
 * list's order as ids. MakeItem acts as the pack's maker and fails for ids 900 and up. The pack
 * fixture resets both counters before each test and deletes the single instance afterwards, so
 * every pack test starts with an empty pack.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CePtrList.h"
#include "ImagePack.h"
#include "plat/debug.h"

namespace {

// An element with an id, counting its deletion.
class Item : public CeRefCount {
public:
    Item(DWORD id, int* deleted) : id_(id), deleted_(deleted) {}
    // The counter must outlive the item, because the destructor writes through the pointer.
    ~Item() override { ++*deleted_; }
    DWORD GetUserData() const override { return id_; }

private:
    DWORD id_;
    int* deleted_;
};

std::vector<DWORD> Ids(const CePtrList& list)
{
    std::vector<DWORD> ids;
    for (int i = 0; i < list.GetCount(); ++i)
        ids.push_back(list.GetAt(i)->GetUserData());
    return ids;
}

class SortedList : public CePtrList {
public:
    // Setting sorted_ makes the list keep ascending ids and refuse any operation that would break
    // that order.
    SortedList() { sorted_ = true; }
};

// The pack's maker: items counted as they are made; ids from 900 on cannot be had.
int g_made = 0;
int g_deleted = 0;
CeRefPtr<CeRefCount> MakeItem(UINT id)
{
    if (id >= 900)
        return {};
    ++g_made;
    return CeRefPtr<CeRefCount>(new Item(id, &g_deleted));
}

class ImagePack : public ::testing::Test {
protected:
    void SetUp() override { g_made = g_deleted = 0; }
    // Without this the next test's GetInstance would return the same pack, still holding this
    // test's elements.
    void TearDown() override { CeImagePack::DeleteInstance(); }
};

}  // namespace

TEST(CePtrList, ListOperationsKeepReferences)
{
    int deleted = 0;
    {
        CePtrList list;
        CeRefPtr<Item> a(new Item(1, &deleted)), b(new Item(2, &deleted)), c(new Item(3, &deleted));
        // Each insertion takes a reference: a's count becomes 2, one from the CeRefPtr and one
        // from the list.
        EXPECT_EQ(list.Add(a.get()), 1);
        EXPECT_EQ(list.Add(b.get()), 1);
        EXPECT_EQ(list.InsertAt(0, c.get()), 1);
        EXPECT_EQ(Ids(list), (std::vector<DWORD>{3, 1, 2}));
        EXPECT_EQ(a->GetRefCount(), 2);
        // The list holds three elements here, so index 4 lies past the count and the insertion is
        // refused with 0.
        EXPECT_EQ(list.InsertAt(4, a.get()), 0);  // past the count
        EXPECT_EQ(list.Add(nullptr), 0);
        // Starting from {3, 1, 2}, the element at index 2 (id 2) moves to the front, giving {2, 3,
        // 1}.
        EXPECT_EQ(list.Move(0, 2), 1);  // the element at 2 goes to 0
        EXPECT_EQ(Ids(list), (std::vector<DWORD>{2, 3, 1}));
        EXPECT_EQ(list.Move(1, 1), 0);
        EXPECT_EQ(list.Swap(0, 2), 1);
        EXPECT_EQ(Ids(list), (std::vector<DWORD>{1, 3, 2}));
        EXPECT_EQ(list.Swap(0, 3), 0);
        // a (id 1) sits at index 0 of {1, 3, 2}; moving it to index 2 gives {3, 2, 1}.
        EXPECT_EQ(list.MoveTo(2, a.get()), 1);
        EXPECT_EQ(Ids(list), (std::vector<DWORD>{3, 2, 1}));
        EXPECT_EQ(list.MoveTo(2, a.get()), 0);  // already there
        CeRefPtr<Item> d(new Item(4, &deleted));
        // Replacing c releases the list's reference, leaving c with only the local pointer's.
        EXPECT_EQ(list.SetAt(0, d.get()), 1);
        EXPECT_EQ(c->GetRefCount(), 1);
        EXPECT_EQ(list.RemoveAt(0), 1);
        EXPECT_EQ(list.RemoveAt(5), 0);
        EXPECT_EQ(list.GetAt(-1), nullptr);
        EXPECT_EQ(d->GetRefCount(), 1);
    }
    // All four items are gone once both the local pointers and the list have released them.
    EXPECT_EQ(deleted, 4);  // the list let go of everything
}

TEST(CePtrList, SortedListKeepsIdsAscendingAndTheFirstOfEachId)
{
    int deleted = 0;
    SortedList list;
    CeRefPtr<Item> three(new Item(3, &deleted)), two(new Item(2, &deleted)), one(new Item(1, &deleted));
    CeRefPtr<Item> otherTwo(new Item(2, &deleted));
    for (Item* e : {three.get(), two.get(), one.get()})
        EXPECT_EQ(list.Add(e), 1);
    // A second element with an already-held id is reported as added but is not inserted; the first
    // element of that id stays.
    EXPECT_EQ(list.Add(otherTwo.get()), 1);
    EXPECT_EQ(Ids(list), (std::vector<DWORD>{1, 2, 3}));
    EXPECT_EQ(list.GetAt(1), two.get());
    EXPECT_EQ(otherTwo->GetRefCount(), 1);  // not taken
    // Operations that would break the order are refused.
    EXPECT_EQ(list.InsertAt(0, otherTwo.get()), 0);
    EXPECT_EQ(list.Swap(0, 1), 0);
    EXPECT_EQ(list.Move(0, 1), 0);
    EXPECT_EQ(list.SetAt(0, otherTwo.get()), 0);
}

TEST_F(ImagePack, ImagesAreMadeOnceAndKeptInIdOrder)
{
    CeImagePack* pack = CeImagePack::GetInstance();
    CeRefCount* c = pack->GetImage(103, MakeItem);
    CeRefCount* b = pack->GetImage(102, MakeItem);
    CeRefCount* a = pack->GetImage(101, MakeItem);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(pack->GetImage(102, MakeItem), b);
    EXPECT_EQ(pack->AddImage(102, MakeItem), b);  // a held id gives the held element
    EXPECT_EQ(g_made, 3);
    EXPECT_EQ(Ids(*pack), (std::vector<DWORD>{101, 102, 103}));
    // GetImage returns a raw pointer, so the caller's copies add no references.
    EXPECT_EQ(b->GetRefCount(), 1);  // the pack's own reference only

    CeRefPtr<CeRefCount> kept(b);
    // 101 and 103 have count 1 and are released; 102 has count 2 because of kept and stays.
    pack->PurgeUnused();
    EXPECT_EQ(Ids(*pack), (std::vector<DWORD>{102}));
    EXPECT_EQ(g_deleted, 2);
    CeImagePack::DeleteInstance();
    EXPECT_EQ(kept->GetRefCount(), 1);  // the caller's reference outlives the pack
}

TEST_F(ImagePack, WhatCannotBeMadeIsLoggedAndAskedForAgain)
{
    plat::DebugCapture log;
    CeImagePack* pack = CeImagePack::GetInstance();
    EXPECT_EQ(pack->GetImage(999, MakeItem), nullptr);
    // A failed make caches nothing, so this second call runs the maker again and logs again.
    EXPECT_EQ(pack->GetImage(999, MakeItem), nullptr);
    EXPECT_EQ(pack->GetCount(), 0);
    std::wstring text = log.Text();
    const std::wstring line = L"Failed to LoadBitmap(resourceid=999)\r\n";
    size_t first = text.find(line);
    ASSERT_NE(first, std::wstring::npos);
    EXPECT_NE(text.find(line, first + 1), std::wstring::npos);  // each time
    EXPECT_NE(text.find(L"CeImagePack::AddImage"), std::wstring::npos);

    // The blank screen is made by the caller without a resource: no such line.
    log.Clear();
    // A lambda without captures converts to the Maker function pointer.
    EXPECT_EQ(pack->GetImage(0, [](UINT) { return CeRefPtr<CeRefCount>(); }), nullptr);
    EXPECT_EQ(log.Text(), L"");
}
