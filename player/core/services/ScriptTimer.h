#pragma once
// The VM core's script-time accounting: a start time, a running flag, an
// accounting switch and the accumulated total, under a lock because the
// script-timeout watchdog thread reads it.

#include <cstdint>
#include <mutex>

namespace coreplayer {

class PlayerClock;

class ScriptTimer {
public:
    explicit ScriptTimer(const PlayerClock& clock) : m_clock(&clock) { }

    // Records the start time when not running.
    void start();
    // When running (and accounting), adds the positive time since the start.
    void stop();

    bool running() const;
    int64_t totalMs() const;
    void setAccounting(bool on);

private:
    const PlayerClock* m_clock;
    mutable std::mutex m_lock;
    int64_t m_start = 0;
    int64_t m_total = 0;
    bool m_running = false;
    bool m_accounting = true;
};

} // namespace coreplayer
