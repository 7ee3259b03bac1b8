// The malloc-compatible front end against the system allocator: a batch of
// small mixed-size blocks allocated and freed, and realloc growth.

#include "gc/config/GCHeapConfig.h"
#include "gc/heap/FixedMalloc.h"
#include "gc/heap/GCHeap.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <mutex>

namespace {

// A batch takes each of the eight sizes eight times, 8 * 963 = 7704 bytes requested; i % 8 relies
// on kSizes having eight entries.
constexpr int kBatch = 64;
constexpr size_t kSizes[] = { 3, 12, 24, 40, 64, 100, 200, 520 };

void ensureHeap()
{
    static std::once_flag once;
    // Benchmark threads can arrive here together: one runs init, the others wait until it has
    // returned, and later calls skip it.
    std::call_once(once, [] {
        KKgc::GCHeapConfig config;
        KKgc::GCHeap::init(config);
    });
}

// Has the same three static functions as SystemAllocator, so the templates below run identical
// loops on either side and the calls are bound at compile time.
struct CompatAllocator {
    static void* alloc(size_t n) { return KKgc::FixedMalloc::compatMalloc(n); }
    static void* grow(void* p, size_t n) { return KKgc::FixedMalloc::compatRealloc(p, n); }
    static void release(void* p) { KKgc::FixedMalloc::compatFree(p); }
};

struct SystemAllocator {
    static void* alloc(size_t n) { return malloc(n); }
    static void* grow(void* p, size_t n) { return realloc(p, n); }
    static void release(void* p) { free(p); }
};

template<typename Allocator>
void MallocFreeBatch(benchmark::State& state)
{
    ensureHeap();
    void* keep = Allocator::alloc(16);   // keeps a block of the classes in use
    void* items[kBatch];
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            items[i] = Allocator::alloc(kSizes[i % 8]);
        // Lets the pointers escape, so the compiler cannot drop the malloc and free pairs as
        // unused.
        benchmark::DoNotOptimize(items);
        for (int i = 0; i < kBatch; ++i)
            Allocator::release(items[i]);
    }
    Allocator::release(keep);
    state.SetItemsProcessed(state.iterations() * kBatch);
}

template<typename Allocator>
void ReallocGrowth(benchmark::State& state)
{
    ensureHeap();
    for (auto _ : state) {
        void* p = Allocator::alloc(8);
        // Nine calls, from 16 to 4096 bytes; each may move the block, so p must take the result
        // before the next.
        for (size_t n = 16; n <= 4096; n *= 2)
            p = Allocator::grow(p, n);
        benchmark::DoNotOptimize(p);
        Allocator::release(p);
    }
}

// With four threads, each has its own keep and items, and frees only what it allocated.
BENCHMARK(MallocFreeBatch<CompatAllocator>)->Threads(1)->Threads(4);
BENCHMARK(MallocFreeBatch<SystemAllocator>)->Threads(1)->Threads(4);
BENCHMARK(ReallocGrowth<CompatAllocator>);
BENCHMARK(ReallocGrowth<SystemAllocator>);

} // namespace
