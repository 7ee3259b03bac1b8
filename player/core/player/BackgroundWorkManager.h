#pragma once
// Blocking work of a player off the main thread: one worker thread (type 98)
// takes work items first in, first out; each item runs on the worker and
// then completes on the main thread through the player's asynchronous
// message queue. A manager left idle for its idle time (10 s of the
// player's clock) with every completion delivered asks the main thread to
// retire it; the next item makes a new manager with a new worker.
//
// In deterministic mode (GlobalsOptions::backgroundWorkOnCallingThread)
// there is no worker: an item runs on the thread that queues it, and its
// completion still goes through the queue.
//
// The lock guards the queue, the current item, the stopping and idle flags
// and the count of completions not yet delivered; items run outside it.

#include "player/core/async/ASyncManager.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <pthread.h>
#include <vector>

namespace base { class Clock; }
namespace platform {
class CTFileManager;
class TSafeThread;
}

namespace coreplayer {

class BackgroundWorkManager;
class CorePlayer;

// What an item's run step gets: its manager and, made on first use, a file
// manager of its own for the worker thread.
class BackgroundWorkContext {
public:
    explicit BackgroundWorkContext(BackgroundWorkManager& manager);
    ~BackgroundWorkContext();
    BackgroundWorkContext(const BackgroundWorkContext&) = delete;
    BackgroundWorkContext& operator=(const BackgroundWorkContext&) = delete;

    BackgroundWorkManager& manager() const { return m_manager; }
    platform::CTFileManager& fileManager();

private:
    BackgroundWorkManager& m_manager;
    std::unique_ptr<platform::CTFileManager> m_fileManager;
};

// One unit of work. Destroying it is its "destroy" step.
class BackgroundWorkItem {
public:
    virtual ~BackgroundWorkItem() = default;
    // On the worker (or the calling thread in deterministic mode).
    virtual void run(BackgroundWorkContext& context) = 0;
    // On the main thread, with the player, after run.
    virtual void complete(CorePlayer& player) = 0;
    // The manager aborts: a running item still finishes its run; a queued
    // one is destroyed after this without running.
    virtual void cancel() { }
};

class BackgroundWorkManager : public ASyncObject {
public:
    static constexpr uint32_t kIdleWaitMs = 10000;
    // While the worker's time comes from a clock other than the system's,
    // it re-reads it this often (real milliseconds) during an idle wait.
    static constexpr uint32_t kClockPollMs = 10;
    static constexpr uint32_t kStopRoundMs = 500000;

    // Registers with the player's asynchronous objects; start() begins work.
    explicit BackgroundWorkManager(CorePlayer& player);
    // Stops the worker (2000 ms, then without limit) and destroys every
    // queued item.
    ~BackgroundWorkManager() override;

    // Starts the worker; nothing in deterministic mode.
    void start();
    // Any thread. Appends the item; the first item into an empty queue wakes
    // the worker. After abort the item is cancelled and destroyed at once.
    void enqueue(std::unique_ptr<BackgroundWorkItem> item);
    bool isQueueEmpty() const;
    void wake();

    // Leaves the player; cancels the running item, cancels and destroys the
    // queued ones, and lets the worker end.
    virtual void abort();
    // Marks the object cancelled (its completions still queued are then
    // dropped, their items destroyed), then abort.
    virtual void retire();
    // Waits in rounds of 500000 ms until the worker has ended.
    void stopWorker();

    // Cancelled and the worker ended (at once in deterministic mode): the
    // player may delete it.
    bool isFinished() const;
    bool onCallingThread() const { return m_onCallingThread; }
    // Whether the worker's last idle wait ran out.
    bool isIdle() const;
    const platform::TSafeThread* worker() const { return m_worker.get(); }
    CorePlayer& owner() const { return m_owner; }

    // Main thread: completion and idle-check messages.
    void deliverCompletion(BackgroundWorkItem& item);
    void idleCheck();

protected:
    // Hooks for subclasses: before each idle wait, as the worker ends.
    virtual void beforeIdleWait() { }
    virtual void onWorkerExit() { }

private:
    void workerLoop();
    // Under m_lock: waits up to m_idleWaitMs of the clock for a wake;
    // answers whether it ran out.
    bool idleWait();
    void postCompletion(std::unique_ptr<BackgroundWorkItem> item);

    CorePlayer& m_owner;
    const base::Clock& m_clock;
    const bool m_onCallingThread;
    uint32_t m_idleWaitMs = kIdleWaitMs;
    // Not recursive: nothing called under it comes back in.
    mutable pthread_mutex_t m_lock;
    pthread_cond_t m_wakeCondition;
    uint64_t m_wakeCount = 0;
    std::deque<std::unique_ptr<BackgroundWorkItem>> m_queue;
    BackgroundWorkItem* m_currentItem = nullptr;
    bool m_stopping = false;
    bool m_idle = false;
    int32_t m_pendingCompletions = 0;
    bool m_detached = false;
    std::atomic<bool> m_workerEnded { true };
    std::unique_ptr<platform::TSafeThread> m_worker;
};

// The player's managers: the current one and those that left it (abort,
// retire) until their workers end.
class BackgroundWorkSlot {
public:
    explicit BackgroundWorkSlot(CorePlayer& player) : m_player(player) { }
    // Aborts and stops every manager.
    ~BackgroundWorkSlot();
    BackgroundWorkSlot(const BackgroundWorkSlot&) = delete;
    BackgroundWorkSlot& operator=(const BackgroundWorkSlot&) = delete;

    // The current manager, made and started when there is none; deletes
    // the finished ones first. Null after close().
    BackgroundWorkManager* get();
    // The current manager or null, making none.
    BackgroundWorkManager* current() const { return m_current.get(); }
    // Keeps a manager of its own owner's (one per database connection, say)
    // beside the current one until it leaves; null after close(), when the
    // manager is aborted and deleted at once.
    BackgroundWorkManager* keepDedicated(std::unique_ptr<BackgroundWorkManager> manager);
    // The manager leaves the player; it is kept until it is finished.
    void detach(BackgroundWorkManager* manager);
    // Managers that left and are not deleted yet.
    size_t departedCount() const { return m_departed.size(); }
    // The player closes: every manager is aborted, stopped and deleted.
    void close();

private:
    void reap();

    CorePlayer& m_player;
    bool m_closed = false;
    std::unique_ptr<BackgroundWorkManager> m_current;
    std::vector<std::unique_ptr<BackgroundWorkManager>> m_dedicated;
    std::vector<std::unique_ptr<BackgroundWorkManager>> m_departed;
};

// The player's manager (made on first use) takes the item; destroyed when
// the player has closed.
void queueBackgroundWork(std::unique_ptr<BackgroundWorkItem> item, CorePlayer& player);

// Waits on 'condition' with 'mutex' for 'ms' milliseconds (all bits set:
// without limit, answering 1) on a condition made for CLOCK_MONOTONIC.
// 0 only when the time ran out.
int waitConditionRelative(pthread_cond_t& condition, pthread_mutex_t& mutex, uint32_t ms);
// A condition whose timed waits count on CLOCK_MONOTONIC.
void initMonotonicCondition(pthread_cond_t& condition);

} // namespace coreplayer
