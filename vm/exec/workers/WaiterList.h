#pragma once
// The threads that take part in stop-the-world operations: one list per
// worker aggregate. A stop runs a task while every other registered thread
// is parked: blocked in a stoppable lock or wait, or at a safepoint after
// its core polled the safepoint request (InterruptReason::Safepoint) out of its
// interrupt word and called Safepoint::parkAtSafepoint.

#include "base/IntrusiveList.h"
#include "vm/exec/workers/RecursiveMonitor.h"
#include "vm/exec/workers/SafepointRecord.h"

#include <atomic>
#include <cstdint>

namespace qorex {

class SafepointTask {
public:
    virtual ~SafepointTask() = default;
    // Runs with every other participant parked. Must not take any lock a
    // parked thread may hold, and must not throw: a task records its failure.
    virtual void run() = 0;
};

class WaiterList {
public:
    WaiterList();
    WaiterList(const WaiterList&) = delete;
    WaiterList& operator=(const WaiterList&) = delete;

    // Makes 'record' the calling thread's current record. A record that was
    // current before becomes its enclosing record and stays parked until
    // 'record' is removed.
    void addWaiter(SafepointRecord* record);
    // Unlinks the calling thread's current record and makes its enclosing
    // record current again.
    void removeWaiter(SafepointRecord* record);

    // Runs 'task' while every other registered thread is parked.
    void stopOthersAndRun(SafepointTask& task);

    RecursiveMonitor& monitor() { return m_monitor; }
    int32_t processorCount() const { return m_processorCount; }
    // True while the calling thread is stopping the others.
    bool isStoppedByCurrentThread() const;

private:
    void link(SafepointRecord* record);
    void unlink(SafepointRecord* record);
    // Requests a safepoint of every running record of other VMs. False when
    // a record has another interrupt pending, which must be served first.
    bool requestSafepoints(SafepointRecord* own);
    void waitUntilAllBlocked();
    void setStopper(SafepointRecord* own, bool stopping);

    base::IntrusiveList<SafepointRecord, &SafepointRecord::next, &SafepointRecord::previous> m_records;
    RecursiveMonitor m_monitor;
    std::atomic<const void*> m_stopper { nullptr };
    int32_t m_processorCount;
};

// Registers a thread on a list for a scope (the part of a worker's blocking
// scope that is about safepoints): the record carries the interrupt word of
// the thread's VM core and the VM's identity.
class SafepointRegistration {
public:
    SafepointRegistration(WaiterList& list, InterruptWord* interruptWord, uintptr_t ownerKey);
    ~SafepointRegistration() { release(); }
    SafepointRegistration(const SafepointRegistration&) = delete;
    SafepointRegistration& operator=(const SafepointRegistration&) = delete;

    // Unregisters early; the destructor then does nothing.
    void release();
    SafepointRecord& record() { return m_record; }

private:
    WaiterList* m_list;
    SafepointRecord m_record;
};

} // namespace qorex
