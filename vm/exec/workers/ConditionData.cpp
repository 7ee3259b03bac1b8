/*
 * Implements a condition wait as two separate phases: waitForNotify sleeps on the condition's own
 * monitor, then wait takes the mutex back. The monitor is unlocked when the first phase returns,
 * so no waiter holds it while queueing for the mutex.
 */
#include "vm/exec/workers/ConditionData.h"

#include "base/Clock.h"
#include "vm/exec/workers/InterruptibleWait.h"
#include "vm/exec/workers/Safepoint.h"

#include <algorithm>

namespace qorex {

ConditionData* ConditionData::create(MutexData* mutex)
{
    auto* data = new ConditionData(mutex);
    if (!data->m_waiters.isInitialized()) {
        delete data;
        return nullptr;
    }
    return data;
}

ConditionData::WaitResult ConditionData::waitForNotify(int64_t timeoutMillis, IsolateWaitState* isolate)
{
    WaiterNode node;
    InterruptibleWait wait(node, m_waiters, isolate);
    // Registered before the mutex is released: no notify can come in between.
    m_mutex->release();
    timeoutMillis = std::min(timeoutMillis, kMaxWaitMillis);
    // Fixed once, so wake-ups that did not choose this waiter do not extend the timeout. With 100
    // ms asked and such a wake-up after 30, the next slice is 70.
    const uint64_t deadline = timeoutMillis >= 0 ? base::monotonicMillis() + uint64_t(timeoutMillis) : 0;
    for (;;) {
        int64_t slice = -1;
        if (timeoutMillis >= 0) {
            uint64_t now = base::monotonicMillis();
            slice = deadline > now ? int64_t(deadline - now) : 0;
        }
        wait.wait(slice);
        // Tested first: a waiter that was chosen and also timed out or was terminated reports
        // Notified, which lets wait pass the notify on if it cannot get the mutex.
        if (node.notified)
            return WaitResult::Notified;
        if (wait.interrupted())
            return WaitResult::Interrupted;
        if (wait.timedOut())
            return WaitResult::TimedOut;
    }
}

ConditionData::WaitResult ConditionData::wait(int64_t timeoutMillis, IsolateWaitState* isolate)
{
    if (!m_mutex->isOwnedByCurrentThread())
        return WaitResult::NotOwner;
    // Read before the wait releases every level; a thread that held the mutex 3 times gets it back
    // with a count of 3.
    const uint64_t recursion = m_mutex->recursionCount();
    WaitResult result = waitForNotify(timeoutMillis, isolate);
    if (result == WaitResult::Interrupted)
        return result;
    if (!m_mutex->acquireInLine(isolate)) {
        // Terminated after being chosen: the notify goes to the next in line.
        if (result == WaitResult::Notified) {
            StoppableLock hold(m_waiters);
            m_waiters.chooseFirstWaiter();
        }
        return WaitResult::Interrupted;
    }
    m_mutex->becomeOwner(recursion);
    return result;
}

// True says that the caller owned the mutex, not that a waiter was there to be chosen.
bool ConditionData::notify()
{
    if (!m_mutex->isOwnedByCurrentThread())
        return false;
    m_waiters.notifyFirstWaiter();
    return true;
}

bool ConditionData::notifyAll()
{
    if (!m_mutex->isOwnedByCurrentThread())
        return false;
    m_waiters.notifyEveryWaiter();
    return true;
}

} // namespace qorex
