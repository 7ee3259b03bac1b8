/*
 * Gives one thread at a time ownership of a collector, with nested entries counted. A spin lock
 * decides the owner and a stored thread token lets that thread recognise itself. GCAutoEnter
 * enters in its constructor and leaves in its destructor, handing the frame back the collector it
 * had before. On an abort, unwind drops all nesting levels through resetAfterAbort.
 */
#include "gc/heap/GCBase.h"

#include "base/FatalStop.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "gc/heap/HeapLock.h"

#include <exception>
#include <thread>

namespace KKgc {

void GCBase::waitForWorkers() const
{
    while (registeredWorkers() != 0)
        std::this_thread::yield();
}

bool GCBase::isOwnedByCurrentThread() const
{
    // Only the owning thread stores its own token, so the answer cannot change under the caller.
    return m_ownerThread.load(std::memory_order_acquire) == HeapLock::currentThreadToken();
}

bool GCBase::threadEnter(GCAutoEnter* enterObject, bool doWork, bool tryOnly)
{
    // Take the owner lock, or nest on the owning thread.
    if (!m_ownerLock.try_lock()) {
        if (tryOnly)
            return false;
        if (!isOwnedByCurrentThread())
            m_ownerLock.lock();
    }
    // The frame's collector.
    HeapEnterFrame* frame = HeapEnterFrame::current();
    if (!frame)
        base::fatalStopWithMessage("Collector entered without an enter frame");
    frame->setCurrentGC(this);
    // Nested entry.
    if (m_enterCount++ != 0)
        return true;
    // First entry.
    HeapEnterFrame::addAbortUnwindObject(enterObject);
    m_currentEnterObject = enterObject;
    m_ownerThread.store(HeapLock::currentThreadToken(), std::memory_order_release);
    // Runs after the owner is stored, so the work sees the collector as owned by this thread.
    if (doWork && !m_beingDestroyed)
        doPendingWork();
    return true;
}

void GCBase::threadLeave(bool doWork, GCBase* previous)
{
    // The last exit works while the count is still 1 and the enter object still linked, so an
    // abort during the work can unwind it.
    if (m_enterCount == 1) {
        if (doWork && !m_beingDestroyed)
            doPendingWork();
        if (m_currentEnterObject)
            HeapEnterFrame::removeAbortUnwindObject(m_currentEnterObject);
    }
    if (HeapEnterFrame* frame = HeapEnterFrame::current())
        frame->setCurrentGC(previous);
    if (--m_enterCount != 0)
        return;
    m_currentEnterObject = nullptr;
    // Cleared before the unlock; afterwards it could wipe the next owner's token.
    m_ownerThread.store(0, std::memory_order_release);
    m_ownerLock.unlock();
}

GCBase::BlockedEntry GCBase::leaveForBlocking()
{
    BlockedEntry entry { m_enterCount, m_currentEnterObject };
    if (m_currentEnterObject)
        HeapEnterFrame::removeAbortUnwindObject(m_currentEnterObject);
    m_enterCount = 0;
    m_currentEnterObject = nullptr;
    m_ownerThread.store(0, std::memory_order_release);
    m_ownerLock.unlock();
    return entry;
}

void GCBase::reenterAfterBlocking(const BlockedEntry& entry)
{
    m_ownerLock.lock();
    m_ownerThread.store(HeapLock::currentThreadToken(), std::memory_order_release);
    // A thread that left at depth 3 is back at depth 3 and still owes three threadLeave calls.
    m_enterCount = entry.enterCount;
    m_currentEnterObject = entry.enterObject;
    if (entry.enterObject)
        HeapEnterFrame::addAbortUnwindObject(entry.enterObject);
    if (HeapEnterFrame* frame = HeapEnterFrame::current())
        frame->setCurrentGC(this);
}

void GCBase::resetAfterAbort()
{
    resetCollectorState();
    // Read first, because threadLeave clears the field.
    GCAutoEnter* outer = m_currentEnterObject;
    GCBase* previous = outer ? outer->previousGC() : nullptr;
    m_enterCount = 1;   // leave every nesting level at once
    threadLeave(false, previous);
    if (outer)
        outer->disarm();
}

GCAutoEnter::GCAutoEnter(GCBase* gc, bool tryOnly)
{
    HeapEnterFrame* frame = HeapEnterFrame::current();
    GCBase* current = frame ? frame->currentGC() : nullptr;
    if (gc && gc != current && gc->threadEnter(this, true, tryOnly)) {
        m_gc = gc;
        m_previousGC = current;
    }
}

// Pending work may throw HeapAbort, hence noexcept(false); during exception unwinding that work is
// skipped.
GCAutoEnter::~GCAutoEnter() noexcept(false)
{
    // A collector reset by an abort is no longer owned here.
    if (m_gc && m_gc->isOwnedByCurrentThread())
        m_gc->threadLeave(std::uncaught_exceptions() == 0, m_previousGC);
}

void GCAutoEnter::unwind()
{
    if (m_gc)
        m_gc->resetAfterAbort();
    else
        HeapEnterFrame::removeAbortUnwindObject(this);
}

} // namespace KKgc
