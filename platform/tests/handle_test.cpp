/*
 * Tests the handle table: objects derived from plat::KernelObject are inserted to get a HANDLE,
 * looked up by their type, and closed with CloseHandle, which runs OnClose once and leaves the
 * handle stale. Live counts and the live list report open handles and running threads.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "plat/error.h"
#include "plat/handle.h"
#include "plat/sync.h"
#include "plat/thread.h"

namespace {

// Counts OnClose calls in a counter the test owns, so the test can see how often closing reached
// the object.
struct Counted : plat::KernelObject {
    explicit Counted(std::atomic<int>& closes) : closes(closes) {}
    void OnClose() override { ++closes; }
    std::atomic<int>& closes;
};

// An object type with no behaviour, used where a typed lookup must fail and to tell entries apart
// in the list.
struct Other : plat::KernelObject {};

}  // namespace

TEST(HandleTable, CloseOnceThenStale)
{
    std::atomic<int> closes = 0;
    HANDLE a = plat::InsertHandle(std::make_shared<Counted>(closes));
    HANDLE b = plat::InsertHandle(std::make_shared<Counted>(closes));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    EXPECT_NE(a, b);

    EXPECT_TRUE(plat::LookupHandleAs<Counted>(a));
    EXPECT_FALSE(plat::LookupHandleAs<Other>(a));  // wrong kind of object

    // held keeps its own reference to the object, so it stays valid after the handle is closed.
    auto held = plat::LookupHandle(a);
    EXPECT_TRUE(CloseHandle(a));
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(held);  // a caller's reference outlives the handle
    EXPECT_FALSE(plat::LookupHandle(a));

    // The last error is cleared first, so the check sees only the error set by this second close.
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(a));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Null and INVALID_HANDLE_VALUE are refused without reaching any object, so OnClose does not
    // run again.
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_EQ(closes, 1);

    EXPECT_TRUE(CloseHandle(b));
    EXPECT_EQ(closes, 2);
}

// The live counts follow handles and threads both ways: a thread is counted
// out once it returned, whether or not its handle is still open.
TEST(HandleTable, LiveCountsFollowOpenHandlesAndRunningThreads)
{
    // The counts are taken as a baseline because other handles or threads may already be live.
    const std::size_t handles = plat::LiveHandleCount();
    const std::size_t threads = plat::LiveThreadCount();
    // The event and the thread each take a handle, so the count rises by two. The thread waits on
    // the event for up to 10 seconds, so it is still running when it is counted.
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(
        nullptr, 0, [](LPVOID event) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(event), 10000); }, go,
        0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(plat::LiveHandleCount(), handles + 2);
    EXPECT_EQ(plat::LiveThreadCount(), threads + 1);
    SetEvent(go);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(plat::LiveThreadCount(), threads) << "returned, its handle still open";
    CloseHandle(thread);
    CloseHandle(go);
    EXPECT_EQ(plat::LiveHandleCount(), handles);
}

// The list names what is open, oldest first, and the thread that opened it;
// a closed handle leaves it.
TEST(HandleTable, ListNamesEachOpenHandleKindAndOpener)
{
    std::atomic<int> closes = 0;
    // Other is inserted first and must appear first. Each entry names its type and the id of the
    // thread that opened it.
    HANDLE a = plat::InsertHandle(std::make_shared<Other>());
    HANDLE b = plat::InsertHandle(std::make_shared<Counted>(closes));
    const std::string list = plat::LiveHandleList();
    const std::string opener = " of thread " + std::to_string(GetCurrentThreadId());
    const auto other = list.find("(anonymous namespace)::Other" + opener);
    const auto counted = list.find("(anonymous namespace)::Counted" + opener);
    ASSERT_NE(other, std::string::npos) << list;
    ASSERT_NE(counted, std::string::npos) << list;
    EXPECT_LT(other, counted) << list;
    CloseHandle(a);
    EXPECT_EQ(plat::LiveHandleList().find("::Other"), std::string::npos);
    CloseHandle(b);
}
