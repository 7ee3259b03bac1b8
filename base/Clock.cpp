/*
 * Folds the seconds and nanoseconds of the POSIX clocks into single integers, and serves the
 * monotonic reading through one shared Clock object.
 */
#include "base/Clock.h"

#include <ctime>

namespace base {

uint64_t monotonicNanos()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Widened before multiplying: 5 s and 20 ns give 5000000020.
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

int64_t wallMillis()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

namespace {
class SystemClock final : public Clock {
public:
    uint64_t nowNanos() const override { return monotonicNanos(); }
};
}

Clock& Clock::system()
{
    static SystemClock clock;   // stateless: safe as a function-local static
    return clock;
}

} // namespace base
