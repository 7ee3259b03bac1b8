#pragma once
// The data block of a traced list: a collected object whose first word is
// its trace table, whose second word is the list's length XOR the list
// cookie, and whose items follow. Its capacity comes from the size the
// collector gave it. The collector traces it in slices of 500 items; a store
// into a marked large block has only its item marked again.

#include "gc/collector/GC.h"
#include "gc/collector/GCObject.h"
#include "gc/containers/ListGuard.h"

#include <algorithm>
#include <new>

namespace KKgc {

template<class Kind>
class TracedListData final : public GCSteppedObject {
public:
    static constexpr uint32_t kAllocFlags = GC::kZero | GC::kContainsPointers | GC::kExactlyTraced;
    static constexpr uint32_t kKindIndex = 1;
    static constexpr size_t kItemBytes = sizeof(void*);

    static TracedListData* create(GC* gc, uint32_t items)
    {
        uint64_t extra = uint64_t(std::max(items, ListLimits::kMinCapacity) - 1) * kItemBytes;
        if (extra > UINT32_MAX)
            listTooLarge();
        void* memory = gc->allocExtra(sizeof(TracedListData) + kItemBytes, size_t(extra), kAllocFlags, kKindIndex);
        return new (memory) TracedListData();
    }

    void** items() { return reinterpret_cast<void**>(this + 1); }
    uint32_t capacity() const { return uint32_t((blockSize() - sizeof(TracedListData)) / kItemBytes); }
    size_t blockSize() const { return pageHeaderOf(this)->itemSize; }
    GC* gc() const { return pageHeaderOf(this)->gc; }

    // Marks items [cursor * 500, cursor * 500 + 500); true while more remain.
    bool gcTrace(GC* gc, size_t cursor) override
    {
        uint32_t length = m_guard ^ listCookie();
        uint64_t from = uint64_t(cursor) * ListLimits::kTraceSliceItems;
        if (from >= length)
            return false;
        uint64_t to = std::min<uint64_t>(length, from + ListLimits::kTraceSliceItems);
        void** slots = items();
        for (uint64_t i = from; i < to; ++i)
            gc->markPointer(slots[i]);
        return to < length;
    }
    size_t gcTraceStepOf(size_t offset) const override
    {
        return offset < sizeof(TracedListData) ? 0 : (offset - sizeof(TracedListData)) / kItemBytes / ListLimits::kTraceSliceItems;
    }
    // As gcTrace, an item at or past the length is not marked.
    void gcTraceSlot(GC* gc, size_t offset) override
    {
        if (offset < sizeof(TracedListData))
            return;
        uint64_t index = (offset - sizeof(TracedListData)) / kItemBytes;
        if (index < (m_guard ^ listCookie()))
            gc->markPointer(items()[index]);
    }

    uint32_t m_guard = listCookie();   // the twin of length 0
};

} // namespace KKgc
