/*
 * Sends two kinds of wake-ups over one monitor: ordinary ones, which raise the wake generation,
 * and marked ones for interrupts, which leave it alone. The notify calls first wait until earlier
 * marked wake-ups are consumed, so that the two kinds do not mix.
 */
#include "vm/exec/workers/WaitableMonitor.h"

#include "vm/exec/workers/Safepoint.h"

namespace qorex {

void WaitableMonitor::drainMarkedWakeups(uint32_t pollMillis)
{
    while (m_pendingMarkedWakeups > 0)
        Safepoint::timedWait(*this, pollMillis);
}

void WaitableMonitor::wake(bool all)
{
    ++m_wakeGeneration;
    if (all)
        RecursiveMonitor::notifyAll();
    else
        RecursiveMonitor::notify();
}

void WaitableMonitor::notify()
{
    StoppableLock hold(*this);
    drainMarkedWakeups(0);
    wake(false);
}

void WaitableMonitor::notifyAll()
{
    StoppableLock hold(*this);
    drainMarkedWakeups(0);
    wake(true);
}

void WaitableMonitor::wakeAllForInterrupt()
{
    StoppableLock hold(*this);
    drainMarkedWakeups(1);
    if (!hasWaiters())
        return;
    // One consumeMarkedWakeup is expected per waiter counted here: with three waiting, draining
    // senders hold back until the count has gone from 3 to 0.
    m_pendingMarkedWakeups = m_waitingCount.load(std::memory_order_acquire);
    for (WaiterNode* node : m_waiters)
        node->marked = true;
    RecursiveMonitor::notifyAll();
}

bool WaitableMonitor::notifyFirstWaiter()
{
    StoppableLock hold(*this);
    drainMarkedWakeups(0);
    return chooseFirstWaiter();
}

bool WaitableMonitor::chooseFirstWaiter()
{
    for (WaiterNode* node : m_waiters) {
        if (!node->notified) {
            node->notified = true;
            // Wakes all, since a single signal could reach a thread other than the chosen one. If
            // A is already notified and B is not, B is flagged here.
            wake(true);
            return true;
        }
    }
    return false;
}

void WaitableMonitor::notifyEveryWaiter()
{
    StoppableLock hold(*this);
    drainMarkedWakeups(0);
    for (WaiterNode* node : m_waiters)
        node->notified = true;
    wake(true);
}

void WaitableMonitor::append(WaiterNode* node)
{
    m_waiters.pushBack(node);
}

void WaitableMonitor::remove(WaiterNode* node)
{
    m_waiters.remove(node);
}

} // namespace qorex
