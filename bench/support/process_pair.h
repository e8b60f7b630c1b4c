// Our program against a peer program, process against process: each run a
// child of its own with one OpenMP thread (OMP_THREAD_LIMIT=1), so that its
// CPU time is the work done whatever the machine's load, its output thrown
// away. The two run in turn, who goes first alternating (a cache warmed by
// the other favours neither); the first pair, cold from the disk, is
// reported apart and the figures are medians over the other pairs, with the
// smallest and largest ratio as the spread.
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
    bool ok = false;
};

// Runs argv as a child with one OpenMP thread: its wall time, its CPU time
// (user and system) and whether it ended with status 0.
inline Run Spawn(const std::vector<std::string>& argv) {
    std::vector<std::string> environment = {"OMP_THREAD_LIMIT=1"};
    for (char** e = environ; *e; ++e) {
        if (std::string(*e).rfind("OMP_THREAD_LIMIT=", 0) != 0) environment.emplace_back(*e);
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
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
    }
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// Runs ours and the peer in turn, once per iteration. Counters: cold_ours_ms
// and cold_tesseract_ms (the first pair), ours_ms and tesseract_ms (median
// wall), ours_cpu_ms and tesseract_cpu_ms (median CPU), ratio with
// ratio_min and ratio_max, cpu_ratio with cpu_ratio_min and cpu_ratio_max.
template <class Ours, class Peer>
void Alternate(benchmark::State& state, Ours&& ours, Peer&& peer, const char* oursFailed, const char* peerFailed) {
    std::vector<double> oursWall, peerWall, oursCpu, peerCpu, ratio, cpuRatio;
    Run coldOurs, coldPeer;
    bool cold = true;
    for (auto _ : state) {
        const bool oursFirst = oursWall.size() % 2 == 0;
        const Run a = oursFirst ? ours() : peer();
        const Run b = oursFirst ? peer() : ours();
        const Run& o = oursFirst ? a : b;
        const Run& p = oursFirst ? b : a;
        if (!o.ok || !p.ok) {
            state.SkipWithError(o.ok ? peerFailed : oursFailed);
            return;
        }
        if (cold) {
            coldOurs = o, coldPeer = p, cold = false;
            continue;
        }
        oursWall.push_back(o.wall), peerWall.push_back(p.wall), oursCpu.push_back(o.cpu), peerCpu.push_back(p.cpu);
        ratio.push_back(o.wall / p.wall);
        cpuRatio.push_back(o.cpu / p.cpu);
    }
    if (ratio.empty()) return;
    state.counters["cold_ours_ms"] = 1000 * coldOurs.wall;
    state.counters["cold_tesseract_ms"] = 1000 * coldPeer.wall;
    state.counters["ours_ms"] = 1000 * Median(oursWall);
    state.counters["tesseract_ms"] = 1000 * Median(peerWall);
    state.counters["ours_cpu_ms"] = 1000 * Median(oursCpu);
    state.counters["tesseract_cpu_ms"] = 1000 * Median(peerCpu);
    state.counters["ratio"] = Median(ratio);
    state.counters["ratio_min"] = *std::min_element(ratio.begin(), ratio.end());
    state.counters["ratio_max"] = *std::max_element(ratio.begin(), ratio.end());
    state.counters["cpu_ratio"] = Median(cpuRatio);
    state.counters["cpu_ratio_min"] = *std::min_element(cpuRatio.begin(), cpuRatio.end());
    state.counters["cpu_ratio_max"] = *std::max_element(cpuRatio.begin(), cpuRatio.end());
}

}  // namespace benchpair
