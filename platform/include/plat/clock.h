// The platform clock: one time base for GetTickCount, Sleep, waits with
// time-outs, window timers and multimedia timers. Real (monotonic) in the
// program; virtual in tests, where time moves only when a test advances it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "plat/types.h"

DWORD GetTickCount();
void Sleep(DWORD milliseconds);
void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTime(LPSYSTEMTIME time);
// UTC calendar parts of a file time (100 ns since 1601); FALSE for values
// above 0x7FFFFFFFFFFFFFFF, as on the handset.
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);

namespace plat {

inline constexpr std::uint64_t kNoDeadline = UINT64_MAX;

// Milliseconds on the platform clock.
std::uint64_t NowMs();

bool ClockIsVirtual();
void UseVirtualClock(std::uint64_t startMs = 0);
void UseRealClock();
// Virtual clock only: moves time on and wakes every wait whose deadline passed.
// The caller must not hold a mutex that a waiter waits with.
void AdvanceClock(std::uint64_t milliseconds);
// Virtual clock only: the wall time (Unix ms) that GetLocalTime/GetSystemTime
// report now; it moves on with AdvanceClock. By default the real time at
// UseVirtualClock.
void SetVirtualWallClock(std::int64_t unixMs);
// Virtual clock only: the earliest deadline of the waits pending now, so that
// a test can move time exactly to a thread's next wake-up.
std::optional<std::uint64_t> NextVirtualDeadline();
// Virtual clock only: how many timed waits are pending (deadline not yet
// reached), so that a test can let each streaming thread finish its step
// and wait again before it moves time on.
std::size_t PendingVirtualWaits();

// Waits on cv (lock held) until pred() is true or the platform clock reaches
// deadlineMs. Returns pred(), as last evaluated with the lock held; a pred
// that changes state must answer true again once it has said true.
// Works on both clocks; callers notify cv as usual.
// Switch clocks only while nothing waits.
bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
               std::uint64_t deadlineMs, const std::function<bool()>& pred);
// The same, and back after `realLimit` of real time as well: for a wait that
// also looks at what gives no notice (another process, a program at work
// while the virtual clock stands).
bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
               std::uint64_t deadlineMs, const std::function<bool()>& pred, std::chrono::milliseconds realLimit);

// Virtual clock only: a thread of the platform moves the clock on to the
// earliest pending deadline whenever every other thread of the process
// sleeps, as if the machine were infinitely fast. A replay of the whole
// program so spends no real time waiting for its timers, and what the program
// does in between keeps its order. Start it while nothing waits; stop it
// before the process ends.
void StartIdleClock();
void StopIdleClock();
// Waits until every thread of the process but the caller sleeps, seen twice
// in a row with none of them run in between: a moment when no handler is
// half-way through its work. With the idle clock the moment comes before
// time moves on. False when none came within `realLimit`.
bool WaitForRest(std::chrono::milliseconds realLimit);

}  // namespace plat
