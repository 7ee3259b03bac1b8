/*
 * Builds the scaffolding of a collector test: the members of TestCollector set up heap, frame,
 * collector and entry in turn, and are torn down in reverse. Nodes report their destruction
 * through one static log pointer, so a test reads back by id which of them died and how often.
 * Without a live log, nodes die unrecorded.
 */
#pragma once
// A heap, an enter frame and an entered collector for one test, and a node
// type with known identity whose destructor records its finalization.

#include "tests/support/StackScrub.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCObject.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/GCHeap.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace KKgc::test {

inline GCHeapConfig collectorHeapConfig()
{
    GCHeapConfig config;
    config.initialPages = 256;
    config.hardLimitPages = GCHeapConfig::kNoHardLimit;
    config.softLimitPages = 0;
    return config;
}

class TestCollector {
public:
    explicit TestCollector(const GCConfig& config = GCConfig(), const GCHeapConfig& heapConfig = collectorHeapConfig())
        : m_heap(heapConfig)
        , m_gc(GCHeap::instance(), config)
        , m_enter(&m_gc)
    {
    }
    GC* operator->() { return &m_gc; }
    GC* get() { return &m_gc; }

private:
    struct HeapScope {
        explicit HeapScope(const GCHeapConfig& config) { GCHeap::init(config); }
        ~HeapScope() { GCHeap::destroy(); }
    };
    // Declaration order matters: m_gc takes GCHeap::instance(), so the heap must be initialised
    // before it and destroyed after it.
    HeapScope m_heap;
    HeapEnterFrame m_frame;
    GC m_gc;
    GCAutoEnter m_enter;
};

// Which node ids have been finalized; one registry per test.
class FinalizationLog {
public:
    FinalizationLog() { s_current = this; }
    // A log declared after the collector goes first; nodes destroyed later then find null instead
    // of a dangling pointer.
    ~FinalizationLog() { s_current = nullptr; }
    void record(uint32_t id)
    {
        // Ids index the vector directly: id 5 on an empty log grows it to six zeroed counters.
        if (id >= m_finalized.size())
            m_finalized.resize(id + 1, 0);
        ++m_finalized[id];
    }
    bool finalized(uint32_t id) const { return id < m_finalized.size() && m_finalized[id]; }
    uint32_t times(uint32_t id) const { return id < m_finalized.size() ? m_finalized[id] : 0; }
    static FinalizationLog* current() { return s_current; }

private:
    std::vector<uint32_t> m_finalized;
    static inline FinalizationLog* s_current = nullptr;
};

constexpr uint32_t kNodeFlags = GC::kZero | GC::kContainsPointers | GC::kFinalize | GC::kExactlyTraced;

struct Node final : GCTraceableObject {
    static constexpr int kChildren = 4;
    explicit Node(uint32_t nodeId) : id(nodeId) { }
    ~Node() override
    {
        if (FinalizationLog* log = FinalizationLog::current())
            log->record(id);
    }
    bool gcTrace(GC* gc, size_t) override
    {
        for (Node* c : child)
            gc->markPointer(c);
        return false;
    }
    // Stores go through the write barrier, so an incremental mark can learn of them; slot must be
    // 0 to 3, unchecked.
    void set(GC* gc, int slot, Node* value) { GC::writeBarrier(gc, this, &child[slot], value); }

    uint32_t id;
    Node* child[kChildren] = {};
};

inline Node* newNode(GC* gc, uint32_t id)
{
    return new (gc, kNodeFlags) Node(id);
}

// Allocates 'count' objects, keeping every 'keepEvery'-th (none for 0) in 'kept'.
__attribute__((noinline)) inline void allocateKeeping(GC* gc, void** kept, uint32_t count, uint32_t size, uint32_t flags,
                                                      uint32_t keepEvery)
{
    // Out of line, so leftover pointers lie in a frame below the caller's. With count 10 and
    // keepEvery 3, items 0, 3, 6 and 9 fill kept[0] to kept[3].
    for (uint32_t i = 0; i < count; ++i) {
        void* p = gc->alloc(size, flags);
        if (keepEvery && i % keepEvery == 0)
            kept[i / keepEvery] = p;
    }
}

using test_support::clearStackBelow;

} // namespace KKgc::test
