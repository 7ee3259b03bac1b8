#pragma once
// The native condition behind script Condition objects, bound to one
// MutexData. A notify chooses the first waiter in line that is not chosen
// yet and wakes the waiters; only a chosen waiter leaves its wait, so a
// notify cannot be taken by a waiter further back or lost.

#include "gc/barriers/FixedHeapRef.h"
#include "vm/exec/workers/FixedHeapRCObject.h"
#include "vm/exec/workers/MutexData.h"
#include "vm/exec/workers/WaitableMonitor.h"

#include <cstdint>

namespace qorex {

class IsolateWaitState;

class ConditionData final : public FixedHeapRCObject {
public:
    // Null when the monitor cannot be made. 'mutex' is not null.
    static ConditionData* create(MutexData* mutex);

    MutexData* mutex() const { return m_mutex.get(); }

    enum class WaitResult { Notified, TimedOut, Interrupted, NotOwner };

    // Releases the mutex (all recursion levels), waits at most
    // 'timeoutMillis' (-1: no limit) for a notify, then takes the mutex back
    // with the same recursion count. Interrupted: the worker was terminated
    // and does not own the mutex. A null isolate is not interruptible.
    [[nodiscard]] WaitResult wait(int64_t timeoutMillis, IsolateWaitState* isolate);

    // False when the calling thread does not own the mutex.
    [[nodiscard]] bool notify();
    [[nodiscard]] bool notifyAll();

    WaitableMonitor& waiters() { return m_waiters; }

private:
    explicit ConditionData(MutexData* mutex) : m_mutex(mutex) { }

    // Waits until chosen by a notify, timed out or interrupted.
    WaitResult waitForNotify(int64_t timeoutMillis, IsolateWaitState* isolate);

    KKgc::FixedHeapRef<MutexData> m_mutex;
    WaitableMonitor m_waiters;
};

} // namespace qorex
