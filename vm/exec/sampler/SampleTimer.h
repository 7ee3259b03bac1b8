#pragma once
// The sampler's tick thread: until stopped, sleeps one period and then
// stores 1 into a flag word. Stopping wakes and joins the thread. A null
// flag word makes a thread that ends at once (stop still joins it).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace qorex {

class SampleTimer {
public:
    SampleTimer(uint32_t periodMillis, std::atomic<int32_t>* flag);
    ~SampleTimer() { stop(); }
    SampleTimer(const SampleTimer&) = delete;
    SampleTimer& operator=(const SampleTimer&) = delete;

    uint64_t periodMicros() const { return m_periodMicros; }
    // Idempotent; returns after the thread has ended.
    void stop();

private:
    void run();

    uint64_t m_periodMicros;
    std::atomic<int32_t>* m_flag;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace qorex
