// The collector's root list, callback list and root memory.

#include "base/vmpi/VMPIAlloc.h"
#include "base/vmpi/VMPIRegisters.h"
#include "base/vmpi/VMPIThreads.h"
#include "gc/collector/GC.h"
#include "gc/heap/FixedMalloc.h"
#include "gc/heap/GCHeap.h"
#include "gc/roots/GCCallback.h"
#include "gc/roots/RootMemory.h"

#include <cstring>
#include <new>

namespace KKgc {

namespace {
constexpr size_t kStackSegmentMinimumBytes = 1000;
}

// The root's m_tracked picks the list here and again in removeRoot, so it must not change while
// the root is listed.
void GC::addRoot(GCRoot* root)
{
    base::SpinLockHolder hold(m_rootLock);
    (root->m_tracked ? m_trackedRoots : m_roots).pushFront(root);
}

void GC::removeRoot(GCRoot* root)
{
    // Items on the mark stacks hold this root's address and would otherwise outlive it.
    removeRootPendingItems(root);
    base::SpinLockHolder hold(m_rootLock);
    (root->m_tracked ? m_trackedRoots : m_roots).remove(root);
    // With its collector cleared, the root's destructor does not try to remove it a second time.
    root->m_gc = nullptr;
}

void GC::removeRootPendingItems(GCRoot* root)
{
    uintptr_t* item = root->m_pendingItem;
    uintptr_t sentinel = reinterpret_cast<uintptr_t>(m_sentinel);
    uintptr_t owner = reinterpret_cast<uintptr_t>(root) | 1;
    if (root->m_queuedGroups) {
        // The pieces stored into wait on either stack, anywhere.
        m_markStack.neutraliseGroups(RangeTag::RootRange, owner, sentinel);
        m_barrierStack.neutraliseGroups(RangeTag::RootRange, owner, sentinel);
        root->m_queuedGroups = 0;
    }
    if (!item)
        return;
    // The protector first (root|1, tag), then the rest of the range above it.
    m_markStack.neutraliseGroupAbove(item, RangeTag::RootRange, owner, sentinel);
    item[0] = sentinel;
    item[-1] = sentinel;
    root->m_pendingItem = nullptr;
}

void GC::addCallback(GCCallback* callback)
{
    m_callbacks.pushFront(callback);
}

void GC::removeCallback(GCCallback* callback)
{
    m_callbacks.remove(callback);
    callback->m_gc = nullptr;
}

void* GC::allocRootMemory(size_t size)
{
    // Leaves room for the 8 bytes added below: 0xFFFFFFF8 + 8 would reach 2^32.
    if (size >= 0xFFFFFFF8u)
        m_heap->signalObjectTooLarge();
    // The 8 bytes in front of the data hold the record's address, which freeRootMemory reads back
    // from there.
    char* block = static_cast<char*>(VMPI_alloc(size + 8, kAllocZero));
    void* data = block + 8;
    void* recordMemory = m_heap->fixedMalloc(3)->alloc(sizeof(RootMemoryRecord), kAllocZero);
    auto* record = new (recordMemory) RootMemoryRecord(this, data, size);
    *reinterpret_cast<RootMemoryRecord**>(block) = record;
    record->m_older = m_rootMemory;
    if (m_rootMemory)
        m_rootMemory->m_newer = record;
    m_rootMemory = record;
    return data;
}

void GC::freeRootMemory(void* memory)
{
    if (!memory)
        return;
    char* block = static_cast<char*>(memory) - 8;
    RootMemoryRecord* record = *reinterpret_cast<RootMemoryRecord**>(block);
    if (record->m_newer)
        record->m_newer->m_older = record->m_older;
    else
        m_rootMemory = record->m_older;
    if (record->m_older)
        record->m_older->m_newer = record->m_newer;
    // The record was built by placement new, so its destructor is called by hand, before the
    // memory it describes is released.
    record->~RootMemoryRecord();
    m_heap->fixedMalloc(3)->free(record);
    VMPI_free(block);
}

// Bump allocation in the top segment, with sizes rounded up to 8: 13 takes 16 bytes. The mark is
// the position before any new segment is pushed, so it may lie in the segment below.
void* GC::stackAlloc(size_t size, void** mark)
{
    if (size > SIZE_MAX - 7)
        m_heap->signalObjectTooLarge();
    size = (size + 7) & ~size_t(7);
    *mark = m_stackPosition;
    // A request for 24 bytes that does not fit gets a segment of 1000, one for 4096 a segment of
    // 4096.
    if (size_t(m_stackSegment->end - m_stackPosition) < size)
        pushStackSegment(size > kStackSegmentMinimumBytes ? size : kStackSegmentMinimumBytes);
    void* memory = m_stackPosition;
    m_stackPosition += size;
    return memory;
}

namespace {

struct BlockingCall {
    GC* gc;
    void (*function)(void*);
    void* argument;
};

// The segment root is made before the thread leaves the collector and destroyed after it
// re-enters, so this part of the stack stays registered for the whole blocking call.
void callBlockedWithStackRoot(void* stackTop, void* argument)
{
    auto* call = static_cast<BlockingCall*>(argument);
    char* top = static_cast<char*>(stackTop);
    size_t size = VMPI_threadStackBase() - reinterpret_cast<uintptr_t>(top);
    // The stack segment from here to the base, scanned by whoever collects.
    RootMemoryRecord segment(call->gc, top, size);
    GCBase::BlockedEntry entry = call->gc->leaveForBlocking();
    call->function(call->argument);
    call->gc->reenterAfterBlocking(entry);
}

} // namespace

// Saving the registers first puts pointers held only in them on the stack, where the segment root
// covers them.
void GC::callWithRegistersSaved(void (*function)(void*), void* argument)
{
    BlockingCall call { this, function, argument };
    VMPI_callWithRegistersSaved(&callBlockedWithStackRoot, &call);
}

void GC::pushStackSegment(size_t bytes)
{
    auto* segment = static_cast<StackSegment*>(VMPI_alloc(sizeof(StackSegment)));
    segment->start = static_cast<char*>(allocRootMemory(bytes));
    segment->end = segment->start + bytes;
    segment->savedPosition = m_stackPosition;
    segment->below = m_stackSegment;
    m_stackSegment = segment;
    m_stackPosition = segment->start;
}

// Frees everything allocated since the mark, so marks are released newest first. A mark equal to a
// segment's end counts as inside it, since stackAlloc returns such a mark when that segment was
// exactly full.
void GC::stackRelease(void* mark)
{
    char* position = static_cast<char*>(mark);
    // Pop whole segments until the mark lies in the top one (the first stays).
    while (m_stackSegment->below && !(position >= m_stackSegment->start && position <= m_stackSegment->end)) {
        StackSegment* top = m_stackSegment;
        m_stackSegment = top->below;
        freeRootMemory(top->start);
        VMPI_free(top);
    }
    m_stackPosition = position;
}

} // namespace KKgc
