// Small allocation and free throughput: FixedMalloc against the system heap,
// on one thread and on several.

#include "gc/config/GCHeapConfig.h"
#include "gc/fixed/FixedMalloc.h"
#include "gc/heap/GCHeap.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>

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

} // namespace
