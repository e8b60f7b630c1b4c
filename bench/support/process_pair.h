// Our program against a peer program, process against process: each run a
// child of its own, by default with one OpenMP thread (OMP_THREAD_LIMIT=1) so
// that its CPU time is the work done whatever the machine's load, or with
// OpenMP's own count as a user runs it; its output thrown away. The two run in turn as alternate.h runs them: medians over the
// pairs after a first, untimed one (cold from the disk), with quartiles.
#pragma once

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "alternate.h"

extern char** environ;

namespace benchpair {

struct Run {
    double wall = 0, cpu = 0;
    double peakMb = 0;  // peak resident memory
    bool ok = false;
};

enum class Threads { One, OpenMpDefault };

// Runs argv as a child: its wall time, its CPU time (user and system, all
// threads), its peak resident memory and whether it ended with status 0. OpenMpDefault drops any
// thread limit of ours, as a user's shell has none.
inline Run Spawn(const std::vector<std::string>& argv, Threads threads = Threads::One) {
    std::vector<std::string> environment;
    if (threads == Threads::One) environment.emplace_back("OMP_THREAD_LIMIT=1");
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("OMP_THREAD_LIMIT=", 0) != 0 && entry.rfind("OMP_NUM_THREADS=", 0) != 0) {
            environment.push_back(entry);
        }
    }
    std::vector<char*> args, env;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data()) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
    }
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// Ours and the peer as calls that return a Run, in turn (AlternateTimings,
// with its counters); a failed run skips the benchmark with the message of
// the side that failed.
template <class Ours, class Peer>
void AlternateRuns(benchmark::State& state, Ours&& ours, Peer&& peer, const char* oursFailed, const char* peerFailed) {
    const char* failed = nullptr;
    auto timed = [&](const Run& run, const char* message) {
        if (!run.ok && failed == nullptr) failed = message;
        return Timing{run.wall, run.cpu, run.peakMb};
    };
    AlternateTimings(state, [&] { return timed(ours(), oursFailed); }, [&] { return timed(peer(), peerFailed); });
    if (failed != nullptr) state.SkipWithError(failed);
}

}  // namespace benchpair
