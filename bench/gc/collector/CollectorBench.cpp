// Small-object allocation throughput and the pauses of collection work while
// a live tree of 268 MB is built and then churned, for this collector and
// for libgc on the same allocation pattern: 48-byte nodes with four
// pointers, built level by level, then churn that replaces random edges
// with new nodes.
//
// Two kinds of run: the pause runs time every allocation (the same clock
// reads on both sides), which costs each side far more than an allocation;
// the throughput pairs time only the build and the churn as wholes, each
// run in a child process of its own so that both collectors start from an
// empty heap, alternating this collector and libgc five times. BM_Untimed
// runs one side once in this process, for instruction counts.

#include "base/vmpi/VMPITime.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCObject.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"
#include "gc/roots/GCRoot.h"

#include <benchmark/benchmark.h>
#include <gc.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <random>
#include <sys/wait.h>
#include <unistd.h>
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

void initLibgc();

void BM_SmallAllocationLibgc(benchmark::State& state)
{
    initLibgc();
    for (auto _ : state)
        benchmark::DoNotOptimize(GC_MALLOC(sizeof(PlainNode)));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * sizeof(PlainNode));
}
BENCHMARK(BM_SmallAllocationLibgc);

// Pauses. Every allocation of the build and of the churn is timed on the
// thread's processor clock (the machines are shared: a preempted allocation
// is not a pause) and on the wall clock; one that takes kPauseMs or more of
// processor time counts as a pause, for both collectors alike. libgc marks
// with one thread, as this collector does, so the mutator's clock sees its
// whole pause (it starts no marker threads while the process has one
// thread; "threads" shows it).
constexpr double kPauseMs = 0.05;

double millisBetween(uint64_t from, uint64_t to)
{
    return double(to - from) * 1000.0 / double(VMPI_getPerformanceFrequency());
}

double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct PauseLog {
    std::vector<double> cpu;
    double longestWall = 0;
    double totalCpu = 0;
    double lastCpu = 0;   // the processor time of the allocation recorded last

    void record(double cpuMs, double wallMs)
    {
        lastCpu = cpuMs;
        if (cpuMs < kPauseMs)
            return;
        cpu.push_back(cpuMs);
        totalCpu += cpuMs;
        longestWall = std::max(longestWall, wallMs);
    }
    void report(benchmark::State& state, const std::string& prefix)
    {
        std::sort(cpu.begin(), cpu.end());
        auto at = [&](double q) { return cpu.empty() ? 0.0 : cpu[size_t(q * double(cpu.size() - 1))]; };
        auto over = [&](double ms) { return double(cpu.end() - std::lower_bound(cpu.begin(), cpu.end(), ms)); };
        state.counters[prefix + "_count"] = double(cpu.size());
        state.counters[prefix + "_p50_ms"] = at(0.5);
        state.counters[prefix + "_p99_ms"] = at(0.99);
        state.counters[prefix + "_max_ms"] = cpu.empty() ? 0.0 : cpu.back();
        state.counters[prefix + "_max_wall_ms"] = longestWall;
        state.counters[prefix + "_over5ms"] = over(5.0);
        state.counters[prefix + "_over10ms"] = over(10.0);
        state.counters[prefix + "_sum_ms"] = totalCpu;
    }
};

// Times one allocation into 'log'.
template<class Allocate> auto timedAllocation(PauseLog& log, Allocate&& allocate)
{
    double cpu = threadCpuMs();
    uint64_t wall = VMPI_getPerformanceCounter();
    auto* result = allocate();
    log.record(threadCpuMs() - cpu, millisBetween(wall, VMPI_getPerformanceCounter()));
    return result;
}

constexpr int kTreeDepth = 11;   // a complete 4-ary tree of (4^12 - 1) / 3 nodes: about 5.6M, 268 MB

// Depth first, as a recursive builder makes it: the path to the node being
// filled is on the stack.
template<typename T, typename Heap> void buildSubtree(Heap& heap, T* parent, int depth)
{
    for (int i = 0; i < 4; ++i) {
        T* n = heap.node();
        heap.store(parent, i, n);
        if (depth < kTreeDepth)
            buildSubtree(heap, n, depth + 1);
    }
}

struct TreeSeconds {
    double build = 0;
    double churn = 0;
};

