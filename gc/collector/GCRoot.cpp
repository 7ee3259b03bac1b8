/*
 * Keeps a range of memory registered with a collector as a root. The constructors record the
 * range, pack size and flags into one word and then join the collector's list; the destructor
 * leaves it. With a null collector the root joins no list.
 */
#include "gc/roots/GCRoot.h"

#include "base/vmpi/VMPIAlloc.h"
#include "gc/collector/GCInternal.h"
#include "gc/heap/FixedMalloc.h"
#include "gc/heap/GCHeap.h"

namespace KKgc {

GCRoot::GCRoot(GC* gc, const void* start, size_t size)
    : m_gc(gc)
    , m_start(start)
    , m_sizeAndFlags(uint64_t(size) << 2)
{
    link();
}

GCRoot::GCRoot(GC* gc, bool exact)
    : m_gc(gc)
{
    void* start = nullptr;
    size_t size = 0;
    FixedMalloc* slice = FixedMalloc::slice(3);
    if (slice && slice->findAllocation(this, &start, &size)) {
        m_start = start;
        m_sizeAndFlags = uint64_t(size) << 2;
    }
    if (exact) {
        // An exact root traces itself; its memory is not scanned as well.
        m_start = nullptr;
        m_sizeAndFlags = kExact;
    }
    link();
}

GCRoot::GCRoot(GC* gc, const void* start, Late, bool exact)
    : m_gc(gc)
    , m_start(start)
    , m_sizeAndFlags(kLate | (exact ? kExact : 0))
{
    link();
}

GCRoot::GCRoot(GC* gc, const void* start, size_t size, Tracked)
    : m_gc(gc)
    , m_start(start)
    , m_sizeAndFlags(uint64_t(size) << 2)
    , m_tracked(true)
{
    if (m_gc)
        GCInternal::resizeStoredPieces(m_gc, this);
    link();
}

void GCRoot::link()
{
    if (m_gc)
        GCInternal::addRoot(m_gc, this);
}

GCRoot::~GCRoot()
{
    if (m_gc)
        GCInternal::removeRoot(m_gc, this);
    VMPI_free(m_storedPieces);
}

void GCRoot::set(const void* start, size_t size)
{
    // Queued items that name the old range are blanked before the range changes under them.
    if (m_gc)
        GCInternal::removeRootPendingItems(m_gc, this);
    m_start = start;
    // The size sits above two flag bits, which are carried over: size 24 with low bits 1 gives 97.
    m_sizeAndFlags = (uint64_t(size) << 2) | (m_sizeAndFlags & 3);
    if (m_gc && m_tracked)
        GCInternal::resizeStoredPieces(m_gc, this);
}

} // namespace KKgc
