#include "vm/exec/sampler/SampleTimer.h"

#include <chrono>

namespace qorex {

SampleTimer::SampleTimer(uint32_t periodMillis, std::atomic<int32_t>* flag)
    : m_periodMicros(uint64_t(periodMillis) * 1000), m_flag(flag), m_thread([this] { run(); })
{
}

void SampleTimer::run()
{
    // Without a flag word there is nothing to raise: the thread ends at once.
    if (!m_flag)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        if (m_wake.wait_for(lock, std::chrono::microseconds(m_periodMicros), [this] { return m_stopping; }))
            break;
        m_flag->store(1, std::memory_order_relaxed);
    }
}

void SampleTimer::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace qorex
