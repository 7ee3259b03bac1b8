#pragma once
// One "BackgroundThread" worker of the process's pool. Its state words are
// atomics: the pool's taker writes busy and idle under the globals' spin
// lock, the worker writes busy around each job, the waiter re-reads busy.
//
// Life of a job: taken (BackgroundThreadManager::acquireThreads: idle 0,
// busy 1) -> startJob -> the worker runs the type's body -> busy 0 and the
// done event -> waitForJob, which sets idle again. Every taker waits for
// every worker it took, or releases it: releaseWhenDone leaves the worker
// to set idle itself once its job is done.

#include "platform/threads/BackgroundJob.h"
#include "platform/threads/PlatformEvent.h"
#include "platform/threads/TSafeThread.h"

#include <atomic>

namespace platform {

class BackgroundThread {
public:
    static constexpr size_t kStackBytes = 1024 * 1024;
    static constexpr uint32_t kWaitSliceMillis = 100;
    static constexpr uint32_t kStopMillis = 2000;

    // Starts the thread; isRunning() is false when it could not be made.
    BackgroundThread();
    // Asks the loop to stop and allows the thread kStopMillis.
    ~BackgroundThread();
    BackgroundThread(const BackgroundThread&) = delete;
    BackgroundThread& operator=(const BackgroundThread&) = delete;

    // The worker must have been taken from the pool.
    void startJob(BackgroundJobType type, void* data);
    // Returns once the job is done (the done event wakes it at once; the
    // timed wait is a fallback) or the thread has stopped running; the
    // worker is then idle again.
    void waitForJob();
    // For a taker that does not need the job's end (its work was done
    // elsewhere): the worker becomes idle once the job returns, at once
    // if it has. The job's data must stay valid until the job returns,
    // which the taker learns by its own means.
    void releaseWhenDone();

    // Asks the loop to end without waiting (the destructor waits).
    void requestStop();

    bool isRunning() const { return m_thread.isRunning(); }
    bool isBusy() const { return m_busy.load(std::memory_order_acquire); }
    bool isIdle() const { return m_idle.load(std::memory_order_acquire); }
    // Only the pool's taker calls these, under the globals' spin lock.
    void markTaken()
    {
        m_idle.store(false, std::memory_order_relaxed);
        m_busy.store(true, std::memory_order_release);
    }

private:
    void threadLoop();

    std::atomic<int32_t> m_jobType { 0 };
    std::atomic<void*> m_jobData { nullptr };
    TSafeThread m_thread { ThreadType::Background, TSafeThread::HeapGuard::None };
    std::atomic<bool> m_stop { false };
    PlatformEvent m_start;
    PlatformEvent m_done;
    std::atomic<bool> m_busy { false };
    std::atomic<bool> m_idle { true };
    // Set by releaseWhenDone; whichever of the taker and the worker clears
    // it once the job is done sets idle.
    std::atomic<bool> m_released { false };
};

} // namespace platform
