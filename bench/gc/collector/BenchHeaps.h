#pragma once
// The two collectors of the collector benchmark behind one interface, so
// that each shape (BenchShapes.h) runs the same allocation pattern on both:
// this collector and libgc. A heap gives nodes of 48 bytes with four
// references, stores references into nodes, root arrays (memory outside the
// heap that holds references), one huge collected array of references, and
// a slot for the top node. With 'Timed' every allocation is timed into the
// heap's current PauseLog.

#include "base/vmpi/VMPIAlloc.h"
#include "base/vmpi/VMPITime.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCObject.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/roots/GCRoot.h"

#include <gc.h>

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <vector>

namespace collector_bench {

using namespace KKgc;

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

// A huge array of node references: a collected large object traced exactly
// in slices of 512 slots; a store while it is marked has its slot marked again.
struct NodeArray final : GCSteppedObject {
    static constexpr size_t kSliceSlots = 512;
    static NodeArray* create(GC* gc, size_t count)
    {
        return new (gc->allocExtra(sizeof(NodeArray), count * sizeof(Node*), kNodeFlags)) NodeArray(count);
    }
    explicit NodeArray(size_t slotCount) : count(slotCount) { }
    bool gcTrace(GC* gc, size_t cursor) override
    {
        size_t from = cursor * kSliceSlots;
        size_t to = std::min(count, from + kSliceSlots);
        for (size_t i = from; i < to; ++i)
            gc->markPointer(slots()[i]);
        return to < count;
    }
    size_t gcTraceStepOf(size_t offset) const override
    {
        return offset < sizeof(NodeArray) ? 0 : (offset - sizeof(NodeArray)) / sizeof(Node*) / kSliceSlots;
    }
    void gcTraceSlot(GC* gc, size_t offset) override
    {
        size_t i = offset < sizeof(NodeArray) ? count : (offset - sizeof(NodeArray)) / sizeof(Node*);
        if (i < count)
            gc->markPointer(slots()[i]);
    }
    Node** slots() { return reinterpret_cast<Node**>(this + 1); }
    size_t count;
};

// Pauses. An allocation that takes kPauseMs or more of the thread's
// processor time counts as a pause (the machines are shared: a preempted
// allocation is not a pause), for both collectors alike. libgc marks with
// one thread, as this collector does, so the mutator's clock sees its whole
// pause (it starts no marker threads while the process has one thread).
constexpr double kPauseMs = 0.05;

inline double millisBetween(uint64_t from, uint64_t to)
{
    return double(to - from) * 1000.0 / double(VMPI_getPerformanceFrequency());
}

inline double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// What a run reports back from its child process (plain data).
struct RunFigures {
    double buildSeconds = 0;
    double churnSeconds = 0;
    double longestPauseMs = 0;       // processor time
    double longestPauseWallMs = 0;
    double pausesOver5Ms = 0;
    double pauseCount = 0;
    double pauseSumMs = 0;
    // This collector's longest of each kind of work; 'other' is an
    // allocation that ran none of the three (a piece of the lazy sweep, a
    // block taken, the system's page faults).
    double startMs = 0, incrementMs = 0, finalMs = 0, otherMs = 0;
    double heapMB = 0;
};

struct PauseLog {
    double lastCpu = 0;   // the processor time of the allocation recorded last

