#include "base/fixedmath/PlatformTimer.h"

#include "base/Clock.h"

#include <atomic>
#include <cmath>
#include <ctime>

namespace base {

namespace {
std::atomic<const Clock*> g_clock { nullptr };
std::atomic<uint64_t> g_startMicros { 0 };
std::atomic<int64_t> g_wallOriginMicros { 0 };
constexpr double kWrapMillis = 2147483648.0;
} // namespace

void installPlatformClock(const Clock* clock, uint64_t startMicros, int64_t wallOriginMicros)
{
    g_wallOriginMicros.store(wallOriginMicros, std::memory_order_release);
    g_clock.store(clock, std::memory_order_release);
    g_startMicros.store(startMicros, std::memory_order_release);
}

const Clock& platformClock()
{
    const Clock* clock = g_clock.load(std::memory_order_acquire);
    return clock ? *clock : Clock::system();
}

double PlatformGetCurrentTimeMs()
{
    if (const Clock* clock = g_clock.load(std::memory_order_acquire))
        return double(g_wallOriginMicros.load(std::memory_order_acquire) + int64_t(clock->nowMicros())) / 1000.0;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1000000.0;
}

uint64_t PlatformGetMonotonicMicros()
{
    return platformClock().nowMicros();
}

uint64_t PlatformGetStartTimeMicros()
{
    uint64_t stamp = g_startMicros.load(std::memory_order_acquire);
    if (stamp)
        return stamp;
    uint64_t now = PlatformGetMonotonicMicros();
    // A concurrent first call may win; both then read its stamp.
    g_startMicros.compare_exchange_strong(stamp, now, std::memory_order_acq_rel);
    return g_startMicros.load(std::memory_order_acquire);
}

int32_t platformTimerFromMicros(uint64_t elapsedMicros)
{
    double ms = double(elapsedMicros) * 0.001;
    // fmod is exact: the same result as subtracting 2^31 while it fits.
    ms = std::fmod(ms, kWrapMillis);
    long rounded = lrint(ms);
    // A value just below the wrap may round up to it: that reading is 0.
    return rounded >= long(kWrapMillis) ? 0 : int32_t(rounded);
}

int32_t PlatformGetTimer()
{
    uint64_t start = PlatformGetStartTimeMicros();
    return platformTimerFromMicros(PlatformGetMonotonicMicros() - start);
}

} // namespace base
