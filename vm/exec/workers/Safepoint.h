#pragma once
// Stoppable locks and waits. A thread with a current SafepointRecord that
// must block publishes itself as parked first (registers flushed to its
// stack, the flush address stored, blocked = 1), so a stop-the-world request
// counts it as stopped without waiting for the lock. On wake-up it takes its
// list's monitor before it clears 'blocked': while a stopper holds that
// monitor, a parked thread stays parked.
//
// Lock order: the lock a thread parks on, then the list's monitor. The
// stopper holds the list's monitor for the whole stopped section and takes
// nothing else meanwhile.

#include "base/vmpi/VMPIThreads.h"

#include <cstdint>

namespace qorex {

class RecursiveMonitor;
struct SafepointRecord;

class Safepoint {
public:
    // The calling thread's current record (null when it takes no part).
    static SafepointRecord* current();
    static void setCurrent(SafepointRecord* record);

    // One try-lock when uncontended; parks only when the lock is busy and
    // the thread has a current record that is not parked already.
    static void lock(vmpi_mutex_t* mutex);
    static void lock(RecursiveMonitor& monitor);
    // The same decision: a record that is already blocked locks plainly.
    static void lockUnlessBlocked(vmpi_mutex_t* mutex) { lock(mutex); }

    // Condition waits of a monitor held exactly once; parked as above
    // unless the thread has no record or its record is already parked.
    static void condWait(RecursiveMonitor& monitor);
    // True when the wait timed out.
    static bool timedWait(RecursiveMonitor& monitor, uint32_t milliseconds);

    // The handshake of a thread that found a safepoint request at an
    // interrupt poll: publishes itself parked and waits while a stopper
    // holds its list's monitor. False when the thread has no current record.
    static bool parkAtSafepoint();

private:
    static void lockCallback(void* stackTop, void* argument);
    static void condWaitCallback(void* stackTop, void* argument);
    static void timedWaitCallback(void* stackTop, void* argument);
    static void parkCallback(void* stackTop, void* argument);
    static void publishParked(SafepointRecord* record, void* stackTop);
    static void resume(SafepointRecord* record);
};

// Holds a mutex or monitor through the stoppable lock for a scope.
class StoppableLock {
public:
    explicit StoppableLock(vmpi_mutex_t* mutex) : m_mutex(mutex) { Safepoint::lock(m_mutex); }
    explicit StoppableLock(RecursiveMonitor& monitor);
    ~StoppableLock() { pthread_mutex_unlock(m_mutex); }
    StoppableLock(const StoppableLock&) = delete;
    StoppableLock& operator=(const StoppableLock&) = delete;

private:
    vmpi_mutex_t* m_mutex;
};

} // namespace qorex
