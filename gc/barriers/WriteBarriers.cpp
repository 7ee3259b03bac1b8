// The barriers' out-of-line parts: finding containers, counting stores and
// slot moves.

#include "gc/collector/GC.h"
#include "gc/collector/RCObject.h"

#include <algorithm>
#include <cstring>

namespace KKgc {

namespace {

uintptr_t wordAt(const void* slot)
{
    return *static_cast<const uintptr_t*>(slot);
}

// Re-greys 'container' when it is a marked large object with pointers: one
// traced in pieces could miss a moved pointer.
void moveBarrier(GC* gc, const void* container)
{
    if (!container || !gc->isMarking())
        return;
    GCPageHeader* header = pageHeaderOf(container);
    if (header->itemSize <= kLargestSmallObject || !header->containsPointers)
        return;
    gc->markingBarrier(container);
}

// Storing the value the slot holds changes neither its count nor the zero-count table.
void storeCounted(void* slot, const void* value)
{
    uintptr_t old = wordAt(slot);
    if (old == reinterpret_cast<uintptr_t>(value))
        return;
    if (RCObject* object = rcObjectOf(old))
        object->decRef();
    *static_cast<const void**>(slot) = value;
    if (RCObject* object = rcObjectOf(reinterpret_cast<uintptr_t>(value)))
        object->incRef();
}

} // namespace

void GC::writeBarrierHitAt(GC* gc, const void* address)
{
    if (!gc->isMarking())
        return;
    uintptr_t container = gc->findBeginning(reinterpret_cast<uintptr_t>(address));
    if (container)
        gc->writeBarrierMark(reinterpret_cast<const void*>(container), address);
}

void GC::writeBarrierRC(GC* gc, const void* container, void* slot, const void* value)
{
    if (gc->isMarking())
        gc->writeBarrierMark(container, slot);
    storeCounted(slot, value);
}

void GC::writeBarrierRCFindContainer(void* slot, const void* value)
{
    if (reinterpret_cast<uintptr_t>(value) >= 8) {
        GC* gc = pageHeaderOf(value)->gc;
        if (gc->isMarking())
            writeBarrierHitAt(gc, slot);
    }
    storeCounted(slot, value);
}

void GC::writeBarrierRCClear(void* slot)
{
    if (RCObject* old = rcObjectOf(wordAt(slot)))
        old->decRef();
    *static_cast<void**>(slot) = nullptr;
}

void GC::moveSlots(GC* gc, const void* container, size_t toOffset, size_t fromOffset, size_t count, bool zeroVacated)
{
    if (toOffset == fromOffset || count == 0)
        return;
    moveBarrier(gc, container);
    char* base = static_cast<char*>(const_cast<void*>(container));
    size_t bytes = count * sizeof(void*);
    std::memmove(base + toOffset, base + fromOffset, bytes);
    if (!zeroVacated)
        return;
    // The part of the source range the destination does not cover.
    size_t fromEnd = fromOffset + bytes, toEnd = toOffset + bytes;
    if (toOffset > fromOffset)
        std::memset(base + fromOffset, 0, std::min(toOffset, fromEnd) - fromOffset);
    else
        std::memset(base + std::max(toEnd, fromOffset), 0, fromEnd - std::max(toEnd, fromOffset));
}

void GC::reverseSlots(GC* gc, const void* container, size_t offset, size_t count)
{
    if (!container || count < 2)
        return;
    moveBarrier(gc, container);
    auto* slots = reinterpret_cast<uintptr_t*>(static_cast<char*>(const_cast<void*>(container)) + offset);
    std::reverse(slots, slots + count);
}

} // namespace KKgc
