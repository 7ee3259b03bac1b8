/*
 * Lets one thread interrupt a worker blocked in a monitor wait or an idle wait. The worker
 * registers what it is about to block on under the wait lock, and the interrupting thread takes
 * the same lock to find it. Raising the flag wakes only an idle waiter; sleepers on a monitor need
 * wakeWaits after setInterrupted.
 */
#include "vm/exec/workers/IsolateWaitState.h"

#include "vm/core/frames/InterruptReason.h"
#include "vm/exec/workers/Safepoint.h"
#include "vm/exec/workers/WaitableMonitor.h"

namespace qorex {

IsolateWaitState::IsolateWaitState(InterruptWord* interruptWord)
    : m_interruptWord(interruptWord)
{
    VMPI_recursiveMutexInit(&m_waitLock);
}

IsolateWaitState::~IsolateWaitState()
{
    VMPI_recursiveMutexDestroy(&m_waitLock);
}

bool IsolateWaitState::isInterrupted() const
{
    if (m_interrupted.load(std::memory_order_acquire))
        return true;
    InterruptWord* word = m_interruptWord.load(std::memory_order_acquire);
    // A script timeout in the core's word counts as an interrupt although the flag itself stays
    // false.
    return word && word->load(std::memory_order_acquire) == InterruptReason::ScriptTimeout;
}

void IsolateWaitState::setInterrupted()
{
    StoppableLock waitLock(&m_waitLock);
    if (m_idleWaker)
        m_idleWaker->wakeForInterrupt();
    if (!m_waitingMonitor) {
        m_interrupted.store(true, std::memory_order_release);
        return;
    }
    StoppableLock monitorLock(*m_waitingMonitor);
    m_interrupted.store(true, std::memory_order_release);
}

void IsolateWaitState::wakeWaits()
{
    StoppableLock waitLock(&m_waitLock);
    if (m_idleWaker)
        m_idleWaker->wakeForInterrupt();
    if (m_waitingMonitor)
        m_waitingMonitor->wakeAllForInterrupt();
}

bool IsolateWaitState::beginIdleWait(IdleWaker* waker)
{
    StoppableLock waitLock(&m_waitLock);
    // Checked under the lock that setInterrupted holds while storing the flag: either the flag is
    // seen here, or the interrupting thread finds the waker registered.
    if (m_interrupted.load(std::memory_order_acquire))
        return false;
    m_idleWaker = waker;
    return true;
}

void IsolateWaitState::endIdleWait()
{
    StoppableLock waitLock(&m_waitLock);
    m_idleWaker = nullptr;
}

void IsolateWaitState::beginWaitOn(WaitableMonitor* monitor)
{
    Safepoint::lockUnlessBlocked(&m_waitLock);
    m_waitingMonitor = monitor;
    // The monitor is taken before the wait lock is dropped, so setInterrupted cannot slip in
    // between registration and locking. The monitor is still held on return.
    Safepoint::lock(*monitor);
    pthread_mutex_unlock(&m_waitLock);
}

// Call without holding the monitor: a thread in setInterrupted may own the wait lock while it
// waits for that monitor.
void IsolateWaitState::endWait()
{
    StoppableLock waitLock(&m_waitLock);
    m_waitingMonitor = nullptr;
}

} // namespace qorex
