/*
 * Exercises the platform clock in its three modes and the calendar and date-formatting functions
 * built on it. The virtual clock stands still unless AdvanceClock moves it, and timed waits, Sleep
 * and the wall clock all follow it. The idle clock also jumps by itself to the next deadline, but
 * only once every thread is waiting. Each fixture must restore the real clock in TearDown, because
 * the RealClock test asserts that no virtual clock is left in use. The last tests check FILETIME
 * conversion, date pictures with their buffer-size rule, and the WaitForRest helper.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "plat/clock.h"
#include "plat/error.h"
#include "plat/frame_support.h"
#include "plat/handle.h"
#include "plat/message.h"
#include "plat/sync.h"

namespace {

using RealClock = std::chrono::steady_clock;

// Every test here starts with virtual time at 1000 ms, so expected values are written as 1000 plus
// whatever the test advances.
class VirtualClock : public ::testing::Test {
protected:
    void SetUp() override { plat::UseVirtualClock(1000); }
    void TearDown() override { plat::UseRealClock(); }
};

// Gives another thread a moment to reach its wait; only used to show that it has NOT returned.
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

}  // namespace

TEST_F(VirtualClock, MovesOnlyWhenAdvanced)
{
    EXPECT_TRUE(plat::ClockIsVirtual());
    EXPECT_EQ(plat::NowMs(), 1000u);
    // A real pause of 20 ms must leave the virtual time where it was, and GetTickCount must read
    // the same clock as NowMs.
    Settle();
    EXPECT_EQ(GetTickCount(), 1000u);
    plat::AdvanceClock(2500);
    EXPECT_EQ(plat::NowMs(), 3500u);
}

TEST_F(VirtualClock, TickCountWrapsLikeADword)
{
    // 0xFFFFFF00 + 0x200 = 0x100000100: NowMs keeps all 64 bits, while GetTickCount keeps only the
    // low 32 bits, 0x100.
    plat::UseVirtualClock(0xFFFFFF00ull);
    plat::AdvanceClock(0x200);
    EXPECT_EQ(GetTickCount(), 0x100u);
    EXPECT_EQ(plat::NowMs(), 0x100000100ull);
}

TEST_F(VirtualClock, TimedWaitReturnsWhenTheClockPassesItsDeadlineWithoutRealSleeping)
{
    std::mutex mutex;
    std::condition_variable cv;
    // With the fixture's start this deadline is 4000, so the first advance below leaves the clock
    // exactly one millisecond short of it.
    const std::uint64_t deadline = plat::NowMs() + 3000;
    auto realStart = RealClock::now();
    auto waiter = std::async(std::launch::async, [&] {
        std::unique_lock lock(mutex);
        return plat::WaitUntil(lock, cv, deadline, [] { return false; });
    });
    plat::AdvanceClock(2999);
    Settle();
    // A zero-length wait_for only polls; timeout means the waiter is still blocked at 3999.
    EXPECT_EQ(waiter.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    plat::AdvanceClock(1);
    // The predicate always returns false, so WaitUntil can only return false here, meaning the
    // deadline passed.
    ASSERT_EQ(waiter.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(waiter.get());
    // Three seconds of virtual time must not cost three seconds of real time.
    EXPECT_LT(RealClock::now() - realStart, std::chrono::seconds(2));
}

TEST_F(VirtualClock, TimedWaitSeesTheConditionBeforeItsDeadline)
{
    std::mutex mutex;
    std::condition_variable cv;
    bool ready = false;
    auto waiter = std::async(std::launch::async, [&] {
        std::unique_lock lock(mutex);
        return plat::WaitUntil(lock, cv, plat::NowMs() + 5000, [&] { return ready; });
    });
    Settle();
    {
        std::lock_guard lock(mutex);
        // The flag is set under the waiter's mutex before notifying, so the waiter cannot miss it
        // between its predicate check and its wait.
        ready = true;
    }
    cv.notify_all();
    ASSERT_EQ(waiter.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(waiter.get());
    // A wait ended by its condition leaves the virtual clock untouched.
    EXPECT_EQ(plat::NowMs(), 1000u);
}

TEST_F(VirtualClock, DeadlineAlreadyPassedReturnsAtOnce)
{
    std::mutex mutex;
    std::condition_variable cv;
    std::unique_lock lock(mutex);
    // A deadline of 999 is already behind the clock's 1000, so the call returns false at once
    // instead of blocking this thread.
    EXPECT_FALSE(plat::WaitUntil(lock, cv, 999, [] { return false; }));
    // Even with the deadline long past, the predicate is still consulted, and a true predicate
    // gives true.
    EXPECT_TRUE(plat::WaitUntil(lock, cv, 0, [] { return true; }));
    // WaitUntil hands the lock back held, in both the true and the false case.
    EXPECT_TRUE(lock.owns_lock());
}

TEST_F(VirtualClock, SleepEndsWhenTimeIsAdvanced)
{
    auto realStart = RealClock::now();
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        Sleep(2000);
        woke = true;
    });
    // Whatever the order of Sleep and the first advance, the sleeper must end
    // once the clock has moved 2000 ms past the moment it started sleeping.
    for (int i = 0; i < 200 && !woke; ++i) {
        // At most 200 steps of 100 ms, i.e. 20000 virtual ms, ten times what the sleeper needs,
        // whenever its Sleep began.
        plat::AdvanceClock(100);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sleeper.join();
    EXPECT_TRUE(woke);
    // The loop's real cost is about one millisecond per step, well under two seconds.
    EXPECT_LT(RealClock::now() - realStart, std::chrono::seconds(2));
}

TEST_F(VirtualClock, ManyWaitersWakeInDeadlineOrder)
{
    std::mutex mutex;
    std::condition_variable cv;
    const std::uint64_t start = plat::NowMs();
    std::atomic<int> woken{0};
    std::vector<std::thread> threads;
    for (int i = 1; i <= 4; ++i) {
        threads.emplace_back([&, i] {
            std::unique_lock lock(mutex);
            // Thread i's deadline is start + 100*i, so the deadlines are 1100, 1200, 1300 and 1400
            // and no two fall on the same advance.
            plat::WaitUntil(lock, cv, start + 100u * i, [] { return false; });
            ++woken;
        });
    }
    for (int i = 1; i <= 4; ++i) {
        plat::AdvanceClock(100);
        // Polls for up to about 5 real seconds until exactly one more waiter has returned after
        // this advance.
        for (int spin = 0; spin < 5000 && woken < i; ++spin)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(woken, i);
    }
    for (auto& t : threads)
        t.join();
}

TEST_F(VirtualClock, WallClockFollowsTheVirtualClock)
{
    plat::SetVirtualWallClock(1765324799500);  // 2025-12-09 23:59:59.500 UTC
    SYSTEMTIME t{};
    GetSystemTime(&t);
    EXPECT_EQ(t.wYear, 2025);
    EXPECT_EQ(t.wMonth, 12);
    EXPECT_EQ(t.wDay, 9);
    EXPECT_EQ(t.wDayOfWeek, 2);  // Tuesday
    EXPECT_EQ(t.wHour, 23);
    EXPECT_EQ(t.wMinute, 59);
    EXPECT_EQ(t.wSecond, 59);
    EXPECT_EQ(t.wMilliseconds, 500);
    // 500 ms + 600 ms crosses the midnight second, so the day, hour and second roll over and 100
    // ms remain.
    plat::AdvanceClock(600);
    GetSystemTime(&t);
    EXPECT_EQ(t.wDay, 10);
    EXPECT_EQ(t.wHour, 0);
    EXPECT_EQ(t.wSecond, 0);
    EXPECT_EQ(t.wMilliseconds, 100);
}

namespace {

// Besides the virtual clock this fixture starts the idle clock, and it stops the idle clock before
// switching back to real time.
class IdleClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::UseVirtualClock(1000);
        plat::StartIdleClock();
    }
    void TearDown() override
    {
        plat::StopIdleClock();
        plat::UseRealClock();
    }
};

}  // namespace

// Three threads asleep, this one waiting for them: each wakes exactly at its
// own deadline, two minutes included.
TEST_F(IdleClock, MovesToEachDeadlineWhenEveryThreadSleeps)
{
    // Deadlines given out of order: a two-minute sleep ends without real waiting, and the shorter
    // ones still end exactly at 1300 and 3500.
    const DWORD waits[] = {120000, 300, 2500};
    std::uint64_t woke[3] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&, i] {
            Sleep(waits[i]);
            woke[i] = plat::NowMs();
        });
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(woke[i], 1000u + waits[i]) << i;
}

TEST_F(IdleClock, StandsWhileAThreadWorks)
{
    std::atomic<bool> slept{false};
    std::thread sleeper([&] {
        Sleep(50);
        slept = true;
    });
    // This thread busy for a while: the clock may not move meanwhile.
    for (const auto until = RealClock::now() + std::chrono::milliseconds(100); RealClock::now() < until;) {
    }
    // The spin above kept this thread running, so the clock has not jumped to the sleeper's
    // deadline at 1050.
    EXPECT_EQ(plat::NowMs(), 1000u);
    EXPECT_FALSE(slept);
    sleeper.join();
    // Joining puts this thread to sleep too, so the clock moves exactly to 1000 + 50.
    EXPECT_EQ(plat::NowMs(), 1050u);
}

// An event set just before the wait's time-out: the waiter, woken but not yet
// run, is not overtaken by the clock moving on to its time-out.
TEST_F(IdleClock, AWakeUpOnItsWayIsNotOvertakenByATimeOut)
{
    // Repeated many times because the race between the setter's wake-up and the waiter's time-out
    // only shows on some interleavings.
    for (int round = 0; round < 200; ++round) {
        HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        const std::uint64_t start = plat::NowMs();
        std::thread setter([&] {
            Sleep(10);
            SetEvent(event);
        });
        // The setter's sleep ends at start + 10, one millisecond before this wait's time-out at
        // start + 11, so the event must win.
        EXPECT_EQ(WaitForSingleObject(event, 11), WAIT_OBJECT_0) << "round " << round;
        EXPECT_EQ(plat::NowMs(), start + 10) << "round " << round;
        setter.join();
        CloseHandle(event);
    }
}

// The message wait looks at its objects again every few real milliseconds;
// its time-out still counts on the clock.
TEST_F(IdleClock, AMessageWaitEndsAtItsTimeOut)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The event is manual-reset and never set, so only the 4000 ms time-out can end the wait;
    // WAIT_TIMEOUT is cast to match the DWORD result.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, &event, 4000, QS_SENDMESSAGE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // 1000 at the start + the 4000 ms time-out.
    EXPECT_EQ(plat::NowMs(), 5000u);
    CloseHandle(event);
}

TEST(RealClock, TimedWaitTakesRealTime)
{
    // Guards against a fixture that failed to restore the real clock.
    ASSERT_FALSE(plat::ClockIsVirtual());
    std::mutex mutex;
    std::condition_variable cv;
    std::unique_lock lock(mutex);
    auto realStart = RealClock::now();
    const std::uint64_t start = plat::NowMs();
    EXPECT_FALSE(plat::WaitUntil(lock, cv, start + 30, [] { return false; }));
    EXPECT_GE(plat::NowMs(), start + 30);
    // One millisecond of slack under the 30 ms asked for, allowing for the millisecond rounding of
    // NowMs.
    EXPECT_GE(RealClock::now() - realStart, std::chrono::milliseconds(29));
    SYSTEMTIME local{};
    GetLocalTime(&local);
    EXPECT_GE(local.wYear, 2024);
}

namespace {

// Reference values from the proleptic Gregorian calendar (Python's datetime
// gives the same): 100 ns units since 1601-01-01.
TEST(FileTimes, TurnIntoCalendarPartsOrAreRefused)
{
    struct Case {
        unsigned long long value;
        BOOL ok;
        WORD year, month, day, weekday, hour, minute, second, ms;
    } cases[] = {
        {0, TRUE, 1601, 1, 1, 1, 0, 0, 0, 0},
        {116444736000000000ull, TRUE, 1970, 1, 1, 4, 0, 0, 0, 0},
        // 2026-12-11 10:05:07.250 UTC, a Friday.
        {116444736000000000ull + 1796983507ull * 10000000ull + 2500000ull, TRUE, 2026, 12, 11, 5, 10, 5, 7, 250},
        {0x7FFFFFFFFFFFFFFFull, TRUE, 30828, 9, 14, 4, 2, 48, 5, 477},
        {0x8000000000000000ull, FALSE, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // FILETIME holds the low 32 bits first, then the high 32 bits.
        const FILETIME ft{static_cast<DWORD>(c.value), static_cast<DWORD>(c.value >> 32)};
        SYSTEMTIME st{};
        // Values with the top bit set are refused, so the parts of the refused case are never
        // compared.
        ASSERT_EQ(FileTimeToSystemTime(&ft, &st), c.ok) << c.value;
        if (!c.ok)
            continue;
        EXPECT_EQ(st.wYear, c.year) << c.value;
        EXPECT_EQ(st.wMonth, c.month) << c.value;
        EXPECT_EQ(st.wDay, c.day) << c.value;
        EXPECT_EQ(st.wDayOfWeek, c.weekday) << c.value;
        EXPECT_EQ(st.wHour, c.hour) << c.value;
        EXPECT_EQ(st.wMinute, c.minute) << c.value;
        EXPECT_EQ(st.wSecond, c.second) << c.value;
        EXPECT_EQ(st.wMilliseconds, c.ms) << c.value;
    }
    SYSTEMTIME st{};
    // A null FILETIME pointer is refused, not dereferenced.
    EXPECT_FALSE(FileTimeToSystemTime(nullptr, &st));
}

TEST(DateFormat, PicturesWithEnglishNamesAndTheBufferRule)
{
    // SYSTEMTIME's order is year, month, day of week, day, so 5 and 4 here are weekdays and 11 and
    // 1 are the days.
    const SYSTEMTIME friday{2026, 12, 5, 11, 10, 5, 7, 0};
    const SYSTEMTIME march{2007, 3, 4, 1, 0, 0, 0, 0};
    struct Case {
        const SYSTEMTIME* date;
        const wchar_t* picture;
        const wchar_t* text;
    } cases[] = {
        {&friday, L"dd MMM',' yyyy", L"11 Dec, 2026"},
        {&march, L"dd MMM',' yyyy", L"01 Mar, 2007"},
        {&march, L"d/M/yy", L"1/3/07"},
        {&march, L"dddd, MMMM dd", L"Thursday, March 01"},
        {&friday, L"ddd MM", L"Fri 12"},
    };
    for (const Case& c : cases) {
        WCHAR out[40] = {};
        const int n = GetDateFormatW(LOCALE_USER_DEFAULT, 0, c.date, c.picture, out, 40);
        EXPECT_STREQ(out, c.text) << c.picture;
        // On success the count includes the terminating null: "11 Dec, 2026" is 12 characters, so
        // 13.
        EXPECT_EQ(n, static_cast<int>(wcslen(c.text)) + 1) << c.picture;
        // A null buffer of size 0 asks only for the size, which must match what a real call wrote.
        EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, c.date, c.picture, nullptr, 0), n) << c.picture;
    }
    WCHAR small[12];
    // 13 characters needed, 12 available: the call fails rather than truncating.
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &friday, L"dd MMM',' yyyy", small, 12), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    const SYSTEMTIME bad{2026, 13, 0, 1, 0, 0, 0, 0};
    // Month 13 is refused as invalid input.
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &bad, L"dd", small, 12), 0);
}

}  // namespace

// A rest is a moment when every other thread sleeps: not while one works, and
// as soon as it sleeps.
TEST(ProcessRest, ComesOnlyOnceEveryOtherThreadSleeps)
{
    // work keeps the worker spinning; done keeps it alive but sleeping, so a rest can be seen
    // before it exits.
    std::atomic<bool> work{true}, done{false};
    std::thread worker([&] {
        while (work) {
        }
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    // The worker spins throughout these 100 ms, so no rest may be reported.
    EXPECT_FALSE(plat::WaitForRest(std::chrono::milliseconds(100)));
    work = false;
    // Once the spin ends the worker sleeps in 5 ms steps, which must be seen as a rest well within
    // the limit.
    EXPECT_TRUE(plat::WaitForRest(std::chrono::milliseconds(20000)));
    done = true;
    worker.join();
}
