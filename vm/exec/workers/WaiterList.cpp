/*
 * Keeps the records of participating threads and stops them all around a task. The stopper holds
 * the list's monitor, puts a safepoint request into the interrupt word of each running record of
 * another owner, then spins until every record reads as blocked. Adding and removing records takes
 * the same monitor, so the set of participants cannot change while a task runs. Nested
 * registrations of one thread form a chain in which only the innermost record is current.
 */
#include "vm/exec/workers/WaiterList.h"

#include "vm/core/frames/InterruptReason.h"
#include "vm/exec/workers/Safepoint.h"
#include "vm/exec/workers/ThreadToken.h"

#include <sched.h>
#include <unistd.h>

namespace qorex {

namespace {

int32_t onlineProcessors()
{
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure, which counts as one processor here.
    return count < 1 ? 1 : int32_t(count);
}

// Reads between yields while waiting for threads to park, on several processors.
constexpr int kSpinsBeforeYield = 128;

// Between two attempts when a participant has another interrupt pending.
constexpr uint32_t kPendingInterruptRetryMillis = 1;

} // namespace

WaiterList::WaiterList()
    : m_processorCount(onlineProcessors())
{
}

bool WaiterList::isStoppedByCurrentThread() const
{
    return m_stopper.load(std::memory_order_acquire) == currentThreadToken();
}

void WaiterList::link(SafepointRecord* record)
{
    m_records.pushFront(record);
    record->owner = this;
}

void WaiterList::unlink(SafepointRecord* record)
{
    m_records.remove(record);
    record->owner = nullptr;
}

void WaiterList::addWaiter(SafepointRecord* record)
{
    SafepointRecord* enclosing = Safepoint::current();
    record->enclosing = enclosing;
    if (enclosing) {
        // The enclosing record's frames end where the new record lies.
        enclosing->stackTop.store(record, std::memory_order_seq_cst);
        // Stored after stackTop, so whoever sees the record blocked also sees where its stack
        // ends. Without this a stop would wait forever for a record whose thread is busy in the
        // nested one.
        enclosing->blocked.store(1, std::memory_order_seq_cst);
    }
    {
        StoppableLock hold(m_monitor);
        link(record);
        m_monitor.notifyAll();
    }
    Safepoint::setCurrent(record);
}

void WaiterList::removeWaiter(SafepointRecord* record)
{
    {
        StoppableLock hold(m_monitor);
        unlink(record);
        m_monitor.notifyAll();
    }
    SafepointRecord* enclosing = record->enclosing;
    record->enclosing = nullptr;
    Safepoint::setCurrent(enclosing);
    if (enclosing && enclosing->owner) {
        // The enclosing record may be on another list, so its own list's monitor is taken. A stop
        // there holds that monitor until its task ends, which keeps this thread from resuming in
        // the middle of it.
        RecursiveMonitor& monitor = enclosing->owner->monitor();
        StoppableLock hold(monitor);
        enclosing->blocked.store(0, std::memory_order_seq_cst);
        monitor.notifyAll();
    } else if (enclosing) {
        enclosing->blocked.store(0, std::memory_order_seq_cst);
    }
}

void WaiterList::setStopper(SafepointRecord* own, bool stopping)
{
    // The stopper's own record counts as blocked during the stop; otherwise waitUntilAllBlocked
    // would wait for the calling thread itself.
    if (own)
        own->blocked.store(stopping ? 1 : 0, std::memory_order_seq_cst);
    m_stopper.store(stopping ? currentThreadToken() : nullptr, std::memory_order_release);
}

bool WaiterList::requestSafepoints(SafepointRecord* own)
{
    for (SafepointRecord* r : m_records) {
        if (r == own || r->isBlocked() || !r->interruptWord)
            continue;
        if (own && r->ownerKey == own->ownerKey)
            continue;
        InterruptReason found = InterruptReason::None;
        // An empty word takes the request, and a word already holding Safepoint is accepted as it
        // is. That makes a retry harmless: records asked before a failed pass simply pass again.
        if (!r->interruptWord->compare_exchange_strong(found, InterruptReason::Safepoint, std::memory_order_seq_cst)
            && found != InterruptReason::Safepoint)
            return false;
    }
    return true;
}

void WaiterList::waitUntilAllBlocked()
{
    for (SafepointRecord* r : m_records) {
        int reads = 0;
        while (!r->isBlocked()) {
            // On one processor the awaited thread can run only if this one gives way, so every
            // read yields. On several, reads 128, 256 and so on yield.
            if (m_processorCount == 1 || ++reads % kSpinsBeforeYield == 0)
                sched_yield();
        }
    }
}

void WaiterList::stopOthersAndRun(SafepointTask& task)
{
    StoppableLock hold(m_monitor);
    SafepointRecord* own = Safepoint::current();
    for (;;) {
        setStopper(own, true);
        if (requestSafepoints(own))
            break;
        // A time limit or a termination is pending on some core: let its
        // thread serve it, then ask again. The wait is timed because serving
        // an interrupt need not touch this list.
        setStopper(own, false);
        Safepoint::timedWait(m_monitor, kPendingInterruptRetryMillis);
    }
    waitUntilAllBlocked();

    // Clears the stopped state even if the task unwinds.
    struct EndStop {
        // Declared after the lock, so it is destroyed first and the stopped state ends while the
        // monitor is still held.
        WaiterList* list;
        SafepointRecord* own;
        ~EndStop() { list->setStopper(own, false); }
    } endStop { this, own };
    if (own && own->interruptWord)
        own->interruptWord->store(InterruptReason::None, std::memory_order_seq_cst);
    task.run();
}

SafepointRegistration::SafepointRegistration(WaiterList& list, InterruptWord* interruptWord, uintptr_t ownerKey)
    : m_list(&list)
{
    m_record.interruptWord = interruptWord;
    m_record.ownerKey = ownerKey;
    list.addWaiter(&m_record);
}

void SafepointRegistration::release()
{
    if (m_list)
        m_list->removeWaiter(&m_record);
    // A null list marks the registration as released, so a second call does nothing.
    m_list = nullptr;
}

} // namespace qorex
