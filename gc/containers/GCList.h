#pragma once
// A list of collected pointers; stores go through the write barrier.

#include "gc/containers/TracedList.h"

namespace KKgc {

struct GCListKind {
    static void storeNew(GC* gc, const void* block, void** slot, const void* value) { GC::writeBarrier(gc, block, slot, value); }
    static void overwrite(GC* gc, const void* block, void** slot, const void* value) { GC::writeBarrier(gc, block, slot, value); }
    static void* remove(void** slot)
    {
        void* item = *slot;
        *slot = nullptr;
        return item;
    }
    static void releaseAll(void** slots, uint32_t count) { std::memset(slots, 0, size_t(count) * sizeof(void*)); }
    static void* read(void* item) { return item; }
};

template<class T>
using GCList = TracedList<T, GCListKind>;

} // namespace KKgc
