#pragma once
// Memory outside the collected heap that holds collected pointers: a range
// scanned conservatively at every collection, or an object that traces
// itself exactly. A late root is scanned only in the final phase of marking
// and gets its size from lateSize(). Roots may be created and destroyed on
// any thread; the collector's root-list lock guards the list.

#include "base/IntrusiveList.h"

#include <cstddef>
#include <cstdint>

namespace KKgc {

class GC;

class GCRoot {
public:
    static constexpr uint32_t kLate = 0x01;
    static constexpr uint32_t kExact = 0x02;

    // A range root.
    GCRoot(GC* gc, const void* start, size_t size);
    // A root covering the object itself: its FixedMalloc slice-3 allocation
    // (the object must be allocated there). With 'exact' it traces itself
    // through gcTrace instead.
    explicit GCRoot(GC* gc, bool exact = false);
    // A late root (its size from lateSize()), optionally exact.
    struct Late { };
    GCRoot(GC* gc, const void* start, Late, bool exact);
    // A range root whose every store of a collected pointer goes through
    // GC::writeBarrierRoot, on the collector's own thread: while a mark runs,
    // the collector reads again only the pieces stored into, not the whole
    // range.
    struct Tracked { };
    GCRoot(GC* gc, const void* start, size_t size, Tracked);

    // Slot order: trace, destructors, size.
    virtual bool gcTrace(GC* gc, size_t cursor) { return false; }
    virtual ~GCRoot();
    virtual size_t lateSize() const { return 0; }

    GCRoot(const GCRoot&) = delete;
    GCRoot& operator=(const GCRoot&) = delete;

    // Removes the root's pending mark-stack items, then sets the range.
    void set(const void* start, size_t size);

    GC* gc() const { return m_gc; }
    const void* start() const { return m_start; }
    size_t size() const { return (m_sizeAndFlags & kLate) ? lateSize() : size_t(m_sizeAndFlags >> 2); }
    uint32_t flags() const { return uint32_t(m_sizeAndFlags & 3); }
    bool isLate() const { return m_sizeAndFlags & kLate; }
    bool isExact() const { return m_sizeAndFlags & kExact; }
    bool isTracked() const { return m_tracked; }

private:
    friend class GC;
    void link();

    GC* m_gc = nullptr;
    GCRoot* m_next = nullptr;
    GCRoot* m_prev = nullptr;
    const void* m_start = nullptr;
    uint64_t m_sizeAndFlags = 0;        // size << 2 | flags
    uintptr_t* m_pendingItem = nullptr; // its protector on the mark stack
    // A tracked root: one byte per piece of the range, set while the piece
    // holds a store the marker has not read yet.
    bool m_tracked = false;
    uint8_t* m_storedPieces = nullptr;
    size_t m_pieceCount = 0;
    // How many of its range groups may wait on the two stacks where its
    // protector does not reach them: every group of a tracked root, the
    // rest of an untracked one scanned without a protector (none: removing
    // it searches neither stack).
    uint32_t m_queuedGroups = 0;

    // The collector's root list.
    using List = base::IntrusiveList<GCRoot, &GCRoot::m_next, &GCRoot::m_prev>;
};

} // namespace KKgc
