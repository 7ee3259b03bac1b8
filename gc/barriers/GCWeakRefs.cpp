// Weak references and the collector's weak-reference table.

#include "gc/barriers/GCWeakRef.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCInternal.h"
#include "gc/collector/GCAlloc.h"

#include <new>

namespace KKgc {

namespace {

bool isMarked(const void* object)
{
    return *markByteOf(object) & MarkBits::kMarked;
}

bool isLargeObject(const void* object)
{
    return pageHeaderOf(object)->bitsShift == kPageShift;
}

} // namespace

void* GCWeakRef::get() const
{
    void* referent = m_referent;
    if (referent) {
        GC* gc = pageHeaderOf(referent)->gc;
        if (gc->isPresweep() && !(*markByteOf(referent) & MarkBits::kColourMask))
            gc->markPointer(referent);
    }
    return referent;
}

GCWeakRef* GC::nullWeakRef()
{
    if (!m_nullWeakRef)
        m_nullWeakRef = new (alloc(sizeof(GCWeakRef), kZero)) GCWeakRef(nullptr);
    return m_nullWeakRef;
}

GCWeakRef* GC::getWeakRef(const void* object)
{
    if (!object)
        return nullWeakRef();
    uintptr_t key = reinterpret_cast<uintptr_t>(object);
    // One weak reference per object.
    if (uintptr_t existing = m_weakRefs.get(key))
        return reinterpret_cast<GCWeakRef*>(existing);
    // An object the sweep is about to free gets the null reference.
    if (isFinishingCycle() && !isMarked(object))
        return nullWeakRef();
    // A new reference, recorded in the table and in the object's mark bits.
    void* memory = alloc(sizeof(GCWeakRef), kZero);
    auto* ref = new (memory) GCWeakRef(object);
    if (!m_weakRefs.put(key, reinterpret_cast<uintptr_t>(ref))) {
        // Only while aborting: an untracked weak reference would outlive its referent.
        ref->m_referent = nullptr;
        return nullWeakRef();
    }
    *markByteOf(object) |= MarkBits::kHasWeakRef;
    if (!isLargeObject(object))
        static_cast<GCBlockHeader*>(pageHeaderOf(object))->flags |= GCBlockHeader::kHasWeakRefs;
    return ref;
}

void GC::clearWeakRef(const void* object, bool shrink)
{
    uintptr_t value = m_weakRefs.remove(reinterpret_cast<uintptr_t>(object), shrink);
    if (value)
        reinterpret_cast<GCWeakRef*>(value)->m_referent = nullptr;
    *markByteOf(object) &= uint8_t(~MarkBits::kHasWeakRef);
}

void GC::sweepWeakRefs()
{
    markPointer(m_nullWeakRef);   // null is ignored
    GCHashtable::Entry* entries = m_weakRefs.entries();
    for (uint32_t i = 0; i < m_weakRefs.capacity(); ++i) {
        uintptr_t key = entries[i].key;
        if (key <= GCHashtable::kDeletedKey)
            continue;
        const void* referent = reinterpret_cast<const void*>(key);
        if (isMarked(referent))
            markPointer(reinterpret_cast<void*>(entries[i].value));
        else
            clearWeakRef(referent, false);
    }
    if (uint64_t(m_weakRefs.liveCount()) * 5 < m_weakRefs.capacity())
        m_weakRefs.grow(true);
}

} // namespace KKgc
