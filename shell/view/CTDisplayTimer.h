#pragma once
// The stage view's display timer, with exactly one frame source: the
// window's vsync'd presents, or, without vsync, a run-loop timer of 1/60 s
// (0.25 s when slow, the application being inactive). Starting while a
// source runs does nothing, so frames never come from both and the stage
// never plays at double speed. The timer's phase is kept in nanoseconds,
// so 60 ticks take one second on the run loop's clock.

#include "platform/runloop/RunLoop.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace shell {

class CTDisplayTimer {
public:
    enum class Source { kNone, kVsync, kTimer };

    static constexpr uint64_t kFastNanos = 1000000000 / 60;   // 16.67 ms
    static constexpr uint64_t kSlowNanos = 250000000;

    CTDisplayTimer(platform::RunLoop& loop, std::function<void()> tick);
    ~CTDisplayTimer();
    CTDisplayTimer(const CTDisplayTimer&) = delete;
    CTDisplayTimer& operator=(const CTDisplayTimer&) = delete;

    // 'vsync': the window presents on vsync and calls presented() after
    // each present; used when not slow.
    void start(bool slow, bool vsync);
    void stop();
    void restart(bool slow, bool vsync);
    // The application resigned active (slow) or became active again: a
    // running timer restarts at that rate, from a new phase, with the vsync
    // its start was given. Nothing when stopped or already at that rate.
    void setSlow(bool slow);
    bool slow() const { return m_source == Source::kTimer && m_intervalNanos == kSlowNanos; }
    // One tick when the vsync source runs; nothing otherwise.
    void presented();

    Source source() const { return m_source; }
    uint64_t ticks() const { return m_ticks; }
    // The loop clock's time of the timer source's next tick, in ns (a whole
    // number of ms after the time it was armed); none without that source.
    std::optional<uint64_t> nextTickNanos() const;

private:
    void armNext();
    void fire();

    platform::RunLoop& m_loop;
    std::function<void()> m_tick;
    Source m_source = Source::kNone;
    bool m_vsync = false;   // as the last start was given
    platform::RunLoop::TimerId m_timer = 0;
    uint64_t m_deadlineNanos = 0;   // of m_timer
    uint64_t m_intervalNanos = kFastNanos;
    uint64_t m_startNanos = 0;
    uint64_t m_fired = 0;   // timer ticks since start
    uint64_t m_ticks = 0;
};

} // namespace shell
