// Our road against a peer's on the same work, run in turn (ours, peer, ours,
// peer ...) so that a change in the machine's speed falls on both. Each pair
// gives a ratio; the figures are medians over the pairs, with the smallest
// and largest ratio as the spread. Both roads run on the calling thread, so
// thread CPU time is reported beside wall time: on a shared machine the CPU
// time says what the road costs, the wall time what a user waits.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace benchpair {

inline double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The value a fraction q of the way through the sorted values (0.5: the median).
inline double Quantile(std::vector<double> v, double q)
{
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    const double at = q * static_cast<double>(v.size() - 1);
    const size_t i = static_cast<size_t>(at);
    const double f = at - static_cast<double>(i);
    return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}

inline double Median(const std::vector<double>& v) { return Quantile(v, 0.5); }

struct Pairs {
    std::vector<double> oursWall, peerWall, oursCpu, peerCpu, ratio, cpuRatio;
    std::vector<double> oursPeak, peerPeak;  // MB, where the roads are processes
};

// The counters of a run of pairs: ours_ms and peer_ms (median wall),
// ours_cpu_ms and peer_cpu_ms (median CPU), ratio (median of the pairs' wall
// ratios) with its quartiles ratio_q1 and ratio_q3, and cpu_ratio (median of
// the CPU ratios); for processes ours_peak_mb and peer_peak_mb (median
// peak resident memory).
inline void Report(benchmark::State& state, const Pairs& p)
{
    if (p.ratio.empty()) {
        return;
    }
    state.counters["ours_ms"] = 1000 * Median(p.oursWall);
    state.counters["peer_ms"] = 1000 * Median(p.peerWall);
    state.counters["ours_cpu_ms"] = 1000 * Median(p.oursCpu);
    state.counters["peer_cpu_ms"] = 1000 * Median(p.peerCpu);
    state.counters["ratio"] = Median(p.ratio);
    state.counters["ratio_q1"] = Quantile(p.ratio, 0.25);
    state.counters["ratio_q3"] = Quantile(p.ratio, 0.75);
    state.counters["cpu_ratio"] = Median(p.cpuRatio);
    if (!p.oursPeak.empty() && !p.peerPeak.empty()) {
        state.counters["ours_peak_mb"] = Median(p.oursPeak);
        state.counters["peer_peak_mb"] = Median(p.peerPeak);
    }
}

struct Timing {
    double wall;  // seconds
    double cpu;
    double peakMb = 0;  // a process's peak resident memory; 0 when not known
};

// Times one call of body: wall and thread CPU seconds.
template <class Body>
Timing TimeOne(Body& body)
{
    const double c0 = ThreadCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    body();
    const auto t1 = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(t1 - t0).count(), ThreadCpuSeconds() - c0};
}

// One pair per benchmark iteration, after one warm-up call of each; ours and
// peer time themselves (return a Timing). The counters of Report.
template <class Ours, class Peer>
void AlternateTimings(benchmark::State& state, Ours&& ours, Peer&& peer)
{
    ours();
    peer();
    Pairs p;
    auto add = [&](Timing t, std::vector<double>& wall, std::vector<double>& cpu, std::vector<double>& peak) {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
        if (t.peakMb > 0) peak.push_back(t.peakMb);
    };
    for (auto _ : state) {
        // Who goes first alternates too: a cache warmed by the other road
        // favours neither.
        if (p.ratio.size() % 2 == 0) {
            add(ours(), p.oursWall, p.oursCpu, p.oursPeak);
            add(peer(), p.peerWall, p.peerCpu, p.peerPeak);
        } else {
            add(peer(), p.peerWall, p.peerCpu, p.peerPeak);
            add(ours(), p.oursWall, p.oursCpu, p.oursPeak);
        }
        p.ratio.push_back(p.oursWall.back() / p.peerWall.back());
        p.cpuRatio.push_back(p.peerCpu.back() > 0 ? p.oursCpu.back() / p.peerCpu.back() : 0);
    }
    Report(state, p);
}

// Our road against the peer's on the calling thread, CPU time being the thread's.
template <class Ours, class Peer>
void Alternate(benchmark::State& state, Ours&& ours, Peer&& peer)
{
    AlternateTimings(state, [&] { return TimeOne(ours); }, [&] { return TimeOne(peer); });
}

// The console table, then one line per paired run: the median ratio with its
// spread, the CPU ratio, and the median wall and CPU times of both, so a
// run's figures can be read in one place.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            auto at = [&](const char* name) {
                auto it = r.counters.find(name);
                return it == r.counters.end() ? -1.0 : static_cast<double>(it->second);
            };
            if (at("ratio") >= 0) {
                lines_.push_back({r.benchmark_name(), at("ratio"), at("ratio_q1"), at("ratio_q3"), at("cpu_ratio"),
                                  at("ours_ms"), at("peer_ms"), at("ours_cpu_ms"), at("peer_cpu_ms"),
                                  at("ours_bytes"), at("peer_bytes"), at("ours_peak_mb"), at("peer_peak_mb")});
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nours / peer, medians of alternating runs with quartiles (lower is better):\n");
        int width = 56;
        for (const Line& l : lines_) {
            width = std::max(width, static_cast<int>(l.name.size()));
        }
        std::printf("  %-*s %7s %15s %9s %10s %10s %12s %12s\n", width, "run", "ratio", "quartiles", "cpu", "ours ms",
                    "peer ms", "ours cpu ms", "peer cpu ms");
        for (const Line& l : lines_) {
            std::printf("  %-*s %7.2f  [%5.2f, %5.2f] %9.2f %10.3f %10.3f %12.3f %12.3f", width, l.name.c_str(),
                        l.ratio, l.low, l.high, l.cpu, l.ours, l.peer, l.oursCpu, l.peerCpu);
            // Where the two write streams, their sizes stand beside the times.
            if (l.oursBytes >= 0 && l.peerBytes > 0) {
                std::printf("   bytes %.0f / %.0f (%.3f)", l.oursBytes, l.peerBytes, l.oursBytes / l.peerBytes);
            }
            // Where the two are processes, their peak memory.
            if (l.oursPeak > 0 && l.peerPeak > 0) {
                std::printf("   peak MB %.1f / %.1f", l.oursPeak, l.peerPeak);
            }
            std::printf("\n");
        }
    }

private:
    struct Line {
        std::string name;
        double ratio, low, high, cpu, ours, peer, oursCpu, peerCpu, oursBytes, peerBytes, oursPeak, peerPeak;
    };
    std::vector<Line> lines_;
};

// BENCHMARK_MAIN with the ratio lines after the table.
inline int RunWithRatios(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchpair
