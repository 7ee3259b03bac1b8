/*
 * Lets a thread block on a lock or condition while a stop-the-world request counts it as already
 * stopped. Each blocking call first tries to do without parking; otherwise it runs a callback with
 * the registers saved, which publishes the record, blocks, and then resumes. Resuming passes
 * through the monitor of the record's list, which is where a thread is held back while a stopper
 * owns it. Arguments and results cross the callback in a small request on the caller's stack.
 */
#include "vm/exec/workers/Safepoint.h"

#include "base/vmpi/VMPIRegisters.h"
#include "vm/exec/workers/RecursiveMonitor.h"
#include "vm/exec/workers/SafepointRecord.h"
#include "vm/exec/workers/WaiterList.h"

namespace qorex {

namespace {

// Per thread; null means the thread takes no part and all its locks and waits are plain ones.
thread_local SafepointRecord* t_currentRecord = nullptr;

struct LockRequest {
    SafepointRecord* record;
    vmpi_mutex_t* mutex;
};

struct WaitRequest {
    SafepointRecord* record;
    RecursiveMonitor* monitor;
    uint32_t milliseconds;
    bool timedOut;
};

} // namespace

SafepointRecord* Safepoint::current()
{
    return t_currentRecord;
}

void Safepoint::setCurrent(SafepointRecord* record)
{
    t_currentRecord = record;
}

// The stack top must be stored before the flag: a stopper that sees 1 may scan from that address
// at once.
void Safepoint::publishParked(SafepointRecord* record, void* stackTop)
{
    record->stackTop.store(stackTop, std::memory_order_seq_cst);
    record->blocked.store(1, std::memory_order_seq_cst);
}

// Waits while a stopper holds the list's monitor, then leaves the parked state.
void Safepoint::resume(SafepointRecord* record)
{
    // A record in no list has no monitor a stopper could hold, so the flag is simply cleared.
    WaiterList* list = record->owner;
    if (!list) {
        record->blocked.store(0, std::memory_order_seq_cst);
        return;
    }
    RecursiveMonitor& monitor = list->monitor();
    // A plain lock on purpose: the record still reads blocked here, so waiting for the stopper
    // does not hold the stopper up.
    monitor.lock();
    record->blocked.store(0, std::memory_order_seq_cst);
    monitor.notifyAll();
    monitor.unlock();
}

void Safepoint::lockCallback(void* stackTop, void* argument)
{
    auto* request = static_cast<LockRequest*>(argument);
    publishParked(request->record, stackTop);
    pthread_mutex_lock(request->mutex);
    // The mutex is already owned at this point, so a thread kept parked here holds it for the
    // whole stop. That is why the stopper must not take other locks.
    resume(request->record);
}

void Safepoint::condWaitCallback(void* stackTop, void* argument)
{
    auto* request = static_cast<WaitRequest*>(argument);
    publishParked(request->record, stackTop);
    request->monitor->wait();
    resume(request->record);
}

void Safepoint::timedWaitCallback(void* stackTop, void* argument)
{
    auto* request = static_cast<WaitRequest*>(argument);
    publishParked(request->record, stackTop);
    request->timedOut = request->monitor->timedWait(request->milliseconds);
    resume(request->record);
}

void Safepoint::parkCallback(void* stackTop, void* argument)
{
    auto* record = static_cast<SafepointRecord*>(argument);
    publishParked(record, stackTop);
    // Nothing is waited for in between; the pause, if any, happens on the list's monitor inside
    // resume.
    resume(record);
}

void Safepoint::lock(vmpi_mutex_t* mutex)
{
    if (pthread_mutex_trylock(mutex) == 0)
        return;
    SafepointRecord* record = t_currentRecord;
    // A parked record must not be parked again: the inner resume would set the flag to 0 while the
    // outer park still relies on it, and the stack top would be overwritten.
    if (!record || record->isBlocked()) {
        pthread_mutex_lock(mutex);
        return;
    }
    LockRequest request { record, mutex };
    VMPI_callWithRegistersSaved(lockCallback, &request);
}

void Safepoint::lock(RecursiveMonitor& monitor)
{
    lock(monitor.mutex());
}

void Safepoint::condWait(RecursiveMonitor& monitor)
{
    SafepointRecord* record = t_currentRecord;
    if (!record || record->isBlocked()) {
        monitor.wait();
        return;
    }
    WaitRequest request { record, &monitor, 0, false };
    VMPI_callWithRegistersSaved(condWaitCallback, &request);
}

bool Safepoint::timedWait(RecursiveMonitor& monitor, uint32_t milliseconds)
{
    SafepointRecord* record = t_currentRecord;
    if (!record || record->isBlocked())
        return monitor.timedWait(milliseconds);
    WaitRequest request { record, &monitor, milliseconds, false };
    VMPI_callWithRegistersSaved(timedWaitCallback, &request);
    // Filled in by the callback, which has finished, including its resume, by now. The time spent
    // held by a stopper therefore comes on top of the timeout.
    return request.timedOut;
}

bool Safepoint::parkAtSafepoint()
{
    SafepointRecord* record = t_currentRecord;
    if (!record)
        return false;
    VMPI_callWithRegistersSaved(parkCallback, record);
    return true;
}

StoppableLock::StoppableLock(RecursiveMonitor& monitor)
    : StoppableLock(monitor.mutex())
{
}

} // namespace qorex
