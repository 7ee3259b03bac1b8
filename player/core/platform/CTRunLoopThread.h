#pragma once
// The run loop a worker's thread runs: the project's run loop made on the
// calling thread, a 0.25 s timer (first firing at once) that runs one play
// step of the target player whenever that player has started playing, and
// an entry check that ends the loop at once when a stop came before run.
//
// run belongs to the worker's thread and returns only after stop; stop,
// setTarget and perform may come from any thread. The recursive mutex
// guards the recorded loop, the stop flag and the target; a thread that
// owns a collector waits for it with its registers saved, so the
// collector can still scan that thread's stack.
//
// The target player belongs to the loop's thread: it is ticked there, and
// must be set to null (or the loop stopped) before it is deleted.

#include "base/Clock.h"
#include "platform/runloop/RunLoop.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace coreplayer {

class CTPlayer;

class CTRunLoopThread {
public:
    static constexpr uint64_t kTickIntervalMs = 250;

    // 'clock' is the loop's (the player's clock in a headless run).
    explicit CTRunLoopThread(const base::Clock& clock = base::Clock::system());
    // Stops the loop and forgets the target.
    virtual ~CTRunLoopThread();
    CTRunLoopThread(const CTRunLoopThread&) = delete;
    CTRunLoopThread& operator=(const CTRunLoopThread&) = delete;

    // Makes the loop on the calling thread ahead of run, so that a player
    // can post to it and arm timers on it before the first turn; run then
    // runs this loop, which lives until releaseLoop (on the same thread,
    // after whatever holds it is gone). Null when it cannot be made.
    platform::RunLoop* prepareLoop();
    void releaseLoop();

    // Runs the loop on the calling thread until stop (the prepared one, or
    // one made for this run); true when it ran and was stopped (at once
    // when stop came first), false when the loop could not be made.
    virtual bool run();
    // Any thread: ends run (now, or at its entry when it has not begun).
    virtual void stop();
    // Any thread: the player the timer ticks (null: none).
    virtual void setTarget(CTPlayer* player);

    // Any thread: runs 'task' on the loop's thread on a later turn. False
    // when no loop is running (the task is dropped).
    bool perform(std::function<void(platform::RunLoop&)> task);

    bool stopRequested();
    CTPlayer* target();
    // Play steps the timer ran, and timer firings with no step to run.
    uint32_t ticksRun() const { return m_ticksRun.load(std::memory_order_acquire); }
    uint32_t idleFirings() const { return m_idleFirings.load(std::memory_order_acquire); }

private:
    // Takes m_lock; blocks in the collector-safe way when it is held.
    void lock();
    void unlock() { m_lock.unlock(); }
    void fire();

    const base::Clock& m_clock;
    std::unique_ptr<platform::RunLoop> m_preparedLoop;   // the loop's thread
    platform::RunLoop* m_runLoop = nullptr;   // m_lock; set while run runs
    bool m_stopRequested = false;             // m_lock
    CTPlayer* m_target = nullptr;             // m_lock
    std::recursive_mutex m_lock;
    // Counted on the loop's thread.
    std::atomic<uint32_t> m_ticksRun { 0 };
    std::atomic<uint32_t> m_idleFirings { 0 };
};

} // namespace coreplayer
