#pragma once
// The process's page heap and a collector on it for a tool's main thread,
// made and torn down in order: the heap, its enter frame, the collector and
// the collector's entry.

#include "gc/collector/GC.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"

#include <cstdint>

namespace qorex::tvxrun {

struct ToolHeap {
    // 'gcMode' 0: the collector's default mode.
    explicit ToolHeap(uint32_t gcMode);
    ToolHeap(const ToolHeap&) = delete;
    ToolHeap& operator=(const ToolHeap&) = delete;

    struct PageHeap {
        PageHeap();
        ~PageHeap();
    };

    PageHeap heap;
    KKgc::HeapEnterFrame frame;
    KKgc::GC gc;
    KKgc::GCAutoEnter enter { &gc };
};

} // namespace qorex::tvxrun
