#pragma once
// Ratios from alternated runs: the work measured and its anchor run in turn
// (A B A B ...), each pair giving one ratio A/B, so a drift of the shared
// machine's speed touches both sides of a pair alike. The figures are the
// median and the range of the pair ratios, and the median of each side.
//
// A side is a callable answering the processor nanoseconds of one run of
// its work (0 or less: it failed, and the comparison is dropped).

#include "bench/vm/core/ReferenceRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace qorex::bench {

struct PairedFigures {
    double ratioMedian = 0;
    double ratioMin = 0;
    double ratioMax = 0;
    double oursMedianNs = 0;
    double anchorMedianNs = 0;
    int pairs = 0;
};

inline double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template<class Ours, class Anchor> PairedFigures alternatePairs(int pairs, Ours&& ours, Anchor&& anchor)
{
    std::vector<double> ratios, a, b;
    for (int i = 0; i < pairs; ++i) {
        // The side that goes first alternates too.
        double x, y;
        if (i % 2 == 0) {
            x = ours();
            y = anchor();
        } else {
            y = anchor();
            x = ours();
        }
        if (x <= 0 || y <= 0)
            return {};
        a.push_back(x);
        b.push_back(y);
        ratios.push_back(x / y);
    }
    PairedFigures f;
    f.pairs = pairs;
    f.ratioMedian = medianOf(ratios);
    f.ratioMin = *std::min_element(ratios.begin(), ratios.end());
    f.ratioMax = *std::max_element(ratios.begin(), ratios.end());
    f.oursMedianNs = medianOf(a);
    f.anchorMedianNs = medianOf(b);
    return f;
}

// The figures as counters named after the anchor ("x_node": the median,
// "x_node_min"/"x_node_max": the range) and one printed line.
inline void reportPairs(benchmark::State& state, const std::string& what, const std::string& anchor, const PairedFigures& f)
{
    if (f.pairs == 0)
        return;
    state.counters["x_" + anchor] = f.ratioMedian;
    state.counters["x_" + anchor + "_min"] = f.ratioMin;
    state.counters["x_" + anchor + "_max"] = f.ratioMax;
    std::printf("%-28s vs %-14s %6.2fx median (range %.2f-%.2f, %d pairs; %.0f ns against %.0f ns)\n", what.c_str(),
                anchor.c_str(), f.ratioMedian, f.ratioMin, f.ratioMax, f.pairs, f.oursMedianNs, f.anchorMedianNs);
    std::fflush(stdout);
}

// One run of an outside program that prints its own nanoseconds; 0 when it
// is absent or failed.
inline double commandNanos(const char* program, const std::string& command)
{
    return isInstalled(program) ? referenceNanos(command) : 0;
}

// The processor nanoseconds of this process so far. The machines are
// shared: processor time stays near what the work costs while wall time
// follows the load; the references count theirs the same way (node's
// process.cpuUsage, Lua's os.clock).
inline double processCpuNanos()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// The processor nanoseconds one call of 'work' takes.
template<class Work> double timeNanos(Work&& work)
{
    double start = processCpuNanos();
    work();
    return processCpuNanos() - start;
}

} // namespace qorex::bench
