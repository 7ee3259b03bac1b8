/*
 * Stores tagged words into slots while keeping reference counts and the marker informed. A store
 * releases the old value, counts the new one, tells the collector and only then writes the word.
 * Clearing and bulk release need no barrier, since the words they leave behind carry no pointer.
 */
#include "gc/barriers/AtomBarriers.h"

#include "gc/collector/GC.h"
#include "gc/collector/RCObject.h"

namespace KKgc {

namespace {

RCObject* countedObjectOf(uintptr_t atom)
{
    uintptr_t tag = atom & AtomTags::kMask;
    if (tag < AtomTags::kObject || tag > AtomTags::kNamespace)
        return nullptr;
    return reinterpret_cast<RCObject*>(atom & ~AtomTags::kMask);
}

void countAndBarrier(GC* gc, const void* container, const uintptr_t* slot, uintptr_t value)
{
    uintptr_t tag = value & AtomTags::kMask;
    // Drops words with nothing to track: tags 0 and 4 to 6, and nulls such as the null object 1,
    // whose pointer part is 0. Tag 7 passes, but gets only the barrier.
    if ((value & ~AtomTags::kMask) == 0 || (tag > AtomTags::kNamespace && tag != AtomTags::kDouble) || tag == 0)
        return;
    if (RCObject* object = countedObjectOf(value))
        object->incRef();
    gc->markingBarrier(container, slot);
}

// Tags 1 to 3, the null of each included.
inline bool isCountedTag(uintptr_t atom) { return (atom & AtomTags::kMask) - AtomTags::kObject <= AtomTags::kNamespace - AtomTags::kObject; }

void release(uintptr_t old)
{
    if (RCObject* object = countedObjectOf(old))
        object->decRef();
}

} // namespace

void atomWriteBarrier(GC* gc, const void* container, uintptr_t* slot, uintptr_t value)
{
    // Numbers and the other words without a count, stored over another: at
    // most a double box to barrier.
    if (!isCountedTag(*slot) && !isCountedTag(value)) [[likely]] {
        if ((value & AtomTags::kMask) == AtomTags::kDouble && (value & ~AtomTags::kMask))
            gc->markingBarrier(container, slot);
        *slot = value;
        return;
    }
    release(*slot);
    countAndBarrier(gc, container, slot, value);
    *slot = value;
}

// If the slot did hold a counted value, that object's count would stay one too high.
void atomWriteBarrierInit(GC* gc, const void* container, uintptr_t* slot, uintptr_t value)
{
    countAndBarrier(gc, container, slot, value);
    *slot = value;
}

void clearAtomSlot(uintptr_t* slot)
{
    release(*slot);
    *slot = 0;
}

// 'fill' is stored uncounted, so it must not point to a counted object.
void releaseAtomRange(uintptr_t* slots, size_t count, uintptr_t fill)
{
    for (size_t i = 0; i < count; ++i) {
        release(slots[i]);
        slots[i] = fill;
    }
}

} // namespace KKgc
