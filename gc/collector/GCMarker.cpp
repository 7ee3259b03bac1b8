// Marking: exact and conservative tracing, the mark stack's items, roots,
// the native stack, overflow recovery and the write barrier's slow path.

#include "base/vmpi/VMPIAlloc.h"
#include "gc/collector/GC.h"
#include "gc/collector/GCInternal.h"
#include "gc/collector/GCAlloc.h"
#include "gc/collector/GCObject.h"
#include "gc/collector/LargeObjectAllocator.h"
#include "gc/roots/GCRoot.h"

#include <algorithm>
#include <cstring>

namespace KKgc {

namespace {

bool isLargeObjectPage(const GCPageHeader* header)
{
    return header->bitsShift == kPageShift;
}

// A white or grey item turns black; blacken also counts it as marked.
inline void blackenBits(uint8_t* bits, uint8_t b)
{
    *bits = uint8_t((b & ~MarkBits::kColourMask) | MarkBits::kMarked);
}

inline void blacken(GCPolicyManager& policy, uint8_t* bits, uint8_t b, const GCPageHeader* header)
{
    blackenBits(bits, b);
    policy.addMarked(1, header->itemSize);
}

// An exactly traced object's tracer from 'cursor' to its last step; none
// while the object is not yet constructed (its vtable word still null).
inline void traceToEnd(GC* gc, void* object, size_t cursor)
{
    auto* traced = static_cast<GCTraceableObject*>(object);
    if (!*static_cast<void**>(object))
        return;
    while (traced->gcTrace(gc, cursor))
        ++cursor;
}

// Queues the protector that keeps a large object alive while its scan or
// trace goes on in later steps, and notes it in the header; false without
// room on the stack.
inline bool queueLargeProtector(MarkStack& stack, void* object, LargeObjectHeader* header)
{
    const uintptr_t protector[] = { reinterpret_cast<uintptr_t>(object) | 1, uintptr_t(RangeTag::LargeProtector) };
    if (!stack.pushGroup(protector, 2))
        return false;
    header->flags |= LargeObjectHeader::kContinuationQueued;
    return true;
}

} // namespace

bool GC::pushMarkStack(const void* object)
{
    return m_markStack.push(reinterpret_cast<uintptr_t>(object));
}

void GC::markWhite(const void* object, uint8_t* bits, const GCPageHeader* header)
{
    if (header->containsPointers) {
        *bits |= MarkBits::kQueued;
        if (!m_markStack.push(reinterpret_cast<uintptr_t>(object))) {
            *bits &= uint8_t(~MarkBits::kQueued);
            m_markStackOverflow = true;
        }
        return;
    }
    *bits |= MarkBits::kMarked;
    m_policy.addMarked(1, header->itemSize);
}

void GC::markAtom(uintptr_t atom)
{
    switch (atom & 7) {
    case 1: case 2: case 3: case 4: case 7:
        markPointer(reinterpret_cast<const void*>(atom & ~uintptr_t(7)));
        break;
    default:
        break;
    }
}

// True when the word named an object (now marked or queued), false when it
// named a free item or nothing.
bool GC::markConservativeObject(void* object, uint8_t* bits, bool containsPointers, bool isLarge)
{
    if (*bits & MarkBits::kColourMask)
        return (*bits & MarkBits::kColourMask) != MarkBits::kFree;
    if (!containsPointers) {
        *bits |= MarkBits::kMarked;
        m_policy.addMarked(1, pageHeaderOf(object)->itemSize);
        return true;
    }
    if (!isLarge && m_conservativeBudget > 0) {
        --m_conservativeBudget;
        traceObject(object, bits);
        ++m_conservativeBudget;
        return true;
    }
    *bits |= MarkBits::kQueued;
    if (!m_markStack.push(reinterpret_cast<uintptr_t>(object))) {
        *bits &= uint8_t(~MarkBits::kQueued);
        m_markStackOverflow = true;
    }
    return true;
}

bool GC::markConservativeWord(uintptr_t word, bool interiorAllowed)
{
    switch (m_pageMap.kindOf(word)) {
    case PageKind::Block: {
        auto* block = static_cast<GCBlockHeader*>(pageHeaderOf(reinterpret_cast<void*>(word)));
        auto* allocator = static_cast<GCAlloc*>(block->allocator);
        uintptr_t probe = interiorAllowed ? word : (word & ~uintptr_t(7));
        char* item = allocator->findItem(block, probe);
        if (!item || (!interiorAllowed && reinterpret_cast<uintptr_t>(item) != probe))
            return false;
        return markConservativeObject(item, markByteOf(item), block->containsPointers, false);
    }
    case PageKind::LargeFirst: {
        auto* header = reinterpret_cast<LargeObjectHeader*>(pageHeaderOf(reinterpret_cast<void*>(word)));
        uintptr_t object = reinterpret_cast<uintptr_t>(header->object());
        if (interiorAllowed ? word < object : (word & ~uintptr_t(7)) != object)
            return false;
        return markConservativeObject(header->object(), &header->markByte, header->containsPointers, true);
    }
    case PageKind::LargeContinuation: {
        if (!interiorAllowed)
            return false;
        uintptr_t page = word & ~uintptr_t(kPageSize - 1);
        while (m_pageMap.kindOf(page) == PageKind::LargeContinuation)
            page -= kPageSize;
        auto* header = reinterpret_cast<LargeObjectHeader*>(page);
        return markConservativeObject(header->object(), &header->markByte, header->containsPointers, true);
    }
    case PageKind::None:
        return false;
    }
    return false;
}

__attribute__((no_sanitize("address"))) void GC::scanRange(const void* start, size_t size, RangeTag tag, const void* owner, bool interiorAllowed)
{
    uintptr_t from = (reinterpret_cast<uintptr_t>(start) + 7) & ~uintptr_t(7);
    uintptr_t end = (reinterpret_cast<uintptr_t>(start) + size) & ~uintptr_t(7);
    if (end <= from)
        return;
    if (end - from > kScanPieceBytes) {
        // The rest waits on the mark stack; without room it is scanned here.
        uintptr_t rest = from + kScanPieceBytes;
        const uintptr_t group[] = { reinterpret_cast<uintptr_t>(owner) | 1, (end - rest) | 3, rest | 3, uintptr_t(tag) };
        if (m_markStack.pushGroup(group, 4)) {
            end = rest;
            // An untracked root's rest lies above its protector, which
            // finds it; only a tracked root or one without a protector
            // needs the stacks searched when it goes.
            if (tag == RangeTag::RootRange) {
                auto* root = static_cast<GCRoot*>(const_cast<void*>(owner));
                if (root->m_tracked || !root->m_pendingItem)
                    ++root->m_queuedGroups;
            }
        }
    }
    if (tag == RangeTag::StackRange)
        m_policy.addStackWords((end - from) / sizeof(uintptr_t));
    if (tag == RangeTag::RootRange) {
        m_policy.addRootWords((end - from) / sizeof(uintptr_t));
        auto* root = static_cast<GCRoot*>(const_cast<void*>(owner));
        if (root->m_storedPieces)
            clearStoredPieces(root, from, end);
    }
    if (owner == &m_stackSnapshot) {
        // The copy of the stack: a word that named no object is cleared, so
        // that the final phase reads the stack word again whatever it holds.
        for (uintptr_t p = from; p < end; p += sizeof(uintptr_t)) {
            auto* word = reinterpret_cast<uintptr_t*>(p);
            if (!markConservativeWord(*word, interiorAllowed))
                *word = 0;
        }
        return;
    }
    for (uintptr_t p = from; p < end; p += sizeof(uintptr_t))
        markConservativeWord(*reinterpret_cast<const uintptr_t*>(p), interiorAllowed);
}

void GC::traceObject(void* object, uint8_t* bits)
{
    uint8_t b = *bits;
    GCPageHeader* header = pageHeaderOf(object);
    bool large = isLargeObjectPage(header);
    blacken(m_policy, bits, b, header);
    if (!(b & MarkBits::kExactlyTraced)) {
        if (large && header->itemSize > kScanPieceBytes) {
            auto* largeHeader = reinterpret_cast<LargeObjectHeader*>(header);
            if (!(largeHeader->flags & LargeObjectHeader::kContinuationQueued))
                queueLargeProtector(m_markStack, object, largeHeader);
        }
        scanRange(object, header->itemSize, RangeTag::LargeObjectRange, object, false);
        return;
    }
    if (!large) {
        traceToEnd(this, object, 0);
        return;
    }
    // A large object's later steps wait on the mark stack, one at a time.
    auto* traced = static_cast<GCTraceableObject*>(object);
    if (!*static_cast<void**>(object) || !traced->gcTrace(this, 0))
        return;
    const uintptr_t next[] = { 1 * 4 + 1, reinterpret_cast<uintptr_t>(object) | 3, uintptr_t(RangeTag::LargeTraceContinuation) };
    if (queueLargeProtector(m_markStack, object, reinterpret_cast<LargeObjectHeader*>(header)) && m_markStack.pushGroup(next, 3))
        return;
    // Without room on the stack it finishes here.
    traceToEnd(this, object, 1);
}

void GC::handleTag(uintptr_t tag)
{
    switch (RangeTag(tag)) {
    case RangeTag::LargeTraceContinuation: {
        auto* object = reinterpret_cast<GCTraceableObject*>(m_markStack.pop() & ~uintptr_t(3));
        size_t cursor = m_markStack.pop() >> 2;
        const uintptr_t next[] = { (cursor + 1) * 4 + 1, reinterpret_cast<uintptr_t>(object) | 3, tag };
        if (!m_markStack.pushGroup(next, 3)) {
            traceToEnd(this, object, cursor);
            return;
        }
        uintptr_t* pushed = m_markStack.topAddress();
        if (!object->gcTrace(this, cursor)) {
            uintptr_t sentinel = reinterpret_cast<uintptr_t>(m_sentinel);
            pushed[0] = pushed[-1] = pushed[-2] = sentinel;
        }
        return;
    }
    case RangeTag::StackRange:
    case RangeTag::LargeObjectRange:
    case RangeTag::RootRange: {
        uintptr_t start = m_markStack.pop() & ~uintptr_t(3);
        uintptr_t size = m_markStack.pop() & ~uintptr_t(3);
        uintptr_t owner = m_markStack.pop() & ~uintptr_t(3);
        if (RangeTag(tag) == RangeTag::RootRange) {
            // Counted as scanRange counts: a protector below reaches the rest.
            auto* root = reinterpret_cast<GCRoot*>(owner);
            if (root->m_tracked || !root->m_pendingItem)
                root->m_queuedGroups -= root->m_queuedGroups ? 1 : 0;
        }
        scanRange(reinterpret_cast<const void*>(start), size, RangeTag(tag), reinterpret_cast<const void*>(owner),
            RangeTag(tag) == RangeTag::StackRange);
        return;
    }
    case RangeTag::RootProtector: {
        auto* root = reinterpret_cast<GCRoot*>(m_markStack.pop() & ~uintptr_t(3));
        root->m_pendingItem = nullptr;
        return;
    }
    case RangeTag::LargeProtector: {
        void* object = reinterpret_cast<void*>(m_markStack.pop() & ~uintptr_t(3));
        LargeObjectAllocator::headerOf(object)->flags &= uint8_t(~LargeObjectHeader::kContinuationQueued);
        return;
    }
    case RangeTag::LargeTraceStep:
    case RangeTag::LargeTraceSlot: {
        uintptr_t object = m_markStack.pop() & ~uintptr_t(3);
        size_t payload = m_markStack.pop() >> 2;
        traceStepItem(RangeTag(tag), object, payload);
        return;
    }
    }
}

// The object may have been freed since it was queued: only a marked object
// traced in steps that still starts there is traced.
void GC::traceStepItem(RangeTag tag, uintptr_t object, size_t payload)
{
    if (m_pageMap.kindOf(object) != PageKind::LargeFirst)
        return;
    auto* header = reinterpret_cast<LargeObjectHeader*>(pageHeaderOf(reinterpret_cast<void*>(object)));
    if (reinterpret_cast<uintptr_t>(header->object()) != object || !(header->flags & LargeObjectHeader::kTracedInSteps)
        || (header->markByte & MarkBits::kColourMask) != MarkBits::kMarked || !*reinterpret_cast<void**>(object))
        return;
    auto* stepped = reinterpret_cast<GCSteppedObject*>(object);
    if (tag == RangeTag::LargeTraceSlot)
        stepped->gcTraceSlot(this, payload);
    else
        (void)stepped->gcTrace(this, payload);
}

// traceObject with the small exactly traced object's path in line; that
// path counts the object in the collector's own count.
inline void GC::traceQueued(void* object)
{
    uint8_t* bits = markByteOf(object);
    uint8_t b = *bits;
    if ((b & MarkBits::kColourMask) == MarkBits::kFree)
        return;
    GCPageHeader* header = pageHeaderOf(object);
    if (!(b & MarkBits::kExactlyTraced) || isLargeObjectPage(header)) {
        traceObject(object, bits);
        return;
    }
    blackenBits(bits, b);
    ++m_markedObjects;
    m_markedBytes += header->itemSize;
    traceToEnd(this, object, 0);
}

// Objects popped wait in a short ring, fetched into the cache meanwhile, and
// are traced as they leave it; the ring is emptied before returning, so a
// false answer still means both the stack and the ring are empty. A tag goes
// back on the stack until the ring is empty: the objects popped before it
// are traced, and what they push marked, before its group, in stack order
// (a tracer may remove a root whose range waits under them).
bool GC::markItems(uint32_t count)
{
    // A step the barrier queued may be traced from here on: the next store into it queues it again.
    m_lastStepObject = nullptr;
    constexpr uint32_t kAhead = 8;
    void* ring[kAhead];
    uint32_t next = 0, held = 0;
    uint32_t i = 0;
    for (; i < count && !m_markStack.isEmpty(); ++i) {
        uintptr_t word = m_markStack.pop();
        if (isTagWord(word)) {
            if (held) {
                m_markStack.pushInSegment(word);   // into the slot it was popped from
                for (uint32_t k = 0; k < held; ++k)
                    traceQueued(ring[(next + k) % held]);
                held = next = 0;
                continue;
            }
            handleTag(word);
            continue;
        }
        if (!word)
            continue;
        void* object = reinterpret_cast<void*>(word);
        __builtin_prefetch(object);
        if (held < kAhead) {
            ring[held++] = object;
            continue;
        }
        void* oldest = ring[next];
        ring[next] = object;
        next = (next + 1) % kAhead;
        traceQueued(oldest);
    }
    for (uint32_t k = 0; k < held; ++k)
        traceQueued(ring[(next + k) % held]);
    m_policy.addMarked(m_markedObjects, m_markedBytes);
    m_markedObjects = m_markedBytes = 0;
    return i == count || !m_markStack.isEmpty();
}

void GC::markDrain()
{
    while (markItems(UINT32_MAX)) {
    }
}

void GC::rescanHeap()
{
    for (auto& byKind : m_allocators)
        for (auto& byClass : byKind)
            for (QuickList* a : byClass)
                if (isMade(a))
                    GCAlloc::of(a)->rescanMarked();
    for (LargeObjectAllocator* a : m_largeAllocators)
        a->rescanMarked();
}

void GC::drainWithOverflowHandling()
{
    markDrain();
    while (m_markStackOverflow) {
        m_markStackOverflow = false;
        m_fullRootScanDue = true;
        rescanHeap();
        flushBarrierStack();
        markDrain();
    }
}

// The barrier stack holds objects and the groups of tracked roots' pieces
// (which keep their order). An object without room turns white again, found
// by the rescan through its marked referrers; a piece without room stays
// marked as stored into, and the final phase reads it.
void GC::moveBarrierItem()
{
    uintptr_t word = m_barrierStack.pop();
    if (isTagWord(word)) {
        // A root's piece (three payload words) or a large object's step or slot (two).
        uint32_t count = RangeTag(word) == RangeTag::RootRange ? 4 : 3;
        uintptr_t group[4];
        group[count - 1] = word;
        for (uint32_t i = count - 1; i-- > 0;)
            group[i] = m_barrierStack.pop();
        bool moved = m_markStack.pushGroup(group, count);
        if (!moved && RangeTag(word) == RangeTag::RootRange) {
            m_storedPiecesUnqueued = true;   // the piece stays marked as stored into
        } else if (!moved) {
            // No room: the object is greyed whole, found again by the rescan.
            uintptr_t object = group[1] & ~uintptr_t(3);
            *markByteOf(reinterpret_cast<void*>(object)) &= uint8_t(~MarkBits::kColourMask);
            m_markStackOverflow = true;
        }
        return;
    }
    if (m_markStack.push(word))
        return;
    if (word)
        *markByteOf(reinterpret_cast<void*>(word)) &= uint8_t(~MarkBits::kQueued);
    m_markStackOverflow = true;
}

void GC::flushBarrierStack()
{
    while (!m_barrierStack.isEmpty())
        moveBarrierItem();
    m_barrierStack.clear();
}

bool GC::moveBarrierSegment()
{
    if (m_barrierStack.isEmpty())
        return false;
    for (size_t i = 0; i < MarkStack::kWordsPerSegment && !m_barrierStack.isEmpty(); ++i)
        moveBarrierItem();
    return true;
}

// Tracked roots are range roots, never late; after the final phase's drain
// only a piece without a queued group can still be marked stored into.
void GC::scanRoots(bool late, bool drainAfterEach, TrackedPieces pieces)
{
    if (!late)
        markPointer(m_sentinel);
    ++m_markDepth;
    {
        base::SpinLockHolder hold(m_rootLock);
        bool tracked = !late && (pieces != TrackedPieces::Stored || m_storedPiecesUnqueued);
        for (GCRoot::List* list : { &m_roots, &m_trackedRoots }) {
            if (list == &m_trackedRoots && !tracked)
                break;
            for (GCRoot* root : *list) {
                scanRoot(root, late, pieces);
                if (drainAfterEach)
                    markDrain();
            }
        }
    }
    --m_markDepth;
}

void GC::scanRoot(GCRoot* root, bool late, TrackedPieces pieces)
{
    if (root->isExact())
        root->gcTrace(this, 0);
    if (root->m_storedPieces && pieces == TrackedPieces::Stored && !late) {
        scanStoredPieces(root);
    } else if (root->m_storedPieces && pieces == TrackedPieces::Queued && !late) {
        queueTrackedRoot(root);
    } else if (root->m_start && root->isLate() == late) {
        size_t size = root->size();
        if (size > kScanPieceBytes) {
            removeRootPendingItems(root);
            const uintptr_t protector[] = { reinterpret_cast<uintptr_t>(root) | 1, uintptr_t(RangeTag::RootProtector) };
            if (m_markStack.pushGroup(protector, 2))
                root->m_pendingItem = m_markStack.topAddress();
        }
        scanRange(root->m_start, size, RangeTag::RootRange, root, false);
    }
}

// A tracked root's pieces are counted from its start rounded up to a word,
// as scanRange reads it, so that each piece it reads is one piece here.
namespace {

uintptr_t firstWordOf(const GCRoot* root)
{
    return (reinterpret_cast<uintptr_t>(root->start()) + 7) & ~uintptr_t(7);
}

} // namespace

void GC::clearStoredPieces(GCRoot* root, uintptr_t from, uintptr_t end)
{
    uintptr_t first = firstWordOf(root);
    if (from < first || (from - first) % kScanPieceBytes)
        return;
    size_t last = std::min(root->m_pieceCount, (end - first + kScanPieceBytes - 1) / kScanPieceBytes);
    for (size_t i = (from - first) / kScanPieceBytes; i < last; ++i)
        root->m_storedPieces[i] = 0;
}

void GC::scanStoredPieces(GCRoot* root)
{
    uintptr_t first = firstWordOf(root);
    uintptr_t end = (reinterpret_cast<uintptr_t>(root->start()) + root->size()) & ~uintptr_t(7);
    for (size_t i = 0; i < root->m_pieceCount; ++i) {
        if (!root->m_storedPieces[i])
            continue;
        uintptr_t piece = first + i * kScanPieceBytes;
        scanRange(reinterpret_cast<const void*>(piece), std::min<uintptr_t>(kScanPieceBytes, end - piece), RangeTag::RootRange, root, false);
    }
}

// The whole range waits, as stored into, with what the barrier queued: the
// increments read it, and a store into a piece already read queues that
// piece again. Without room the final phase reads it.
void GC::queueTrackedRoot(GCRoot* root)
{
    std::memset(root->m_storedPieces, 1, root->m_pieceCount);
    uintptr_t first = firstWordOf(root);
    uintptr_t end = (reinterpret_cast<uintptr_t>(root->start()) + root->size()) & ~uintptr_t(7);
    queueRootGroup(root, first, end - first);
}

// One range group of a tracked root, on the barrier stack or else the mark
// stack; without room on either its pieces stay marked as stored into and
// the final phase reads them.
void GC::queueRootGroup(GCRoot* root, uintptr_t start, uintptr_t size)
{
    const uintptr_t group[] = { reinterpret_cast<uintptr_t>(root) | 1, size | 3, start | 3, uintptr_t(RangeTag::RootRange) };
    if (m_barrierStack.pushGroup(group, 4) || m_markStack.pushGroup(group, 4))
        ++root->m_queuedGroups;
    else
        m_storedPiecesUnqueued = true;
}

void GC::resizeStoredPieces(GCRoot* root)
{
    VMPI_free(root->m_storedPieces);
    root->m_storedPieces = nullptr;
    root->m_pieceCount = 0;
    uintptr_t first = firstWordOf(root);
    uintptr_t end = (reinterpret_cast<uintptr_t>(root->start()) + root->size()) & ~uintptr_t(7);
    if (!root->start() || end <= first)
        return;
    size_t count = (end - first + kScanPieceBytes - 1) / kScanPieceBytes;
    root->m_storedPieces = static_cast<uint8_t*>(VMPI_alloc(count, base::kAllocZero));
    root->m_pieceCount = count;
    // A range set during a mark has not been read: all of it is stored into,
    // and waits for the increments when set on the collector's thread before
    // the final phase (else for the final phase).
    if (!isMarking())
        return;
    bool owner = isOwnedByCurrentThread();
    if (owner && !isFinishingCycle()) {
        queueTrackedRoot(root);
        return;
    }
    std::memset(root->m_storedPieces, 1, count);
    if (owner) {
        m_storedPiecesUnqueued = true;
        return;
    }
    // Another thread: the root scans read the flag under the same lock.
    base::SpinLockHolder hold(m_rootLock);
    m_storedPiecesUnqueued = true;
}

void GC::rootStoreHit(GCRoot* root, const void* slot)
{
    if (isFinishingCycle() || !root->m_storedPieces)
        return;
    uintptr_t first = firstWordOf(root);
    uintptr_t address = reinterpret_cast<uintptr_t>(slot);
    size_t index = (address - first) / kScanPieceBytes;
    if (address < first || index >= root->m_pieceCount || root->m_storedPieces[index])
        return;
    root->m_storedPieces[index] = 1;
    uintptr_t piece = first + index * kScanPieceBytes;
    uintptr_t end = (reinterpret_cast<uintptr_t>(root->start()) + root->size()) & ~uintptr_t(7);
    queueRootGroup(root, piece, std::min<uintptr_t>(kScanPieceBytes, end - piece));
}

void GC::clearRootPendingItems()
{
    base::SpinLockHolder hold(m_rootLock);
    for (GCRoot::List* list : { &m_roots, &m_trackedRoots }) {
        for (GCRoot* root : *list) {
            root->m_pendingItem = nullptr;
            root->m_queuedGroups = 0;
        }
    }
}

// ---- Write barrier ----

void GC::writeBarrierMark(const void* container, const void* slot)
{
    uint8_t* bits = markByteOf(container);
    if ((*bits & MarkBits::kColourMask) == MarkBits::kMarked) {
        if (slot && queueLargeStep(container, slot))
            return;
        *bits ^= MarkBits::kColourMask;
        writeBarrierHit(container);
    }
}

// A marked large object traced in steps stays black; the slot stored into
// is queued to be marked again, or the step that holds it once many of its
// slots were. False when the object is not such an object or no stack has
// room (the caller greys it whole).
bool GC::queueLargeStep(const void* container, const void* slot)
{
    GCPageHeader* page = pageHeaderOf(container);
    if (!isLargeObjectPage(page))
        return false;
    auto* header = reinterpret_cast<LargeObjectHeader*>(page);
    if (!(header->flags & LargeObjectHeader::kTracedInSteps) || !*static_cast<void* const*>(container))
        return false;
    // A barrier may name an owner whose slot lies elsewhere: only a slot of the object itself has a step.
    size_t offset = size_t(static_cast<const char*>(slot) - static_cast<const char*>(container));
    if (slot < container || offset >= header->itemSize)
        return false;
    if (isFinishingCycle())
        return true;   // marking is complete
    size_t step = static_cast<const GCSteppedObject*>(container)->gcTraceStepOf(offset);
    if (container != m_lastStepObject || step != m_lastStep) {
        m_lastStepObject = container;
        m_lastStep = step;
        m_slotsInLastStep = 0;
        m_lastStepQueuedWhole = false;
        m_lastSlot = nullptr;
    } else if (m_lastStepQueuedWhole || slot == m_lastSlot) {
        return true;
    }
    if (++m_slotsInLastStep >= kSlotsBeforeStep) {
        m_lastStepQueuedWhole = queueStepItem(RangeTag::LargeTraceStep, step, container);
        return m_lastStepQueuedWhole;
    }
    m_lastSlot = slot;
    if (queueStepItem(RangeTag::LargeTraceSlot, offset, container))
        return true;
    m_lastStepObject = nullptr;
    return false;
}

bool GC::queueStepItem(RangeTag tag, size_t payload, const void* container)
{
    const uintptr_t group[] = { payload * 4 + 1, reinterpret_cast<uintptr_t>(container) | 3, uintptr_t(tag) };
    return m_barrierStack.pushGroup(group, 3) || m_markStack.pushGroup(group, 3);
}

// Queued at once, the object is traced by the increments (in steps, when
// it is traced so), not by the final phase that would find it through a
// root: a huge array made during the mark would cost that phase its whole
// trace. It holds nothing but what was stored into it since, and every such
// store passes the barrier.
void GC::queueNewLargeObject(const void* object)
{
    if (m_state != CollectionState::Marking)
        return;
    uint8_t* bits = markByteOf(object);
    *bits |= MarkBits::kQueued;
    uintptr_t word = reinterpret_cast<uintptr_t>(object);
    if (m_markStack.push(word) || m_barrierStack.push(word))
        m_markDrained = false;   // so an increment traces it before the mark may finish
    else
        *bits &= uint8_t(~MarkBits::kQueued);   // white: the final phase finds it as before
}

void GC::writeBarrierHit(const void* container)
{
    uint8_t* bits = markByteOf(container);
    if (isFinishingCycle()) {
        // Marking is complete: black again.
        *bits = uint8_t((*bits & ~MarkBits::kColourMask) | MarkBits::kMarked);
        return;
    }
    uintptr_t word = reinterpret_cast<uintptr_t>(container);
    if (m_barrierStack.push(word) || m_markStack.push(word))
        return;
    *bits &= uint8_t(~MarkBits::kQueued);
    m_markStackOverflow = true;
}

} // namespace KKgc
