#include "platform/threads/BackgroundThread.h"

namespace platform {

namespace {

constexpr const char* kThreadName = "BackgroundThread";

std::atomic<BackgroundJobBody> g_bodies[kBackgroundJobTypeCount];

} // namespace

void setBackgroundJobBody(BackgroundJobType type, BackgroundJobBody body)
{
    int32_t index = int32_t(type);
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
    m_jobType.store(int32_t(type), std::memory_order_relaxed);
    m_jobData.store(data, std::memory_order_relaxed);
    m_done.reset();
    m_start.signal();
}

void BackgroundThread::waitForJob()
{
    while (m_thread.isRunning() && m_busy.load(std::memory_order_acquire))
        (void)m_done.waitFor(kWaitSliceMillis);
    m_idle.store(true, std::memory_order_release);
}

void BackgroundThread::threadLoop()
{
    for (;;) {
        if (m_stop.load(std::memory_order_acquire))
            return;
        m_start.wait();
        m_busy.store(true, std::memory_order_release);
        if (!m_stop.load(std::memory_order_acquire)) {
            auto type = BackgroundJobType(m_jobType.load(std::memory_order_relaxed));
            if (BackgroundJobBody body = backgroundJobBody(type))
                body(m_jobData.load(std::memory_order_relaxed));
        }
        m_busy.store(false, std::memory_order_release);
        m_done.signal();
    }
}

} // namespace platform
