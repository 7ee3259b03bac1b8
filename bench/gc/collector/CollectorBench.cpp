// Small-object allocation throughput and the pauses of collection work on a
// heap of about 200 MB, for this collector and for libgc on the same
// allocation pattern: a live graph of 48-byte nodes with four pointers,
// then churn that replaces random edges with new nodes.

#include "base/vmpi/VMPITime.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCObject.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/enter/GCAutoEnter.h"
#include "gc/enter/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "gc/roots/GCRoot.h"

#include <benchmark/benchmark.h>
#include <gc.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace KKgc;

constexpr size_t kChurnAllocations = 2'000'000;

struct Node final : GCTraceableObject {
    bool gcTrace(GC* gc, size_t) override
    {
        for (Node* c : child)
            gc->markPointer(c);
        return false;
    }
    uint64_t payload = 0;
    Node* child[4] = {};
};
static_assert(sizeof(Node) == 48);

struct PlainNode {
    uint64_t vtable;
    uint64_t payload;
    PlainNode* child[4];
};

constexpr uint32_t kNodeFlags = GC::kZero | GC::kContainsPointers | GC::kExactlyTraced;

struct Collector {
    explicit Collector(uint32_t mode)
        : heap()
        , gc(GCHeap::instance(), config(mode))
        , enter(&gc)
    {
    }
    static GCConfig config(uint32_t mode)
    {
        GCConfig c;
        c.mode = mode;
        return c;
    }
    struct HeapScope {
        HeapScope() { GCHeap::init(GCHeapConfig()); }
        ~HeapScope() { GCHeap::destroy(); }
    } heap;
    HeapEnterFrame frame;
    GC gc;
    GCAutoEnter enter;
};

Node* newNode(GC* gc)
{
    return new (gc->alloc(sizeof(Node), kNodeFlags)) Node;
}

void BM_SmallAllocation(benchmark::State& state)
{
    Collector c(GCConfig::kModeIncremental);
    for (auto _ : state)
        benchmark::DoNotOptimize(newNode(&c.gc));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * sizeof(Node));
}
BENCHMARK(BM_SmallAllocation);

void BM_SmallAllocationLibgc(benchmark::State& state)
{
    GC_INIT();
    for (auto _ : state)
        benchmark::DoNotOptimize(GC_MALLOC(sizeof(PlainNode)));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * sizeof(PlainNode));
}
BENCHMARK(BM_SmallAllocationLibgc);

// Percentiles of the allocations that did collection work, in milliseconds.
void reportPauses(benchmark::State& state, std::vector<double>& pauses, const char* prefix)
{
    std::sort(pauses.begin(), pauses.end());
    auto at = [&](double q) { return pauses.empty() ? 0.0 : pauses[size_t(q * double(pauses.size() - 1))]; };
    state.counters[std::string(prefix) + "_count"] = double(pauses.size());
    state.counters[std::string(prefix) + "_p50_ms"] = at(0.5);
    state.counters[std::string(prefix) + "_p90_ms"] = at(0.9);
    state.counters[std::string(prefix) + "_p99_ms"] = at(0.99);
    state.counters[std::string(prefix) + "_max_ms"] = pauses.empty() ? 0.0 : pauses.back();
}

double millisBetween(uint64_t from, uint64_t to)
{
    return double(to - from) * 1000.0 / double(VMPI_getPerformanceFrequency());
}

constexpr int kTreeDepth = 11;   // a complete 4-ary tree of (4^12 - 1) / 3 nodes: about 5.6M, 268 MB

