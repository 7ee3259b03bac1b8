#include "gc/collector/ZeroCountTable.h"

#include "base/vmpi/VMPILog.h"
#include "base/vmpi/VMPIRegisters.h"
#include "base/vmpi/VMPIThreads.h"
#include "base/vmpi/VMPITime.h"
#include "gc/collector/GCInternal.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCHeap.h"
#include "gc/collector/RCObject.h"
#include "gc/sampling/CollectorPhases.h"

#include <cstring>

namespace KKgc {

namespace {

constexpr uint32_t kPagesPerBlock = uint32_t(ZeroCountTable::kBlockBytes / kPageSize);
constexpr uint32_t kPagesPerDirectory = uint32_t(ZeroCountTable::kDirectoryBytes / kPageSize);
constexpr uint32_t kPartition = GCHeap::kGCMetadataPartition;
constexpr uint32_t kLeaveTableMask = countword::kLeaveTableMask;
constexpr uint32_t kEnterTableMask = countword::kEnterTableMask;

RCObject* asObject(void* entry) { return static_cast<RCObject*>(entry); }

template<class Step>
__attribute__((noinline)) void inCollectorPhase(AllocationSampler* sampler, CollectorPhase phase, const Step& step)
{
    SamplerPhaseFrame frame(sampler, phase);
    step();
}

} // namespace

ZeroCountTable::ZeroCountTable(GC* gc)
    : m_gc(gc)
{
    m_directory = static_cast<void***>(GCInternal::allocPages(gc, kPagesPerDirectory, kPartition, GCHeap::kExpand | GCHeap::kZero));
    m_pinnedDirectory = static_cast<void***>(GCInternal::allocPages(gc, kPagesPerDirectory, kPartition, GCHeap::kExpand | GCHeap::kZero));
    void** block = static_cast<void**>(GCInternal::allocPages(gc, kPagesPerBlock, kPartition, GCHeap::kExpand));
    m_directory[0] = block;
    m_cursor = 1;
    m_blockBase = m_top = block;
    // Without deferred counting every addition takes the slow path, which does nothing.
    m_limit = gc->config().deferredRefCounting ? block + kEntriesPerBlock : block;
}

ZeroCountTable::~ZeroCountTable()
{
    for (uint32_t i = 0; i < m_cursor; ++i)
        GCInternal::freePages(m_gc, m_directory[i], kPagesPerBlock, kPartition);
    for (uint32_t i = 0; i < m_pinnedCursor; ++i)
        GCInternal::freePages(m_gc, m_pinnedDirectory[i], kPagesPerBlock, kPartition);
    releaseSpareBlocks();
    GCInternal::freePages(m_gc, m_directory, kPagesPerDirectory, kPartition);
    GCInternal::freePages(m_gc, m_pinnedDirectory, kPagesPerDirectory, kPartition);
}

void ZeroCountTable::remove(RCObject* object, uint32_t index)
{
    void** slot = &m_directory[index / kEntriesPerBlock][index % kEntriesPerBlock];
    if (index / kEntriesPerBlock < m_cursor && *slot == object) {
        *slot = nullptr;
        // The newest entry of the active block gives its place back: an
        // object counted as soon as it is made (stored straight into its
        // owner) then costs the table no room, and the reaps come only as
        // often as objects really wait at zero. Not during a reap, which
        // walks down from the top, nor while a sweep holds the fast path shut
        // at the top.
        if (slot + 1 == m_top && m_top > m_blockBase && !m_reaping && !m_sweeping) {
            --m_top;
            --m_count;
        }
        return;
    }
    // During a reap the object may already sit in the pinned area.
    if (m_reaping && index / kEntriesPerBlock < m_pinnedCursor) {
        slot = &m_pinnedDirectory[index / kEntriesPerBlock][index % kEntriesPerBlock];
        if (*slot == object)
            *slot = nullptr;
    }
}

void** ZeroCountTable::takeBlock()
{
    if (void* spare = m_spareBlocks) {
        m_spareBlocks = *static_cast<void**>(spare);
        return static_cast<void**>(spare);
    }
    return static_cast<void**>(GCInternal::allocPages(m_gc, kPagesPerBlock, kPartition,
        GCHeap::kExpand | GCHeap::kCanFail | GCHeap::kNoSignals));
}

void ZeroCountTable::giveBlock(void** block)
{
    *reinterpret_cast<void**>(block) = m_spareBlocks;
    m_spareBlocks = block;
}

void ZeroCountTable::releaseSpareBlocks()
{
    while (void* spare = m_spareBlocks) {
        m_spareBlocks = *static_cast<void**>(spare);
        GCInternal::freePages(m_gc, spare, kPagesPerBlock, kPartition);
    }
}

bool ZeroCountTable::growActive()
{
    if ((m_cursor + 1) * kEntriesPerBlock > kMaxEntries)
        return false;
    void** block = takeBlock();
    if (!block)
        return false;
    m_directory[m_cursor++] = block;
    if (m_growthBudget > 0)
        --m_growthBudget;
    m_blockBase = m_top = block;
    if (m_sweeping)
        m_sweepLimit = block + kEntriesPerBlock;
    m_limit = m_sweeping ? block : block + kEntriesPerBlock;
    return true;
}

void ZeroCountTable::addSlow(RCObject* object, uint32_t& countWord)
{
    // Without deferred counting nothing waits for a reap.
    if (!m_gc->config().deferredRefCounting)
        return;
    // The sweep frees an unmarked object anyway.
    if (m_gc->isFinishingCycle() && !(*markByteOf(object) & MarkBits::kMarked))
        return;
    // While sweeping the fast path is closed; the real room is m_sweepLimit.
    void** limit = m_sweeping ? m_sweepLimit : m_limit;
    if (m_top < limit)
        goto append;
    // Full: reap instead of growing when the growth budget is spent or the table is at its limit.
    if (!m_reaping && !m_sweeping) {
        if (m_growthBudget == 0 || (m_cursor + 1) * kEntriesPerBlock > kMaxEntries) {
            reap(true);
            m_growthBudget = 1;
            if (m_top < m_limit)
                goto append;
        }
    }
    if (!growActive())
        return;
append:
    // The entry's index goes into the count word, above the count byte.
    *m_top++ = object;
    countWord = (countWord & m_keepMask) | (m_count++ << RCObject::kIndexShift) | RCObject::kInTable;
}

void ZeroCountTable::startSweep()
{
    m_sweeping = true;
    m_sweepLimit = m_limit;
    m_limit = m_top;
}

void ZeroCountTable::endSweep()
{
    if (!m_sweeping)
        return;
    m_sweeping = false;
    m_limit = m_sweepLimit;
    m_sweepLimit = nullptr;
}

void ZeroCountTable::abortReset()
{
    endSweep();
    for (uint32_t i = 0; i < m_pinnedCursor; ++i)
        giveBlock(m_pinnedDirectory[i]);
    m_pinnedCursor = 0;
    m_pinnedTop = m_pinnedLimit = nullptr;
    m_pinnedCount = 0;
    m_reaping = false;
    m_keepMask = kEnterTableMask;
}

// ---- Reap ----

// A word of the stack may point at an object whose constructor is running
// (a reap can start inside RCObject's constructor, while the new object's
// address is on the stack): its count word is read as a plain word of the
// block, which the type checker would refuse for an object with no vtable yet.
__attribute__((no_sanitize("vptr"))) void ZeroCountTable::pin(uintptr_t word)
{
    uintptr_t address = word & ~uintptr_t(7);
    if (address < m_gc->m_pageMap.lowest() || address >= m_gc->m_pageMap.highest())
        return;
    if (m_gc->m_pageMap.kindOf(address) == PageKind::None)
        return;
    uintptr_t start = m_gc->findBeginning(address);
    if (!start || !pageHeaderOf(reinterpret_cast<void*>(start))->isRefCounted)
        return;
    if ((*markByteOf(reinterpret_cast<void*>(start)) & MarkBits::kColourMask) == MarkBits::kFree)
        return;
    auto* object = reinterpret_cast<RCObject*>(start);
    if (object->m_countWord)
        object->m_countWord |= RCObject::kPinned;
}

__attribute__((no_sanitize("address"))) void ZeroCountTable::pinRange(const void* start, size_t bytes)
{
    uintptr_t from = (reinterpret_cast<uintptr_t>(start) + 7) & ~uintptr_t(7);
    uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~uintptr_t(7);
    for (uintptr_t p = from; p < end; p += sizeof(uintptr_t))
        pin(*reinterpret_cast<const uintptr_t*>(p));
}

void ZeroCountTable::pinStackCallback(void* stackTop, void* argument)
{
    auto* table = static_cast<ZeroCountTable*>(argument);
    uintptr_t top = reinterpret_cast<uintptr_t>(stackTop);
    uintptr_t base = VMPI_threadStackBase();
    if (base > top)
        table->pinRange(stackTop, base - top);
}

void ZeroCountTable::keepPinned(RCObject* object, uint32_t& countWord)
{
    if (m_pinnedTop == m_pinnedLimit) {
        void** block = m_pinnedCursor < kDirectoryEntries ? takeBlock() : nullptr;
        if (!block) {
            countWord &= kLeaveTableMask;
            return;
        }
        m_pinnedDirectory[m_pinnedCursor++] = block;
        m_pinnedTop = block;
        m_pinnedLimit = block + kEntriesPerBlock;
    }
    *m_pinnedTop++ = object;
    countWord = (countWord & kEnterTableMask) | (m_pinnedCount++ << RCObject::kIndexShift) | RCObject::kInTable;
}

void ZeroCountTable::reapOne(RCObject* object, uint32_t& countWord, uint64_t& bytes)
{
    countWord &= kLeaveTableMask;
    bytes += pageHeaderOf(object)->itemSize;
    m_gc->callReapHooks(static_cast<void*>(object));
    delete object;
}

void ZeroCountTable::installPinnedArea()
{
    // The old blocks become spares; the pinned blocks the table.
    for (uint32_t i = 0; i < m_cursor; ++i)
        giveBlock(m_directory[i]);
    void*** old = m_directory;
    m_directory = m_pinnedDirectory;
    m_pinnedDirectory = old;
    m_cursor = m_pinnedCursor;
    m_count = m_pinnedCount;
    if (m_cursor == 0) {
        m_directory[0] = takeBlock();   // a spare: the old table had one
        m_cursor = 1;
        m_blockBase = m_top = m_directory[0];
    } else {
        m_blockBase = m_directory[m_cursor - 1];
        m_top = m_pinnedTop;
    }
    m_limit = m_blockBase + kEntriesPerBlock;
    m_pinnedCursor = 0;
    m_pinnedTop = m_pinnedLimit = nullptr;
    m_pinnedCount = 0;
}

void ZeroCountTable::reap(bool scanStack)
{
    // Not during a collection's final phase or a sweep, not reentrant, not when empty.
    if (m_gc->isFinishingCycle() || m_reaping || m_count == 0 || m_sweeping)
        return;
    // The walk runs in a frame of its own below the phase's: the pinning
    // scan then meets the same words as without a sampler.
    inCollectorPhase(m_gc->sampler(), CollectorPhase::Reap, [this, scanStack]() __attribute__((noinline)) {
        m_reaping = true;
        m_keepMask = kLeaveTableMask;
        m_gc->m_policy.signal(PolicyEvent::ReapBegin);
        uint64_t start = VMPI_getPerformanceCounter();
        uint32_t pagesBefore = m_gc->m_pagesOwned;
        // Objects the stack or a root range still points at are pinned.
        if (scanStack)
            VMPI_callWithRegistersSaved(&ZeroCountTable::pinStackCallback, this);
        m_gc->forEachRootRange([](const void* start, size_t size, void* table) {
            static_cast<ZeroCountTable*>(table)->pinRange(start, size);
        }, this);
        m_gc->callReapHooks(false);
        // Newest to oldest; destructors may append more, which this walk reaps too.
        uint32_t reaped = 0;
        uint64_t bytes = 0;
        while (m_count > 0) {
            if (m_top == m_blockBase) {
                giveBlock(m_blockBase);
                --m_cursor;
                m_blockBase = m_directory[m_cursor - 1];
                m_top = m_limit = m_blockBase + kEntriesPerBlock;
            }
            if (AllocationSampler* sampler = m_gc->sampler()) [[unlikely]]
                sampler->sampleIfDue();
            // The popped slot is cleared: an object pinned below at the same
            // index must not be matched there by a later removal.
            RCObject* object = asObject(*--m_top);
            *m_top = nullptr;
            --m_count;
            if (!object)
                continue;
            if (object->m_countWord & RCObject::kPinned) {
                keepPinned(object, object->m_countWord);
                continue;
            }
            ++reaped;
            reapOne(object, object->m_countWord, bytes);
        }
        installPinnedArea();
        ++m_reaps;
        m_growthBudget = 1;
        m_gc->callReapHooks(true);
        if (reaped && m_gc->m_heap->config().memStats) {
            uint64_t now = VMPI_getPerformanceCounter();
            double frequency = double(VMPI_getPerformanceFrequency());
            uint32_t pagesAfter = m_gc->m_pagesOwned;
            uint32_t freed = pagesBefore > pagesAfter ? pagesBefore - pagesAfter : 0;
            KKgcLog("[mem] DRC reaped %u objects (%u kb) freeing %u pages (%u kb) in %.2f millis (%.4f s)\n", reaped,
                unsigned(bytes / 1024), freed, unsigned(freed * (kPageSize / 1024)), double(now - start) / frequency * 1000.0,
                double(now - m_gc->m_startTime) / frequency);
            m_gc->dumpMemoryStats();
        }
        m_reaping = false;
        m_keepMask = kEnterTableMask;
        m_gc->m_policy.signal(PolicyEvent::ReapEnd);
    });
}

} // namespace KKgc
