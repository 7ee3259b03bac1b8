// The peer-to-peer library's ordered containers beside the standard ones:
// skip-list insert, find and remove per second for 10^4 and 10^6 keys
// against std::map, and range-set adds of 10^6 scattered numbers against
// std::set (which holds each number, not ranges). Processor time, one run
// a side.

#include "bench/vm/core/PairedRatio.h"
#include "gc/heap/GCHeap.h"
#include "net/realtime/rtmfp/base/RtmfpRangeSet.h"
#include "net/realtime/rtmfp/base/RtmfpSkipList.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

using qorex::bench::processCpuNanos;

// Times the library's skip list and range set against the standard containers on identical input,
// then prints both rates and their ratio. Fixed seeds give the same keys on every run, and the
// keys are made before any timer starts. Both benchmarks bring up the GC heap first and declare
// the library's containers inside the loop body, so these are destroyed before the heap is.
std::vector<uint64_t> shuffledKeys(size_t n)
{
    std::vector<uint64_t> keys(n);
    std::mt19937_64 random(42);
    for (uint64_t& k : keys)
        k = random();
    return keys;
}

// Turns the time for n operations into a rate and divides our time by the anchor's, so a ratio
// above 1 means ours is slower. With n = 10000, oursNs = 2e6 and theirsNs = 1e6 it prints 5000000
// /s, 10000000 /s and 2.00x.
void report(const char* what, size_t n, double oursNs, double theirsNs, const char* anchor)
{
    std::printf("%-24s n=%-8zu %12.0f /s   %s %12.0f /s   ratio %.2fx\n", what, n, double(n) / (oursNs / 1e9), anchor, double(n) / (theirsNs / 1e9),
                oursNs / theirsNs);
}

void BM_SkipListAgainstStdMap(benchmark::State& state)
{
    KKgc::GCHeap::init();
    const size_t n = size_t(state.range(0));
    const std::vector<uint64_t> keys = shuffledKeys(n);
    for (auto _ : state) {
        // One object is the value for every key, so the insert times include no allocation of
        // values.
        auto* value = new RtmfpObject;
        RtmfpIntMap map(9);
        double t = processCpuNanos();
        for (uint64_t k : keys)
            map.set(k, value);
        const double insert = processCpuNanos() - t;
        t = processCpuNanos();
        // Hits from both containers add up here and end in DoNotOptimize, which keeps the compiler
        // from dropping the lookups as unused.
        size_t found = 0;
        for (uint64_t k : keys)
            found += map.value(k) != nullptr;
        const double find = processCpuNanos() - t;
        t = processCpuNanos();
        for (uint64_t k : keys)
            map.removeKey(k);
        const double remove = processCpuNanos() - t;

        std::map<uint64_t, RtmfpObject*> reference;
        t = processCpuNanos();
        for (uint64_t k : keys)
            reference[k] = value;
        const double refInsert = processCpuNanos() - t;
        t = processCpuNanos();
        for (uint64_t k : keys)
            found += reference.count(k);
        const double refFind = processCpuNanos() - t;
        t = processCpuNanos();
        for (uint64_t k : keys)
            reference.erase(k);
        const double refRemove = processCpuNanos() - t;
        benchmark::DoNotOptimize(found);
        report("skip list insert", n, insert, refInsert, "std::map");
        report("skip list find", n, find, refFind, "std::map");
        report("skip list remove", n, remove, refRemove, "std::map");
        state.counters["insert_x_map"] = insert / refInsert;
        state.counters["find_x_map"] = find / refFind;
        state.counters["remove_x_map"] = remove / refRemove;
        // The removal passes have taken every key out of both maps, so neither still points at the
        // object.
        value->release();
    }
    KKgc::GCHeap::destroy();
}

void BM_RangeSetAddsAgainstStdSet(benchmark::State& state)
{
    KKgc::GCHeap::init();
    const size_t n = 1000000;
    // Sequence numbers as a receiver sees them: mostly in order, some late.
    std::vector<uint64_t> numbers(n);
    std::mt19937_64 random(3);
    // A number runs at most 63 ahead of its index, so numbers can repeat: index 0 with offset 5
    // and index 5 with offset 0 both give 5. The rates still count all 1,000,000 adds.
    for (size_t i = 0; i < n; ++i)
        numbers[i] = i + (random() % 64);
    for (auto _ : state) {
        RtmfpRangeSet ranges;
        double t = processCpuNanos();
        for (uint64_t k : numbers)
            ranges.add(k);
        const double ours = processCpuNanos() - t;
        std::set<uint64_t> reference;
        t = processCpuNanos();
        for (uint64_t k : numbers)
            reference.insert(k);
        const double theirs = processCpuNanos() - t;
        report("range set add", n, ours, theirs, "std::set");
        state.counters["add_x_set"] = ours / theirs;
        state.counters["ranges"] = double(ranges.rangeCount());
    }
    KKgc::GCHeap::destroy();
}

BENCHMARK(BM_SkipListAgainstStdMap)->Arg(10000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RangeSetAddsAgainstStdSet)->Iterations(1)->Unit(benchmark::kMillisecond);

}
