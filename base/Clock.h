#pragma once
// Time sources. Timers and performance counters read CLOCK_MONOTONIC; wall
// time is only for dates. Components that measure time take a Clock so that
// headless runs and tests can substitute a ManualClock and be deterministic.

#include <atomic>
#include <cstdint>

namespace base {

// Monotonic time since an arbitrary origin (CLOCK_MONOTONIC).
uint64_t monotonicNanos();
inline uint64_t monotonicMicros() { return monotonicNanos() / 1000; }
inline uint64_t monotonicMillis() { return monotonicNanos() / 1000000; }

// Wall-clock milliseconds since 1970-01-01 UTC (CLOCK_REALTIME).
int64_t wallMillis();

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t nowNanos() const = 0;
    uint64_t nowMicros() const { return nowNanos() / 1000; }
    uint64_t nowMillis() const { return nowNanos() / 1000000; }

    // The process's real monotonic clock.
    static Clock& system();
};

// A clock that moves only when told to. Safe to read from several threads.
class ManualClock final : public Clock {
public:
    explicit ManualClock(uint64_t startNanos = 0) : m_now(startNanos) { }
    uint64_t nowNanos() const override { return m_now.load(std::memory_order_acquire); }
    void advanceNanos(uint64_t n) { m_now.fetch_add(n, std::memory_order_acq_rel); }
    void advanceMillis(uint64_t ms) { advanceNanos(ms * 1000000); }
    void setNanos(uint64_t n) { m_now.store(n, std::memory_order_release); }

private:
    std::atomic<uint64_t> m_now;
};

} // namespace base
