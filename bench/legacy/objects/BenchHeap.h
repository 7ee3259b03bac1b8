#pragma once
// A benchmark's legacy heap on a collector of its own, entered for the
// fixture's life: a counting, collecting one, or (keeping) the heap's own
// collector that keeps everything. The process heap is made and destroyed
// with it.

#include "gc/collector/GC.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEnterFrame.h"
#include "legacy/objects/ScriptHeap.h"

#include <memory>

namespace legacy::bench {

class BenchHeap {
public:
    explicit BenchHeap(bool keeping)
    {
        KKgc::GCHeapConfig config;
        config.initialPages = 256;
        KKgc::GCHeap::init(config);
        m_frame = std::make_unique<KKgc::HeapEnterFrame>();
        m_gc = std::make_unique<KKgc::GC>(KKgc::GCHeap::instance());
        m_enter = std::make_unique<KKgc::GCAutoEnter>(m_gc.get());
        m_heap = keeping ? std::make_unique<ScriptHeap>() : std::make_unique<ScriptHeap>(*m_gc);
    }
    // What the caller made on the heap must have gone first.
    ~BenchHeap()
    {
        m_heap.reset();
        m_enter.reset();
        m_gc.reset();
        m_frame.reset();
        KKgc::GCHeap::destroy();
    }
    BenchHeap(const BenchHeap&) = delete;
    BenchHeap& operator=(const BenchHeap&) = delete;

    ScriptHeap& heap() { return *m_heap; }
    KKgc::GC& gc() { return *m_gc; }

private:
    std::unique_ptr<KKgc::HeapEnterFrame> m_frame;
    std::unique_ptr<KKgc::GC> m_gc;
    std::unique_ptr<KKgc::GCAutoEnter> m_enter;
    std::unique_ptr<ScriptHeap> m_heap;
};

} // namespace legacy::bench
