#pragma once
// A platform thread object over pthreads. The body runs once on a new thread
// with an explicit stack size (the dispatch limits run on the native stack);
// stop() asks the body to end and polls for it, so a body that never looks
// at stopRequested() makes stop() fail after its time-out instead of hanging.
// The destructor asks the body to stop and waits for it without limit.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <pthread.h>

namespace platform {

class TSafeThread {
public:
    using Body = std::function<void(TSafeThread&)>;

    static constexpr size_t kDefaultStackBytes = 1024 * 1024;
    static constexpr uint32_t kStopPollMillis = 20;

    TSafeThread() = default;
    ~TSafeThread();
    TSafeThread(const TSafeThread&) = delete;
    TSafeThread& operator=(const TSafeThread&) = delete;

    // False when a thread was already started or pthreads refused it.
    // 'name' (at most 15 bytes kept) names the thread for debuggers.
    [[nodiscard]] bool start(Body body, const char* name = nullptr, size_t stackBytes = kDefaultStackBytes);

    // True from a successful start until the body has returned.
    bool isRunning() const { return m_running.load(std::memory_order_acquire); }
    // Set by stop(); bodies that loop poll it.
    bool stopRequested() const { return m_stopRequested.load(std::memory_order_acquire); }

    // Requests the end and checks every 20 ms, for at most 'timeoutMillis'.
    // True when the body has ended (its thread is then joined).
    [[nodiscard]] bool stop(uint32_t timeoutMillis);

    // Waits for the body without limit; nothing when no thread was started.
    void join();

private:
    static void* entry(void* self);

    Body m_body;
    pthread_t m_thread {};
    bool m_started = false;
    bool m_joined = false;
    std::atomic<bool> m_running { false };
    std::atomic<bool> m_stopRequested { false };
};

} // namespace platform
