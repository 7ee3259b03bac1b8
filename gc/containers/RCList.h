#pragma once
// A list of counted objects: every item holds a counted reference, released
// when it is removed, cleared or the list destroyed. A list destroyed by a
// finalizing sweep only forgets the items dying in the same sweep: they may
// be finalized already.

#include "gc/containers/TracedList.h"
#include "gc/collector/DyingInSweep.h"
#include "gc/collector/RCObject.h"

namespace KKgc {

struct RCListKind {
    static void storeNew(GC* gc, const void* block, void** slot, const void* value)
    {
        gc->markingBarrier(block, slot);
        if (RCObject* object = rcObjectOf(reinterpret_cast<uintptr_t>(value)))
            object->incRef();
        *slot = const_cast<void*>(value);
    }
    static void overwrite(GC* gc, const void* block, void** slot, const void* value) { GC::writeBarrierRC(gc, block, slot, value); }
    static void* remove(void** slot)
    {
        void* item = *slot;
        if (RCObject* object = rcObjectOf(reinterpret_cast<uintptr_t>(item)); object && !isDyingInSweep(object))
            object->decRef();
        *slot = nullptr;
        return item;
    }
    static void releaseAll(void** slots, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) {
            if (slots[i])
                remove(&slots[i]);
        }
    }
    static void* read(void* item) { return item; }
};

template<class T>
using RCList = TracedList<T, RCListKind>;

} // namespace KKgc
