/*
 * Runs typed jobs on a worker thread, using a process-wide table that maps each type to its
 * function. startJob leaves the data and type in atomics and signals the worker, whose loop takes
 * the type, runs the body and reports the end through the busy flag and the done event. The worker
 * becomes idle again through waitForJob or releaseWhenDone, so a taker must call one of them.
 */
#include "platform/threads/BackgroundThread.h"

namespace platform {

namespace {

constexpr const char* kThreadName = "BackgroundThread";

std::atomic<BackgroundJobBody> g_bodies[kBackgroundJobTypeCount];

} // namespace

void setBackgroundJobBody(BackgroundJobType type, BackgroundJobBody body)
{
    int32_t index = int32_t(type);
    // Types outside the table, and Nothing, are ignored silently.
    if (index > 0 && index < kBackgroundJobTypeCount && type != BackgroundJobType::Nothing)
        g_bodies[index].store(body, std::memory_order_release);
}

BackgroundJobBody backgroundJobBody(BackgroundJobType type)
{
    int32_t index = int32_t(type);
    if (index <= 0 || index >= kBackgroundJobTypeCount)
        return nullptr;
    return g_bodies[index].load(std::memory_order_acquire);
}

BackgroundThread::BackgroundThread()
{
    (void)m_thread.start([this](TSafeThread&) { threadLoop(); }, kThreadName, kStackBytes);
}

BackgroundThread::~BackgroundThread()
{
    requestStop();
    (void)m_thread.stop(kStopMillis);
}

void BackgroundThread::requestStop()
{
    m_stop.store(true, std::memory_order_release);
    m_start.signal();
}

void BackgroundThread::startJob(BackgroundJobType type, void* data)
{
    // The data goes in before the type: the release store of the type makes it visible to the
    // worker that takes the type.
    m_jobData.store(data, std::memory_order_relaxed);
    m_jobType.store(int32_t(type), std::memory_order_release);
    // Clears an end left over from an earlier job, and must come before the start signal, or it
    // could wipe out this job's own.
    m_done.reset();
    m_start.signal();
}

void BackgroundThread::waitForJob()
{
    // The busy flag decides, not the event. It has been set since the worker was taken, so a wait
    // begun before the worker wakes does not return early.
    while (m_thread.isRunning() && m_busy.load(std::memory_order_acquire))
        (void)m_done.waitFor(kWaitSliceMillis);
    m_idle.store(true, std::memory_order_release);
}

void BackgroundThread::releaseWhenDone()
{
    // Sequentially consistent: either the worker's exchange below sees the
    // flag, or this load sees the job done.
    m_released.store(true);
    if (!m_thread.isRunning() || !m_busy.load()) {
        // The exchange lets just one side set idle; a second, late store could mark a worker idle
        // that has since been taken again.
        if (m_released.exchange(false))
            m_idle.store(true, std::memory_order_release);
    }
}

void BackgroundThread::threadLoop()
{
    // A job started is run, also when the stop comes with it (a released
    // job's taker relies on it returning); a wake-up without a job is the
    // stop's.
    for (;;) {
        if (m_stop.load(std::memory_order_acquire) && m_jobType.load(std::memory_order_acquire) == 0)
            return;
        m_start.wait();
        // Takes the type and clears it in one step, so a job runs once.
        const int32_t type = m_jobType.exchange(0, std::memory_order_acq_rel);
        if (type == 0)
            continue;
        m_busy.store(true, std::memory_order_release);
        if (BackgroundJobBody body = backgroundJobBody(BackgroundJobType(type)))
            body(m_jobData.load(std::memory_order_relaxed));
        m_busy.store(false);
        m_done.signal();
        if (m_released.exchange(false))
            m_idle.store(true, std::memory_order_release);
    }
}

} // namespace platform
