// Limits, memory status, listeners and external memory of the page heap.
// Sizes here count external memory against the limits (limitPages).

#include "gc/heap/GCHeap.h"

#include "gc/heap/GCBase.h"
#include "gc/heap/HeapEnterFrame.h"

namespace KKgc {

// Heap lock held; released around every listener call.
void GCHeap::sendFreeMemorySignal(uint64_t pages)
{
    // Listeners run with the lock released and may come back into the heap, so m_notifying turns a
    // nested request into a no-op. A heap already in SoftLimit sends no free-memory request
    // either.
    if (m_notifying || status() != MemoryStatus::Normal || !m_signalsEnabled)
        return;
    m_notifying = true;
    // Progress is judged by heap pages alone; external memory that a listener gives up does not
    // count here.
    uint64_t startSize = heapPages();
    m_listeners.beginIteration();
    // The slot count is read again on each pass because a listener can add or remove listeners
    // while the lock is free.
    for (uint32_t i = 0; i < m_listeners.slotCount(); ++i) {
        MemoryStatusListener* listener = m_listeners.at(i);
        if (!listener)
            continue;
        {
            HeapLockReleaser release(m_lock);
            listener->memoryStatusChange(MemoryStatus::FreeMemoryRequest, MemoryStatus::FreeMemoryRequest);
            decommit();
        }
        uint64_t size = heapPages();
        // The first test keeps the unsigned subtraction from wrapping when the heap grew
        // meanwhile. With 1000 pages at the start and 100 asked for, the loop stops at 899 pages,
        // not at 900.
        if (size < startSize && startSize - size > pages)
            break;
    }
    m_listeners.endIteration();
    m_notifying = false;
}

void GCHeap::checkHardLimit()
{
    if (status() == MemoryStatus::Aborting || m_notifying)
        return;
    uint64_t size = limitPages();
    uint64_t hard = m_config.hardLimitPages;
    uint64_t soft = m_config.softLimitPages;
    uint64_t request = 0;
    // A crossed soft limit asks only for the excess. Otherwise a tenth of the hard limit is added:
    // at 1050 pages against a hard limit of 1000 the request is 50 + 100 = 150.
    if (soft && size > soft)
        request = size - soft;
    else if (size > hard)
        request = size - hard + hard / 10;
    if (!request)
        return;
    sendFreeMemorySignal(request);
    // The size is measured afresh because listeners may have freed memory. Only the hard limit
    // aborts; a heap still above the soft limit merely changes status below.
    if (limitPages() > hard)
        abort();
    checkSoftLimit();
}

void GCHeap::checkSoftLimit()
{
    if (m_config.softLimitPages && status() == MemoryStatus::Normal && limitPages() > m_config.softLimitPages && !m_notifying)
        changeStatus(MemoryStatus::SoftLimit);
}

void GCHeap::checkReturnToNormal()
{
    if (m_notifying || status() != MemoryStatus::SoftLimit)
        return;
    uint64_t size = limitPages();
    if (m_config.softLimitPages) {
        if (size <= m_config.softLimitPages)
            changeStatus(MemoryStatus::Normal);
        return;
    }
    uint64_t external = m_externalBytes / kPageSize;
    // Without a soft limit the size must fall below nine tenths of the reference. With 100
    // external pages and m_maxTotalBytes worth 900 pages, 899 returns to Normal and 900 does not.
    if (size * 10 < (external + m_maxTotalBytes / kPageSize) * 9)
        changeStatus(MemoryStatus::Normal);
}

void GCHeap::changeStatus(MemoryStatus newStatus)
{
    if ((m_notifying && newStatus == status()) || !m_signalsEnabled)
        return;
    m_notifying = true;
    MemoryStatus oldStatus = status();
    // The new status is stored before the listeners run, so one that queries the heap already sees
    // it.
    m_status.store(newStatus, std::memory_order_release);
    notifyListeners(oldStatus, newStatus);
    m_notifying = false;
    // This must follow the clearing of m_notifying, since the check returns at once while that is
    // set. Memory freed by the listeners can thus end SoftLimit immediately.
    checkReturnToNormal();
}

// Heap lock held; released around each call.
void GCHeap::notifyListeners(MemoryStatus oldStatus, MemoryStatus newStatus)
{
    m_listeners.beginIteration();
    for (uint32_t i = 0; i < m_listeners.slotCount(); ++i) {
        if (MemoryStatusListener* listener = m_listeners.at(i)) {
            HeapLockReleaser release(m_lock);
            listener->memoryStatusChange(oldStatus, newStatus);
        }
    }
    m_listeners.endIteration();
}

void GCHeap::addGC(GCBase* gc)
{
    HeapLockHolder hold(m_lock);
    m_collectors.add(gc);
}

void GCHeap::removeGC(GCBase* gc)
{
    HeapLockHolder hold(m_lock);
    m_collectors.remove(gc);
    // The calling thread's frame could otherwise keep pointing at the removed collector.
    if (HeapEnterFrame* frame = currentFrame(); frame && frame->currentGC() == gc)
        frame->setCurrentGC(nullptr);
}

uint32_t GCHeap::collectorCount()
{
    HeapLockHolder hold(m_lock);
    uint32_t count = 0;
    for (uint32_t i = 0; i < m_collectors.slotCount(); ++i)
        count += m_collectors.at(i) ? 1 : 0;
    return count;
}

void GCHeap::addMemoryStatusListener(MemoryStatusListener* listener)
{
    HeapLockHolder hold(m_lock);
    m_listeners.add(listener);
}

void GCHeap::removeMemoryStatusListener(MemoryStatusListener* listener)
{
    HeapLockHolder hold(m_lock);
    m_listeners.remove(listener);
}

void GCHeap::signalExternalAllocation(size_t bytes)
{
    HeapLockHolder hold(m_lock);
    m_externalBytes += bytes;
    checkHardLimit();
}

void GCHeap::signalExternalDeallocation(size_t bytes)
{
    HeapLockHolder hold(m_lock);
    // The count stops at zero instead of wrapping: 150 bytes released against 100 recorded leave
    // 0.
    m_externalBytes -= bytes < m_externalBytes ? bytes : m_externalBytes;
    checkReturnToNormal();
}

void GCHeap::signalFreeMemory(uint32_t bytes)
{
    HeapLockHolder hold(m_lock);
    // The largest 32-bit value asks every listener without an early stop. Less than a page rounds
    // to 0, so any shrinkage of the heap ends the round.
    sendFreeMemorySignal(bytes == 0xFFFFFFFFu ? UINT64_MAX : bytes / kPageSize);
}

} // namespace KKgc
