#pragma once
// A monitor whose waiters register nodes in arrival order, so that
// interrupting a worker can wake exactly the waits of that worker's threads
// (marked wake-ups) and conditions can wake the first waiter in line.
// Nodes, the pending count and the list change only under the monitor.

#include "base/IntrusiveList.h"
#include "vm/exec/workers/RecursiveMonitor.h"

#include <atomic>
#include <cstdint>

namespace qorex {

struct WaiterNode {
    WaiterNode* next = nullptr;
    WaiterNode* previous = nullptr;
    bool marked = false;     // woken for an interrupt
    bool notified = false;   // chosen by a condition's notify
};

class WaitableMonitor : public RecursiveMonitor {
public:
    WaitableMonitor() = default;

    bool hasWaiters() const { return waitingCount() != 0; }
    // Threads inside InterruptibleWait::wait on this monitor.
    int32_t waitingCount() const { return m_waitingCount.load(std::memory_order_acquire); }

    // Signal one waiter / all waiters, once pending marked wake-ups are consumed.
    void notify();
    void notifyAll();
    // Marks every registered node and wakes all waiters.
    void wakeAllForInterrupt();

    // Wakes the first registered waiter not chosen yet / every registered
    // waiter; the chosen node's 'notified' flag tells its thread the wake-up
    // was meant for it. False when there was no waiter to choose.
    bool notifyFirstWaiter();
    void notifyEveryWaiter();

    // Under the monitor. chooseFirstWaiter is notifyFirstWaiter without
    // waiting for marked wake-ups; wakeWaiters wakes every waiter to re-check.
    bool chooseFirstWaiter();
    void wakeWaiters() { wake(true); }
    void append(WaiterNode* node);
    void remove(WaiterNode* node);
    bool isFirst(const WaiterNode* node) const { return m_waiters.first() == node; }
    void addWaiting(int32_t delta) { m_waitingCount.fetch_add(delta, std::memory_order_acq_rel); }
    // Takes one marked wake-up after its node was unmarked.
    void consumeMarkedWakeup() { --m_pendingMarkedWakeups; }
    // Counts the wake-ups other than marked ones, so that a waiter woken by
    // a mark meant for another worker can tell whether a real wake-up came too.
    uint64_t wakeGeneration() const { return m_wakeGeneration; }

private:
    // Lets marked waiters take their wake-ups before another one is sent.
    void drainMarkedWakeups(uint32_t pollMillis);
    void wake(bool all);

    std::atomic<int32_t> m_waitingCount { 0 };
    int32_t m_pendingMarkedWakeups = 0;
    uint64_t m_wakeGeneration = 0;
    base::IntrusiveList<WaiterNode, &WaiterNode::next, &WaiterNode::previous> m_waiters;   // in arrival order
};

} // namespace qorex
