/*
 * Runs one body on its own thread and records its result and its end under m_lock. A finished
 * thread must be reaped before start accepts another body.
 */
#include "net/realtime/rtmfp/calls/RtmfpLoopThread.h"

#include <chrono>

RtmfpLoopThread::~RtmfpLoopThread() { reap(); }

bool RtmfpLoopThread::start(Body body)
{
    if (m_thread.joinable() || !body || !m_stop.open())
        return false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopped = false;
        m_result = -1;
    }
    // Clears a signal left from an earlier run before the new thread exists, so none meant for the
    // new body is lost.
    m_stop.drain();
    m_thread = std::thread([this, body = std::move(body)] {
        const int result = body();
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // Stored before markStopped, so whoever sees the stop also finds the result.
            m_result = result;
        }
        markStopped();
    });
    return true;
}

void RtmfpLoopThread::markStopped()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopped = true;
    }
    m_changed.notify_all();
}

bool RtmfpLoopThread::stopped() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_stopped;
}

bool RtmfpLoopThread::waitStopped(int32_t ms)
{
    std::unique_lock<std::mutex> hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::milliseconds(ms < 0 ? 0 : ms), [&] { return m_stopped; });
}

// Blocks until the body returns. Gives its result, and may be called again.
int RtmfpLoopThread::reap()
{
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> hold(m_lock);
    return m_result;
}