    void record(RunFigures& figures, double cpuMs, double wallMs)
    {
        lastCpu = cpuMs;
        if (cpuMs < kPauseMs)
            return;
        figures.pauseCount += 1;
        figures.pauseSumMs += cpuMs;
        figures.pausesOver5Ms += cpuMs >= 5.0 ? 1 : 0;
        figures.longestPauseMs = std::max(figures.longestPauseMs, cpuMs);
        figures.longestPauseWallMs = std::max(figures.longestPauseWallMs, wallMs);
    }
};

// Times one allocation.
template<class Allocate> auto timedAllocation(PauseLog& log, RunFigures& figures, Allocate&& allocate)
{
    double cpu = threadCpuMs();
    uint64_t wall = VMPI_getPerformanceCounter();
    auto* result = allocate();
    log.record(figures, threadCpuMs() - cpu, millisBetween(wall, VMPI_getPerformanceCounter()));
    return result;
}

// This collector, incremental, on a heap of its own.
struct Collector {
    Collector()
        : heap()
        , gc(GCHeap::instance(), config())
        , enter(&gc)
    {
    }
    static GCConfig config()
    {
        GCConfig c;
        c.mode = GCConfig::kModeIncremental;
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

template<bool Timed> struct CollectorHeap {
    // A root array: native memory registered as a root. A tracked one
    // reports its stores, so that a mark reads again only what changed.
    struct Roots {
        Node** slots = nullptr;
        GCRoot* root = nullptr;
        bool tracked = false;
    };

    explicit CollectorHeap(GC* collector) : gc(collector), root(collector, &held, sizeof(held)) { }

    Node* node()
    {
        if (!Timed)
            return newNode();
        uint32_t incrementsBefore = gc->markIncrements(), sweepsBefore = gc->sweeps();
        bool markingBefore = gc->isMarking();
        Node* n = timedAllocation(log, figures, [&] { return newNode(); });
        double ms = log.lastCpu;
        if (gc->sweeps() != sweepsBefore)
            figures.finalMs = std::max(figures.finalMs, ms);
        else if (!markingBefore && gc->isMarking())
            figures.startMs = std::max(figures.startMs, ms);
        else if (gc->markIncrements() != incrementsBefore)
            figures.incrementMs = std::max(figures.incrementMs, ms);
        else
            figures.otherMs = std::max(figures.otherMs, ms);
        return n;
    }
    void store(Node* container, int slot, Node* value) { GC::writeBarrier(gc, container, &container->child[slot], value); }
    Node* top() const { return held.top; }
    void setTop(Node* n) { held.top = n; }

    Roots roots(size_t count, bool tracked)
    {
        Roots r;
        r.slots = static_cast<Node**>(VMPI_alloc(count * sizeof(Node*), base::kAllocZero));
        r.root = tracked ? new GCRoot(gc, r.slots, count * sizeof(Node*), GCRoot::Tracked {})
                         : new GCRoot(gc, r.slots, count * sizeof(Node*));
        r.tracked = tracked;
        return r;
    }
    void setRoot(Roots& r, size_t i, Node* value)
    {
        if (r.tracked)
            GC::writeBarrierRoot(r.root, &r.slots[i], value);
        else
            r.slots[i] = value;
    }
    Node* rootAt(const Roots& r, size_t i) const { return r.slots[i]; }
    void freeRoots(Roots& r)
    {
        delete r.root;
        VMPI_free(r.slots);
        r = Roots();
    }

    NodeArray* array(size_t count)
    {
        held.array = NodeArray::create(gc, count);
        return held.array;
    }
    void setArray(NodeArray* a, size_t i, Node* value) { GC::writeBarrier(gc, a, &a->slots()[i], value); }
    Node* arrayAt(NodeArray* a, size_t i) const { return a->slots()[i]; }
    void dropArray() { held.array = nullptr; }

    double heapMB() const { return double(gc->heldBytes()) / 1048576.0; }

    Node* newNode() { return new (gc->alloc(sizeof(Node), kNodeFlags)) Node; }

    GC* gc;
    struct Held {
        Node* top = nullptr;
        NodeArray* array = nullptr;
    } held;
    GCRoot root;
    PauseLog log;
    RunFigures figures;
};

inline void initLibgc()
{
    GC_INIT();
    GC_enable_incremental();
}

template<bool Timed> struct LibgcHeap {
    struct Roots {
        PlainNode** slots = nullptr;
    };

    LibgcHeap() { held = static_cast<Held*>(GC_MALLOC_UNCOLLECTABLE(sizeof(Held))); }
    ~LibgcHeap() { GC_FREE(held); }

    PlainNode* node()
    {
        if (!Timed)
            return static_cast<PlainNode*>(GC_MALLOC(sizeof(PlainNode)));
        return timedAllocation(log, figures, [] { return static_cast<PlainNode*>(GC_MALLOC(sizeof(PlainNode))); });
    }
    void store(PlainNode* container, int slot, PlainNode* value) { container->child[slot] = value; }
    PlainNode* top() const { return held->top; }
    void setTop(PlainNode* n) { held->top = n; }

    // libgc scans an uncollectable object at every collection, as a root.
    Roots roots(size_t count, bool)
    {
        return Roots { static_cast<PlainNode**>(GC_MALLOC_UNCOLLECTABLE(count * sizeof(PlainNode*))) };
    }
    void setRoot(Roots& r, size_t i, PlainNode* value) { r.slots[i] = value; }
    PlainNode* rootAt(const Roots& r, size_t i) const { return r.slots[i]; }
    void freeRoots(Roots& r)
    {
        GC_FREE(r.slots);
        r = Roots();
    }

    PlainNode** array(size_t count)
    {
        held->array = static_cast<PlainNode**>(GC_MALLOC(count * sizeof(PlainNode*)));
        return held->array;
    }
    void setArray(PlainNode** a, size_t i, PlainNode* value) { a[i] = value; }
    PlainNode* arrayAt(PlainNode** a, size_t i) const { return a[i]; }
    void dropArray() { held->array = nullptr; }

    double heapMB() const { return double(GC_get_heap_size()) / 1048576.0; }

    struct Held {
        PlainNode* top;
        PlainNode** array;
    };
    Held* held;
    PauseLog log;
    RunFigures figures;
};

} // namespace collector_bench
