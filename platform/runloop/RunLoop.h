#pragma once
// The main-thread run loop: the platform every shell component is written
// against ("perform on the main thread", timers, "perform after a delay",
// the frame source, SDL's events).
//
// One turn: wait (poll on an eventfd) until a task is posted, the next timer
// is due, a source's bound passes or the caller's limit ends; then run the
// posted tasks, then the due timers, then the sources.
//
// Invariants:
// - Posted tasks run on the loop's thread, in posting order per posting
//   thread; a task posted during a turn runs on a later turn.
// - Timers read the loop's base::Clock. Due timers fire in deadline order,
//   ties in creation order. A timer armed during a turn (a delay of 0
//   included) fires on a later turn, never in the turn that armed it.
// - A repeating timer keeps its phase (next deadline = last + interval);
//   periods missed while the loop was blocked are dropped, not fired in a burst.
// - Under a base::ManualClock, advance() moves the clock to each deadline in
//   turn and fires what is due there, so the firings do not depend on how
//   long anything took.
// Timers, sources, run and advance belong to the loop's thread (the one that
// made the loop); post and quit may come from any thread.

#include "base/Clock.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

class RunLoopSource;

class RunLoop {
public:
    using Task = std::function<void()>;
    using TimerId = uint64_t;

    explicit RunLoop(const base::Clock& clock = base::Clock::system());
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // False when the wake-up descriptor could not be made; post() then
    // still queues, but a blocked turn only wakes at its limit.
    bool isValid() const { return m_wakeFd >= 0; }
    const base::Clock& clock() const { return m_clock; }
    bool isLoopThread() const { return std::this_thread::get_id() == m_loopThread; }

    // Any thread: queues 'task' for the loop's thread and wakes the loop.
    void post(Task task);

    // A timer that fires once after 'delayMillis' (0: on the next turn).
    TimerId addTimer(uint64_t delayMillis, Task task);
    // A timer that fires every 'intervalMillis' (at least 1), first after one interval.
    TimerId addRepeatingTimer(uint64_t intervalMillis, Task task);
    // False when the timer has fired (one-shot) or was cancelled already. A
    // timer may cancel itself from its own task.
    bool cancelTimer(TimerId id);
    size_t timerCount() const { return m_timers.size(); }

    // The source stays the caller's; it is asked on every turn until removed.
    void addSource(RunLoopSource* source);
    void removeSource(RunLoopSource* source);

    // One turn that blocks at most 'maxWaitMillis' (0: not at all; negative:
    // until something is posted, due or a source's bound passes).
    void runOnce(int maxWaitMillis);
    // Turns until quit(); the flag is cleared on return.
    void run();
    // Any thread: ends run() after the current turn.
    void quit();

    // Loop thread, with 'clock' the loop's own manual clock: moves it
    // forward by 'millis', stopping at each due timer's deadline for a turn.
    void advance(base::ManualClock& clock, uint64_t millis);

private:
    struct Timer {
        uint64_t deadlineNanos = 0;
        uint64_t intervalNanos = 0;   // 0: one-shot
        uint64_t armedTurn = 0;
        Task task;
    };
    using QueueKey = std::pair<uint64_t, TimerId>;   // deadline, then creation order

    TimerId arm(uint64_t delayNanos, uint64_t intervalNanos, Task task);
    int waitMillis(int maxWaitMillis) const;
    void wait(int timeoutMillis);
    void runPostedTasks();
    void fireDueTimers();
    // The first queued timer due by 'nowNanos' that was armed before this
    // turn; end() when none.
    std::set<QueueKey>::iterator nextDue(uint64_t nowNanos);

    const base::Clock& m_clock;
    const std::thread::id m_loopThread;
    int m_wakeFd = -1;

    mutable std::mutex m_postLock;
    std::deque<Task> m_posted;   // under m_postLock
    std::atomic<bool> m_quit { false };

    uint64_t m_turn = 0;
    TimerId m_nextTimerId = 1;
    std::map<TimerId, Timer> m_timers;
    std::set<QueueKey> m_queue;
    std::vector<RunLoopSource*> m_sources;
};

} // namespace platform
