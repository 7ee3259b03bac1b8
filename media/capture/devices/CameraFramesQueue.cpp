#include "media/capture/devices/CameraFramesQueue.h"

#include <pthread.h>

namespace platform {

CameraFramesQueue::CameraFramesQueue(std::string name) : m_name(std::move(name))
{
    m_thread = std::thread([this] { run(); });
}

CameraFramesQueue::~CameraFramesQueue()
{
    {
        std::lock_guard hold(m_mutex);
        m_ending = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CameraFramesQueue::async(std::function<void()> task)
{
    {
        std::lock_guard hold(m_mutex);
        m_tasks.push_back(std::move(task));
        ++m_queued;
    }
    m_wake.notify_one();
}

void CameraFramesQueue::drain()
{
    std::unique_lock hold(m_mutex);
    uint64_t target = m_queued;
    m_done.wait(hold, [&] { return m_completed >= target; });
}

uint64_t CameraFramesQueue::completed() const
{
    std::lock_guard hold(m_mutex);
    return m_completed;
}

void CameraFramesQueue::run()
{
    // The system keeps the first 15 bytes of a thread's name.
    pthread_setname_np(pthread_self(), m_name.substr(0, 15).c_str());
    std::unique_lock hold(m_mutex);
    for (;;) {
        m_wake.wait(hold, [&] { return m_ending || !m_tasks.empty(); });
        if (m_tasks.empty())
            return;
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        hold.unlock();
        task();
        hold.lock();
        ++m_completed;
        m_done.notify_all();
    }
}

} // namespace platform
