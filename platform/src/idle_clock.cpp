// The idle clock: moves the virtual clock on whenever the whole process sleeps.
//
// Whether a thread sleeps is the kernel's to say: /proc shows each thread's
// state and how often it has been given the processor. A thread woken by
// another (an event set, a message posted) is runnable at once, before it has
// run; so two looks in a row that find every thread asleep, each the same
// number of runs as before, mean there was a moment when none could go on.
// Only a deadline then wakes one, and the earliest is due next.
#include "plat/clock.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct ThreadLook {
    long tid;
    unsigned long long runs;  // times the thread was given the processor
    bool operator==(const ThreadLook&) const = default;
};

struct Pilot {
    std::atomic<bool> stop{false};
    std::thread thread;
    // Threads waiting for the next moment the whole process sleeps.
    std::mutex mutex;
    std::condition_variable quiet;
    int idleWaiters = 0;
    std::uint64_t quietSeen = 0;
};

Pilot*& Current()
{
    static Pilot* pilot = nullptr;
    return pilot;
}

// The file's first bytes, NUL-ended; false when it is gone.
bool ReadSmall(const char* path, char* buffer, std::size_t size)
{
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ssize_t n = ::read(fd, buffer, size - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    buffer[n] = 0;
    return true;
}

// Every thread of the process but `self`, if all of them sleep.
bool AllAsleep(long self, std::vector<ThreadLook>& out)
{
    out.clear();
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir)
        return false;
    bool asleep = true;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const long tid = std::strtol(entry->d_name, nullptr, 10);
        if (tid == self)
            continue;
        char path[64], text[512];
        std::snprintf(path, sizeof path, "/proc/self/task/%ld/stat", tid);
        if (!ReadSmall(path, text, sizeof text)) {
            asleep = false;  // a thread ending: look again
            break;
        }
        // The state follows the name in parentheses, which may hold anything.
        const char* close = std::strrchr(text, ')');
        const char state = close && close[1] && close[2] ? close[2] : '?';
        if (state == 'Z' || state == 'X')
            continue;
        if (state != 'S') {
            asleep = false;  // running, runnable, in a disk wait or stopped
            break;
        }
        std::snprintf(path, sizeof path, "/proc/self/task/%ld/schedstat", tid);
        unsigned long long runNs = 0, waitNs = 0, runs = 0;
        if (!ReadSmall(path, text, sizeof text) || std::sscanf(text, "%llu %llu %llu", &runNs, &waitNs, &runs) != 3) {
            asleep = false;
            break;
        }
        out.push_back({tid, runs});
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(), [](const ThreadLook& a, const ThreadLook& b) { return a.tid < b.tid; });
    return asleep;
}

// Two looks in a row that find every thread but `self` asleep, none of them
// run in between.
bool AtRest(long self, std::vector<ThreadLook>& first, std::vector<ThreadLook>& second)
{
    return AllAsleep(self, first) && AllAsleep(self, second) && first == second;
}

void Fly(Pilot* pilot)
{
    const long self = ::gettid();
    std::vector<ThreadLook> first, second;
    // While the program works, looks come further apart.
    constexpr auto kFirstPause = std::chrono::microseconds(50), kLongestPause = std::chrono::microseconds(2000);
    auto pause = kFirstPause;
    while (!pilot->stop) {
        bool waited;
        {
            std::lock_guard lock(pilot->mutex);
            waited = pilot->idleWaiters > 0;
        }
        if ((waited || plat::NextVirtualDeadline()) && AtRest(self, first, second)) {
            if (waited) {
                // Those waiting go on first; time moves at the next quiet moment.
                {
                    std::lock_guard lock(pilot->mutex);
                    ++pilot->quietSeen;
                }
                pilot->quiet.notify_all();
                pause = kFirstPause;
                continue;
            }
            const auto next = plat::NextVirtualDeadline();
            const std::uint64_t now = plat::NowMs();
            if (next && *next > now) {
                plat::AdvanceClock(*next - now);
                pause = kFirstPause;
                continue;
            }
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, kLongestPause);
    }
}

}  // namespace

namespace plat {

void StartIdleClock()
{
    if (Current())
        return;
    auto* pilot = new Pilot;
    pilot->thread = std::thread(Fly, pilot);
    Current() = pilot;
}

void StopIdleClock()
{
    Pilot* pilot = Current();
    if (!pilot)
        return;
    pilot->stop = true;
    pilot->thread.join();
    Current() = nullptr;
    delete pilot;
}

bool WaitForRest(std::chrono::milliseconds realLimit)
{
    if (Pilot* pilot = Current()) {
        // The idle clock looks already: its quiet moment serves, and time
        // moves only after those waiting for it went on.
        std::unique_lock lock(pilot->mutex);
        ++pilot->idleWaiters;
        const std::uint64_t seen = pilot->quietSeen;
        const bool quiet = pilot->quiet.wait_for(lock, realLimit, [&] { return pilot->quietSeen != seen; });
        --pilot->idleWaiters;
        return quiet;
    }
    const long self = ::gettid();
    const auto end = std::chrono::steady_clock::now() + realLimit;
    std::vector<ThreadLook> first, second;
    auto pause = std::chrono::microseconds(50);
    while (!AtRest(self, first, second)) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(2000));
    }
    return true;
}

}  // namespace plat