// The shared allocation pattern; pauses are recorded during the churn only. 'Heap' provides: T* node() (timed),
// void store(T* container, int slot, T* value), T** levelArray(size_t),
// void freeLevelArray(T**).
template<typename T, typename Heap>
void buildAndChurn(Heap& heap, benchmark::State& state)
{
    // 1. Build the tree level by level; the previous level stays in a root array.
    T* top = heap.node();
    size_t width = 1;
    T** level = heap.levelArray(1);
    level[0] = top;
    for (int depth = 1; depth <= kTreeDepth; ++depth) {
        T** next = heap.levelArray(width * 4);
        for (size_t i = 0; i < width * 4; ++i) {
            T* n = heap.node();
            next[i] = n;
            heap.store(level[i / 4], int(i % 4), n);
        }
        heap.freeLevelArray(level);
        level = next;
        width *= 4;
    }
    heap.freeLevelArray(level);
    heap.setTop(top);
    heap.pauses.clear();
    if constexpr (requires { heap.finals; })
        heap.finals.clear();
    // 2. Churn: replace a random node near the leaves with a new one.
    std::mt19937 random(1);
    uint64_t start = VMPI_getPerformanceCounter();
    for (size_t i = 0; i < kChurnAllocations; ++i) {
        T* n = top;
        for (int d = 0; d < kTreeDepth - 1; ++d)
            n = n->child[random() % 4];
        heap.store(n, int(random() % 4), heap.node());
    }
    state.counters["churn_allocs_per_s"] = double(kChurnAllocations) / (millisBetween(start, VMPI_getPerformanceCounter()) / 1000.0);
}

struct CollectorHeap {
    explicit CollectorHeap(GC* collector) : gc(collector), root(collector, &top, sizeof(top)) { }
    Node* node()
    {
        uint32_t incrementsBefore = gc->markIncrements(), sweepsBefore = gc->sweeps();
        uint64_t start = VMPI_getPerformanceCounter();
        Node* n = newNode(gc);
        if (gc->sweeps() != sweepsBefore)
            finals.push_back(millisBetween(start, VMPI_getPerformanceCounter()));
        else if (gc->markIncrements() != incrementsBefore)
            increments.push_back(millisBetween(start, VMPI_getPerformanceCounter()));
        return n;
    }
    void store(Node* container, int slot, Node* value) { GC::writeBarrier(gc, container, &container->child[slot], value); }
    Node** levelArray(size_t count) { return static_cast<Node**>(gc->allocRootMemory(count * sizeof(Node*))); }
    void freeLevelArray(Node** array) { gc->freeRootMemory(array); }
    void setTop(Node* n) { top = n; }

    GC* gc;
    Node* top = nullptr;
    GCRoot root;
    std::vector<double> increments, finals;
    std::vector<double>& pauses = increments;   // cleared with the finals after the build
};

void BM_PausesOn200MBHeap(benchmark::State& state)
{
    for (auto _ : state) {
        Collector c(GCConfig::kModeIncremental);
        CollectorHeap heap(&c.gc);
        buildAndChurn<Node>(heap, state);
        state.counters["heap_mb"] = double(c.gc.heldBytes()) / 1048576.0;
        reportPauses(state, heap.increments, "increment");
        reportPauses(state, heap.finals, "final");
    }
}
BENCHMARK(BM_PausesOn200MBHeap)->Iterations(1)->Unit(benchmark::kMillisecond);

struct LibgcHeap {
    PlainNode* node()
    {
        GC_word before = GC_get_gc_no();
        uint64_t start = VMPI_getPerformanceCounter();
        auto* n = static_cast<PlainNode*>(GC_MALLOC(sizeof(PlainNode)));
        double ms = millisBetween(start, VMPI_getPerformanceCounter());
        // Incremental steps do not show in the counter: slow allocations count too.
        if (GC_get_gc_no() != before || ms > 0.02)
            pauses.push_back(ms);
        return n;
    }
    void store(PlainNode* container, int slot, PlainNode* value) { container->child[slot] = value; }
    PlainNode** levelArray(size_t count) { return static_cast<PlainNode**>(GC_MALLOC_UNCOLLECTABLE(count * sizeof(PlainNode*))); }
    void freeLevelArray(PlainNode** array) { GC_FREE(array); }
    void setTop(PlainNode* n) { *top = n; }

    PlainNode** top = static_cast<PlainNode**>(GC_MALLOC_UNCOLLECTABLE(sizeof(PlainNode*)));
    std::vector<double> pauses;
};

void BM_PausesOn200MBHeapLibgc(benchmark::State& state)
{
    GC_INIT();
    GC_enable_incremental();
    for (auto _ : state) {
        LibgcHeap heap;
        buildAndChurn<PlainNode>(heap, state);
        state.counters["heap_mb"] = double(GC_get_heap_size()) / 1048576.0;
        reportPauses(state, heap.pauses, "pause");
        *heap.top = nullptr;
        GC_FREE(heap.top);
    }
}
BENCHMARK(BM_PausesOn200MBHeapLibgc)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