// The shared allocation pattern. 'Heap' provides T* node() (timed into its
// current log when the heap times allocations), void store(T* container,
// int slot, T* value), and a root slot for the top node.
template<typename T, typename Heap> TreeSeconds buildAndChurn(Heap& heap)
{
    TreeSeconds seconds;
    // 1. Build the tree.
    double buildStart = threadCpuMs();
    heap.log = &heap.build;
    heap.setTop(heap.node());
    buildSubtree(heap, heap.top(), 1);
    seconds.build = (threadCpuMs() - buildStart) / 1000.0;
    // 2. Churn: replace a random node near the leaves with a new one.
    heap.log = &heap.churn;
    std::mt19937 random(1);
    double churnStart = threadCpuMs();
    for (size_t i = 0; i < kChurnAllocations; ++i) {
        T* n = heap.top();
        for (int d = 0; d < kTreeDepth - 1; ++d)
            n = n->child[random() % 4];
        heap.store(n, int(random() % 4), heap.node());
    }
    seconds.churn = (threadCpuMs() - churnStart) / 1000.0;
    return seconds;
}

template<typename T, typename Heap> void buildAndChurnTimed(Heap& heap, benchmark::State& state)
{
    TreeSeconds seconds = buildAndChurn<T>(heap);
    state.counters["build_cpu_s"] = seconds.build;
    state.counters["churn_cpu_s"] = seconds.churn;
    heap.build.report(state, "build");
    heap.churn.report(state, "churn");
}

template<bool Timed> struct CollectorHeap {
    explicit CollectorHeap(GC* collector) : gc(collector), root(collector, &topNode, sizeof(topNode)) { }
    Node* node()
    {
        if (!Timed)
            return newNode(gc);
        uint32_t incrementsBefore = gc->markIncrements(), sweepsBefore = gc->sweeps();
        bool markingBefore = gc->isMarking();
        Node* n = timedAllocation(*log, [&] { return newNode(gc); });
        double ms = log->lastCpu;
        if (gc->sweeps() != sweepsBefore)
            finalMs = std::max(finalMs, ms);
        else if (!markingBefore && gc->isMarking())
            startMs = std::max(startMs, ms);
        else if (gc->markIncrements() != incrementsBefore)
            incrementMs = std::max(incrementMs, ms);
        else
            otherMs = std::max(otherMs, ms);
        return n;
    }
    void store(Node* container, int slot, Node* value) { GC::writeBarrier(gc, container, &container->child[slot], value); }
    Node* top() const { return topNode; }
    void setTop(Node* n) { topNode = n; }

    GC* gc;
    Node* topNode = nullptr;
    GCRoot root;
    PauseLog build, churn;
    PauseLog* log = &build;
    // The longest of each kind of work; 'other' is an allocation that ran
    // none of the three (a piece of the lazy sweep, a block taken, the
    // system's page faults).
    double startMs = 0, incrementMs = 0, finalMs = 0, otherMs = 0;
};

void BM_PausesOn268MBTree(benchmark::State& state)
{
    for (auto _ : state) {
        Collector c(GCConfig::kModeIncremental);
        CollectorHeap<true> heap(&c.gc);
        buildAndChurnTimed<Node>(heap, state);
        state.counters["heap_mb"] = double(c.gc.heldBytes()) / 1048576.0;
        state.counters["mark_start_max_ms"] = heap.startMs;
        state.counters["increment_max_ms"] = heap.incrementMs;
        state.counters["final_max_ms"] = heap.finalMs;
        state.counters["other_max_ms"] = heap.otherMs;
        state.counters["sweeps"] = double(c.gc.sweeps());
    }
}
BENCHMARK(BM_PausesOn268MBTree)->Iterations(1)->Unit(benchmark::kMillisecond);

void initLibgc()
{
    GC_INIT();
}

