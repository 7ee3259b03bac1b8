#pragma once
// An auto-reset event: signal() sets it, a wait that finds it set clears it
// and returns. It holds one signal, not a count: two signals before a wait
// release one wait. Waits measure time on CLOCK_MONOTONIC; a timed wait that
// fails for any reason (time-out or an error of the system call) reports
// "not signalled" and leaves a signal that raced with it for the next wait.

#include <cstdint>
#include <pthread.h>

namespace platform {

class PlatformEvent {
public:
    PlatformEvent();
    ~PlatformEvent();
    PlatformEvent(const PlatformEvent&) = delete;
    PlatformEvent& operator=(const PlatformEvent&) = delete;

    // Sets the event and wakes one waiter.
    void signal();
    // Clears the event without waiting.
    void reset();
    // Waits until set, then clears it.
    void wait();
    static constexpr uint32_t kNoLimit = 0xffffffffu;

    // Waits at most 'milliseconds' (kNoLimit: without limit); true when the
    // event was set (and is now cleared), false otherwise.
    [[nodiscard]] bool waitFor(uint32_t milliseconds);

private:
    pthread_mutex_t m_mutex;
    pthread_cond_t m_condition;
    bool m_set = false;
};

} // namespace platform
