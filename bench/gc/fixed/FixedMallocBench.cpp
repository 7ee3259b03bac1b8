// Small allocation and free throughput: FixedMalloc against the system heap,
// on one thread and on several. The paired figures alternate the two sides
// (bench/vm/core/PairedRatio.h) on the same work, each side counting the
// processor time of all its threads.

#include "bench/vm/core/PairedRatio.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/FixedMalloc.h"
#include "gc/heap/GCHeap.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kBatch = 64;
constexpr size_t kSizes[] = { 16, 24, 40, 64, 96, 128, 200, 48 };

KKgc::FixedMalloc* fixedMalloc()
{
    static std::once_flag once;
    std::call_once(once, [] {
        KKgc::GCHeapConfig config;
        KKgc::GCHeap::init(config);
    });
    return KKgc::FixedMalloc::slice(3);
}

// Batches of kBatch items of the mixed sizes, allocated and then freed.
template<class Alloc, class Free>
void allocFreeBatches(benchmark::State& state, Alloc alloc, Free release)
{
    void* items[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            items[i] = alloc(kSizes[i % 8]);
        benchmark::DoNotOptimize(items);
        for (int i = 0; i < kBatch; ++i)
            release(items[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void fixedBatches(benchmark::State& state, KKgc::FixedMalloc* fixed)
{
    allocFreeBatches(state, [fixed](size_t size) { return fixed->alloc(size); }, [fixed](void* item) { fixed->free(item); });
}

// Each thread keeps one item of every size live, so blocks stay in use.
void FixedMallocSmall(benchmark::State& state)
{
    KKgc::FixedMalloc* fixed = fixedMalloc();
    void* keep[8];
    for (int i = 0; i < 8; ++i)
        keep[i] = fixed->alloc(kSizes[i]);
    fixedBatches(state, fixed);
    for (void* p : keep)
        fixed->free(p);
}
BENCHMARK(FixedMallocSmall)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

// Every batch empties its blocks, which go back to the page heap.
void FixedMallocSmallChurn(benchmark::State& state)
{
    fixedBatches(state, fixedMalloc());
}
BENCHMARK(FixedMallocSmallChurn)->Threads(1)->Threads(8)->UseRealTime();

void SystemMallocSmall(benchmark::State& state)
{
    allocFreeBatches(state, [](size_t size) { return malloc(size); }, [](void* item) { free(item); });
}
BENCHMARK(SystemMallocSmall)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

// The same batches on 'threads' threads at once, half of each batch freed
// by the next thread over (items cross threads as a program's records do);
// the processor nanoseconds of the whole run.
template<class Alloc, class Free> double threadedBatchesNanos(int threads, Alloc alloc, Free release)
{
    constexpr int kRounds = 20000;
    std::vector<std::vector<void*>> handed { size_t(threads) };
    std::vector<std::mutex> locks { size_t(threads) };
    double start = qorex::bench::processCpuNanos();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            void* items[kBatch];
            std::vector<void*> taken;
            for (int round = 0; round < kRounds; ++round) {
                for (int i = 0; i < kBatch; ++i)
                    items[i] = alloc(kSizes[(i + t) % 8]);
                benchmark::DoNotOptimize(items);
                int next = (t + 1) % threads;
                {
                    std::lock_guard<std::mutex> hold(locks[size_t(next)]);
                    handed[size_t(next)].insert(handed[size_t(next)].end(), items, items + kBatch / 2);
                }
                for (int i = kBatch / 2; i < kBatch; ++i)
                    release(items[i]);
                {
                    std::lock_guard<std::mutex> hold(locks[size_t(t)]);
                    taken.swap(handed[size_t(t)]);
                }
                for (void* p : taken)
                    release(p);
                taken.clear();
            }
        });
    }
    for (std::thread& w : workers)
        w.join();
    for (auto& list : handed)
        for (void* p : list)
            release(p);
    return qorex::bench::processCpuNanos() - start;
}

// FixedMalloc against the system heap, alternated in pairs on 1, 4 and 8 threads.
void FixedMallocPairedWithSystemHeap(benchmark::State& state)
{
    KKgc::FixedMalloc* fixed = fixedMalloc();
    int threads = int(state.range(0));
    for (auto _ : state) {
        auto figures = qorex::bench::alternatePairs(7,
            [&] { return threadedBatchesNanos(threads, [fixed](size_t n) { return fixed->alloc(n); }, [fixed](void* p) { fixed->free(p); }); },
            [&] { return threadedBatchesNanos(threads, [](size_t n) { return malloc(n); }, [](void* p) { free(p); }); });
        qorex::bench::reportPairs(state, "FixedMalloc " + std::to_string(threads) + " threads", "glibc", figures);
    }
}
BENCHMARK(FixedMallocPairedWithSystemHeap)->Arg(1)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
