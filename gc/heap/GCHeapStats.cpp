// The gross memory statistics and the heap map of the page heap.

#include "gc/heap/GCHeap.h"

#include "gc/enter/GCBase.h"
#include "gc/fixed/FixedMalloc.h"
#include "gc/vmpi/VMPILog.h"
#include "gc/vmpi/VMPIMemory.h"

namespace KKgc {

namespace {

void printMeasure(const char* name, uint64_t bytes, uint64_t base)
{
    uint32_t percent = base ? uint32_t(bytes * 100 / base) : 0;
    uint32_t pages = uint32_t(bytes / kPageSize);
    if (bytes > (uint64_t(1) << 20))
        KKgcLog("%s %u (%.1fM) %u%%\n", name, pages, double(bytes) / (1 << 20), percent);
    else
        KKgcLog("%s %u (%uK) %u%%\n", name, pages, uint32_t(bytes / 1024), percent);
}

} // namespace

void GCHeap::dumpMemoryStats()
{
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
    printMeasure("[mem] private", privateBytes, privateBytes);
    printMeasure("[mem]\t kkgc", heapBytes, privateBytes);
    printMeasure("[mem]\t\t unmanaged", fixedBytes, privateBytes);
    printMeasure("[mem]\t\t managed", managedBytes, privateBytes);
    printMeasure("[mem]\t\t free", freeBytes, privateBytes);
    printMeasure("[mem]\t other", privateBytes > heapBytes ? privateBytes - heapBytes : 0, privateBytes);
    printMeasure("[mem] \tunmanaged overhead ", fixedBytes - (fixedUsed < fixedBytes ? fixedUsed : fixedBytes), fixedBytes);
    printMeasure("[mem] \tmanaged overhead ", managedBytes - (managedUsed < managedBytes ? managedUsed : managedBytes), managedBytes);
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

void GCHeap::printHeapMapLocked()
{
    KKgcLog("Heap representation format: \n");
    KKgcLog("region base address - commitTop/reserveTop\n");
    KKgcLog("[0 == free, 1 == committed, - = uncommitted]*\n");
    for (HeapPartition& partition : m_partitions)
        partition.printMap();
    uint64_t reserved = usesVirtualMemory() ? uint64_t(m_range.reservedPages()) * kPageSize
                                            : uint64_t(m_totalBlocks) * kPageSize;
    KKgcLog("Total heap reservation: %llu bytes\n", (unsigned long long)reserved);
}

} // namespace KKgc
