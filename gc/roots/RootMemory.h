#pragma once
// Root memory a collector hands out: system-heap memory that is itself a
// late root, with a word in front pointing back to its record; and the
// segments of temporary root memory that GC::stackAlloc hands out in stack
// order.

#include "gc/roots/GCRoot.h"

#include <cstddef>

namespace KKgc {

struct RootMemoryRecord final : GCRoot {
    RootMemoryRecord(GC* gc, void* data, size_t size) : GCRoot(gc, data, Late {}, false), m_data(data), m_size(size) { }
    size_t lateSize() const override { return m_size; }

    void* m_data;
    size_t m_size;
    RootMemoryRecord* m_newer = nullptr;
    RootMemoryRecord* m_older = nullptr;
};

struct StackSegment {
    char* start;
    char* end;
    char* savedPosition;   // position in the segment below
    StackSegment* below;
};

} // namespace KKgc
