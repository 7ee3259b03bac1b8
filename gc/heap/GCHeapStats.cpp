// The gross memory statistics and the heap map of the page heap.

#include "gc/heap/GCHeap.h"

#include "base/vmpi/VMPILog.h"
#include "base/vmpi/VMPIMemory.h"
#include "gc/heap/GCBase.h"
#include "gc/heap/FixedMalloc.h"
#include "gc/heap/MemoryMeasureLog.h"

namespace KKgc {

void GCHeap::dumpMemoryStats()
{
    // The lock stays held for the whole dump, including the calls into collectors and slices, so
    // the totals are taken without releasing the heap between them. That is also why the map is
    // printed below through printHeapMapLocked and not printHeapMap.
    HeapLockHolder hold(m_lock);
    uint64_t managedBytes = 0, managedUsed = 0;
    uint32_t collectors = 0;
    for (uint32_t i = 0; i < m_collectors.slotCount(); ++i) {
        if (GCBase* gc = m_collectors.at(i)) {
            KKgcLog("[mem] GC 0x%p\n", static_cast<void*>(gc));
            gc->dumpMemoryStats();
            managedBytes += gc->heldBytes();
            managedUsed += gc->usedBytes();
            ++collectors;
        }
    }
    uint64_t fixedBytes = 0, fixedUsed = 0;
    for (FixedMalloc* slice : m_slices) {
        if (slice) {
            fixedBytes += uint64_t(slice->totalPages()) * kPageSize;
            fixedUsed += slice->bytesInUse();
        }
    }
    uint64_t privateBytes = uint64_t(VMPI_getTaskMemoryPages()) * kPageSize;
    uint64_t heapBytes = uint64_t(heapPages()) * kPageSize;
    uint64_t freeBytes = uint64_t(freePageCount()) * kPageSize;
    KKgcLog("[mem] ------- gross stats -----\n");
    logMemoryMeasure("[mem] private", privateBytes, privateBytes);
    logMemoryMeasure("[mem]\t kkgc", heapBytes, privateBytes);
    logMemoryMeasure("[mem]\t\t unmanaged", fixedBytes, privateBytes);
    logMemoryMeasure("[mem]\t\t managed", managedBytes, privateBytes);
    logMemoryMeasure("[mem]\t\t free", freeBytes, privateBytes);
    // The two figures come from different sources, so the heap's can be the larger one; the line
    // then shows 0 instead of a wrapped difference.
    logMemoryMeasure("[mem]\t other", privateBytes > heapBytes ? privateBytes - heapBytes : 0, privateBytes);
    // Overhead is held minus used bytes, with the used figure capped at the held one. Holding 4096
    // with 3000 used gives 1096, while a used count of 5000 gives 0. The managed line below
    // follows the same rule.
    logMemoryMeasure("[mem] \tunmanaged overhead ", fixedBytes - (fixedUsed < fixedBytes ? fixedUsed : fixedBytes), fixedBytes);
    logMemoryMeasure("[mem] \tmanaged overhead ", managedBytes - (managedUsed < managedBytes ? managedUsed : managedBytes), managedBytes);
    KKgcLog("[mem] number of collectors %u\n", collectors);
    KKgcLog("[mem] -------- gross stats end -----\n");
    if (m_config.logHeapDetails)
        printHeapMapLocked();
}

void GCHeap::printHeapMap()
{
    HeapLockHolder hold(m_lock);
    printHeapMapLocked();
}

// The caller must hold the heap lock, as the partitions' regions and descriptors are walked here.
void GCHeap::printHeapMapLocked()
{
    KKgcLog("Heap representation format: \n");
    KKgcLog("region base address - commitTop/reserveTop\n");
    KKgcLog("[0 == free, 1 == committed, - = uncommitted]*\n");
    for (HeapPartition& partition : m_partitions)
        partition.printMap();
    // Without virtual memory each region reserves just what it commits, so the block count gives
    // the reservation.
    uint64_t reserved = usesVirtualMemory() ? uint64_t(m_range.reservedPages()) * kPageSize
                                            : uint64_t(m_totalBlocks) * kPageSize;
    KKgcLog("Total heap reservation: %llu bytes\n", (unsigned long long)reserved);
}

} // namespace KKgc
