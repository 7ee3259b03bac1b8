/*
 * Gives each large object its own run of pages, with a header in front, and keeps the objects on a
 * singly linked list. An explicit free returns the pages at once, unless the marker may still read
 * the object; then it is only cleared and stays listed. The sweep in finalize splits the list into
 * survivors and dead objects, runs destructors and queues the dead, whose pages go back through
 * releaseDead.
 */
#include "gc/collector/LargeObjectAllocator.h"

#include "gc/collector/GCInternal.h"
#include "gc/collector/GCObject.h"
#include "gc/heap/GCHeap.h"
#include "gc/sampling/AllocationSampler.h"

#include <cstring>

namespace KKgc {

LargeObjectAllocator::LargeObjectAllocator(GC* gc, uint32_t kindIndex)
    : m_gc(gc)
    , m_partition(kKindIndexPartitions[kindIndex])
{
}

LargeObjectAllocator::~LargeObjectAllocator()
{
    // Only pages are returned here; no object's destructor runs.
    while (LargeObjectHeader* header = m_objects) {
        unlink(header);
        GCInternal::freePagesWithMap(m_gc, header, header->pages(), m_partition);
    }
}

void* LargeObjectAllocator::alloc(size_t size, uint32_t flags)
{
    // Pages with room for the header.
    if (size >= 0xFFFFEFE0u)
        m_gc->heap()->signalObjectTooLarge();
    uint32_t pages = largeObjectPagesFor(size);
    // The object gets all the room up to the end of its last page. LargeObjectHeader::pages()
    // relies on this: for two pages, itemSize plus the header is 8192, and 8192 >> 12 is 2 again.
    uint32_t usable = uint32_t(size_t(pages) * kPageSize - kLargeHeaderBytes);
    // The budget.
    GCInternal::chargeAllocation(m_gc, usable);
    // The pages.
    // Always zeroed: a run a one-word block gave back is not scrubbed
    // (GCAlloc::freeBlockMemory), and every other recycled run is zero already.
    bool zero = true;
    auto* header = static_cast<LargeObjectHeader*>(
        GCInternal::allocPagesWithMap(m_gc, pages, m_partition, PageKind::LargeFirst, zero, flags & GC::kCanFail));
    if (!header)
        return nullptr;
    // The header; a sweep still to come keeps an object born during finalization.
    header->kindTag = 0;
    // Shifting an offset within the page by 12 gives 0, so markByteOf finds the one mark byte for
    // an address in the first page.
    header->bitsShift = kPageShift;
    header->containsPointers = (flags & (GC::kContainsPointers | GC::kRCObject)) ? 1 : 0;
    header->isRefCounted = (flags & GC::kRCObject) ? 1 : 0;
    header->itemSize = usable;
    header->gc = m_gc;
    header->allocator = this;
    header->bits = &header->markByte;
    header->markByte = uint8_t(flags & (MarkBits::kFinalizable | MarkBits::kExactlyTraced));
    // While this allocator itself sweeps no mark is needed: finalize walks a detached list, and a
    // mark set now would stay on the object after the sweep.
    if (m_gc->isFinalizing() && !m_sweeping)
        header->markByte |= MarkBits::kMarked;
    header->flags = 0;
    // Link it into the object list.
    header->next = m_objects;
    m_objects = header;
    m_bytesInUse += usable;
    ++m_objectsAllocated;
    if (AllocationSampler* s = m_gc->sampler()) [[unlikely]]
        s->recordNew(header->object(), usable);
    if (header->containsPointers && !header->isRefCounted && (flags & MarkBits::kExactlyTraced))
        GCInternal::queueNewLargeObject(m_gc, header->object());
    return header->object();
}

// Walks the list from its head, so the cost grows with the number of live objects. A header that
// is not listed changes nothing.
void LargeObjectAllocator::unlink(LargeObjectHeader* header)
{
    LargeObjectHeader** link = &m_objects;
    while (*link && *link != header)
        link = reinterpret_cast<LargeObjectHeader**>(&(*link)->next);
    if (*link)
        *link = static_cast<LargeObjectHeader*>(header->next);
}

void LargeObjectAllocator::free(void* object)
{
    LargeObjectHeader* header = headerOf(object);
    uint8_t bits = header->markByte;
    if (AllocationSampler* s = m_gc->sampler()) [[unlikely]]
        s->recordDelete(object, header->itemSize);
    if (m_gc->isMarking()
        && (m_gc->isFinalizing() || (bits & MarkBits::kColourMask) == MarkBits::kQueued
            || (header->flags & LargeObjectHeader::kContinuationQueued))) {
        // The marker may still read it: only clear it.
        bool keepFirstWord = bits & (MarkBits::kFinalizable | MarkBits::kExactlyTraced);
        // An object with virtual methods keeps its first word, the vtable pointer, because tracing
        // it may still call through it.
        size_t keep = keepFirstWord ? sizeof(void*) : 1;
        std::memset(static_cast<char*>(object) + keep, 0, header->itemSize - keep);
        // The sweep that later finds this object must not run its destructor.
        header->markByte &= uint8_t(~MarkBits::kFinalizable);
        if (bits & MarkBits::kHasWeakRef)
            GCInternal::clearWeakRef(m_gc, object);
        // The object is still listed and counted in m_bytesInUse; a later finalize that finds it
        // unmarked drops it.
        return;
    }
    // The copied stack may replace the real one in the final phase only if no marked object was
    // freed since the copy, so this free has to be reported.
    if (m_gc->isMarking() && (bits & MarkBits::kColourMask) == MarkBits::kMarked)
        GCInternal::noteMarkedObjectFreed(m_gc);
    GCInternal::creditAllocation(m_gc, header->itemSize);
    if (bits & MarkBits::kHasWeakRef)
        GCInternal::clearWeakRef(m_gc, object);
    unlink(header);
    m_bytesInUse -= header->itemSize;
    ++m_objectsFreed;
    // The header lies in these pages, so this comes after its last use.
    GCInternal::freePagesWithMap(m_gc, header, header->pages(), m_partition);
}

void LargeObjectAllocator::finalize()
{
    m_sweeping = true;
    // Detached, so that objects that destructors allocate are not visited.
    LargeObjectHeader* pending = m_objects;
    m_objects = nullptr;
    LargeObjectHeader* survivors = nullptr;
    LargeObjectHeader** survivorsEnd = &survivors;
    while (LargeObjectHeader* header = pending) {
        // Read before the survivor branch overwrites the link.
        pending = static_cast<LargeObjectHeader*>(header->next);
        if (header->markByte & MarkBits::kMarked) {
            // Survivors turn white again, ready for the next mark.
            header->markByte &= uint8_t(~MarkBits::kColourMask);
            header->next = nullptr;
            *survivorsEnd = header;
            survivorsEnd = reinterpret_cast<LargeObjectHeader**>(&header->next);
            continue;
        }
        if (header->markByte & MarkBits::kFinalizable) {
            header->markByte &= uint8_t(~MarkBits::kFinalizable);
            void* object = header->object();
            // Pages arrive zeroed, so a zero first word means that no constructor has set a vtable
            // pointer and there is no destructor to call.
            if (*static_cast<void**>(object))
                static_cast<GCFinalizedObject*>(object)->~GCFinalizedObject();
        }
        if (header->markByte & MarkBits::kHasWeakRef)
            GCInternal::clearWeakRef(m_gc, header->object());
        if (AllocationSampler* s = m_gc->sampler()) [[unlikely]]
            s->recordDelete(header->object(), header->itemSize);
        m_bytesInUse -= header->itemSize;
        ++m_objectsFreed;
        GCInternal::queueDeadLargeObject(m_gc, header);
    }
    *survivorsEnd = m_objects;
    // Objects that destructors allocated follow the survivors: survivors A and B and a new C give
    // A, B, C.
    m_objects = survivors;
    m_sweeping = false;
}

void LargeObjectAllocator::releaseDead(LargeObjectHeader* header)
{
    GCInternal::freePagesWithMap(m_gc, header, header->pages(), m_partition);
}

// Resets only the colour: a mark byte of 0x15 becomes 0x14, so the finalizable and exactly-traced
// bits stay.
void LargeObjectAllocator::clearMarks()
{
    for (LargeObjectHeader* h = m_objects; h; h = static_cast<LargeObjectHeader*>(h->next)) {
        h->markByte &= uint8_t(~MarkBits::kColourMask);
        h->flags &= uint8_t(~LargeObjectHeader::kContinuationQueued);
    }
}

// Traces black objects again to reach children whose queued items were lost. Draining after each
// object keeps the children of the whole list from piling up on the mark stack.
void LargeObjectAllocator::rescanMarked()
{
    for (LargeObjectHeader* h = m_objects; h; h = static_cast<LargeObjectHeader*>(h->next)) {
        if (h->containsPointers && (h->markByte & MarkBits::kColourMask) == MarkBits::kMarked) {
            GCInternal::traceObject(m_gc, h->object(), &h->markByte);
            GCInternal::markDrain(m_gc);
        }
    }
}

} // namespace KKgc
