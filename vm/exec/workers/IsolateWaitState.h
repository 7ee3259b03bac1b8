#pragma once
// What interruptible waits need of a worker: the interrupted flag, the
// interrupt word of its VM core, and the monitor it currently waits on with
// the wait lock that guards it. Lock order: the wait lock, then the monitor.

#include "base/vmpi/VMPIThreads.h"
#include "vm/core/frames/InterruptReason.h"

#include <atomic>
#include <cstdint>

namespace qorex {

class WaitableMonitor;

// What a worker blocks in outside the VM's own waits (the run loop of a
// worker's player): woken, like a wait, when the worker is asked to end.
// Called under the wait lock from the terminating thread; it must only
// signal, never block on the aggregate.
class IdleWaker {
public:
    virtual ~IdleWaker() = default;
    virtual void wakeForInterrupt() = 0;
};

class IsolateWaitState {
public:
    // 'interruptWord' is the worker core's word (null until a core is attached).
    explicit IsolateWaitState(InterruptWord* interruptWord = nullptr);
    ~IsolateWaitState();
    IsolateWaitState(const IsolateWaitState&) = delete;
    IsolateWaitState& operator=(const IsolateWaitState&) = delete;

    // The core attached to the worker, or detached (null).
    void setInterruptWord(InterruptWord* interruptWord) { m_interruptWord.store(interruptWord, std::memory_order_release); }

    // Interrupted flag set, or the core's script time limit reached.
    bool isInterrupted() const;
    // The interrupted flag alone.
    bool interruptedFlag() const { return m_interrupted.load(std::memory_order_acquire); }

    // Sets the interrupted flag under the wait lock and the lock of the
    // monitor waited on, so no wait can miss it between check and sleep.
    void setInterrupted();
    // Wakes the wait in progress, if any, for the interrupt.
    void wakeWaits();

    // InterruptibleWait's registration of the monitor waited on.
    void beginWaitOn(WaitableMonitor* monitor);
    void endWait();

    // The worker's idle wait: 'waker' hears every interrupt from now until
    // endIdleWait. False (nothing registered) when the worker is already
    // interrupted, so no interrupt falls between the check and the wait.
    bool beginIdleWait(IdleWaker* waker);
    void endIdleWait();

private:
    vmpi_mutex_t m_waitLock;
    WaitableMonitor* m_waitingMonitor = nullptr;   // guarded by m_waitLock
    IdleWaker* m_idleWaker = nullptr;              // guarded by m_waitLock
    std::atomic<bool> m_interrupted { false };
    std::atomic<InterruptWord*> m_interruptWord;
};

} // namespace qorex