double threadCount()
{
    return double(std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}

template<bool Timed> struct LibgcHeap {
    PlainNode* node()
    {
        if (!Timed)
            return static_cast<PlainNode*>(GC_MALLOC(sizeof(PlainNode)));
        return timedAllocation(*log, [] { return static_cast<PlainNode*>(GC_MALLOC(sizeof(PlainNode))); });
    }
    void store(PlainNode* container, int slot, PlainNode* value) { container->child[slot] = value; }
    PlainNode* top() const { return *topNode; }
    void setTop(PlainNode* n) { *topNode = n; }

    PlainNode** topNode = static_cast<PlainNode**>(GC_MALLOC_UNCOLLECTABLE(sizeof(PlainNode*)));
    PauseLog build, churn;
    PauseLog* log = &build;
};

void BM_PausesOn268MBTreeLibgc(benchmark::State& state)
{
    initLibgc();
    GC_enable_incremental();
    for (auto _ : state) {
        LibgcHeap<true> heap;
        buildAndChurnTimed<PlainNode>(heap, state);
        state.counters["heap_mb"] = double(GC_get_heap_size()) / 1048576.0;
        state.counters["collections"] = double(GC_get_gc_no());
        state.counters["threads"] = threadCount();
        *heap.topNode = nullptr;
        GC_FREE(heap.topNode);
    }
}
BENCHMARK(BM_PausesOn268MBTreeLibgc)->Iterations(1)->Unit(benchmark::kMillisecond);

// Throughput. Each run is a child process: the tree is built and churned
// without per-allocation clocks and the two processor times come back
// through a pipe.
template<class Run> TreeSeconds inChild(Run&& run)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        TreeSeconds seconds = run();
        ssize_t written = write(fds[1], &seconds, sizeof(seconds));
        _exit(written == ssize_t(sizeof(seconds)) ? 0 : 1);
    }
    close(fds[1]);
    TreeSeconds seconds;
    if (child < 0 || read(fds[0], &seconds, sizeof(seconds)) != ssize_t(sizeof(seconds)))
        seconds = {};
    close(fds[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return seconds;
}

TreeSeconds collectorRun()
{
    Collector c(GCConfig::kModeIncremental);
    CollectorHeap<false> heap(&c.gc);
    return buildAndChurn<Node>(heap);
}

TreeSeconds libgcRun()
{
    initLibgc();
    GC_enable_incremental();
    LibgcHeap<false> heap;
    return buildAndChurn<PlainNode>(heap);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Five alternated pairs (the side that goes first alternates too): the
// medians of each side's build and churn seconds and of the pair ratios.
void BM_ThroughputPairsOn268MBTree(benchmark::State& state)
{
    constexpr int kPairs = 5;
    for (auto _ : state) {
        std::vector<double> ours[2], theirs[2], ratios[2];
        for (int i = 0; i < kPairs; ++i) {
            TreeSeconds a, b;
            if (i % 2 == 0) {
                a = inChild(collectorRun);
                b = inChild(libgcRun);
            } else {
                b = inChild(libgcRun);
                a = inChild(collectorRun);
            }
            if (a.build <= 0 || b.build <= 0) {
                state.SkipWithError("a child run failed");
                return;
            }
            const double mine[2] = { a.build, a.churn }, other[2] = { b.build, b.churn };
            for (int k = 0; k < 2; ++k) {
                ours[k].push_back(mine[k]);
                theirs[k].push_back(other[k]);
                ratios[k].push_back(mine[k] / other[k]);
            }
        }
        static const char* const kNames[2] = { "build", "churn" };
        for (int k = 0; k < 2; ++k) {
            std::string name = kNames[k];
            state.counters[name + "_cpu_s"] = median(ours[k]);
            state.counters[name + "_libgc_cpu_s"] = median(theirs[k]);
            state.counters[name + "_x_libgc"] = median(ratios[k]);
            state.counters[name + "_x_libgc_min"] = *std::min_element(ratios[k].begin(), ratios[k].end());
            state.counters[name + "_x_libgc_max"] = *std::max_element(ratios[k].begin(), ratios[k].end());
        }
    }
}
BENCHMARK(BM_ThroughputPairsOn268MBTree)->Iterations(1)->Unit(benchmark::kMillisecond);

// One untimed run of one side in this process: run each of these alone (a
// filter) under cachegrind for instruction counts of build and churn.
void BM_Untimed(benchmark::State& state, TreeSeconds (*run)())
{
    for (auto _ : state) {
        TreeSeconds seconds = run();
        state.counters["build_cpu_s"] = seconds.build;
        state.counters["churn_cpu_s"] = seconds.churn;
    }
}
BENCHMARK_CAPTURE(BM_Untimed, On268MBTree, collectorRun)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Untimed, On268MBTreeLibgc, libgcRun)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
