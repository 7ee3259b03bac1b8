#include "base/vmpi/VMPITime.h"

#include "base/Clock.h"
#include "base/Saturating.h"

#include <cmath>
#include <sys/time.h>

uint64_t VMPI_getTimeMilliseconds()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return uint64_t(tv.tv_sec) * 1000 + uint64_t(tv.tv_usec) / 1000;
}

double VMPI_getDateMilliseconds()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return std::floor((double(tv.tv_sec) + double(tv.tv_usec) / 1e6) * 1000);
}

double VMPI_standardTimeOffsetAt(time_t when)
{
    // The zone's standard offset is the UTC offset of the nearest instant
    // without daylight saving; half a year away covers both hemispheres.
    constexpr time_t kHalfYear = 182 * 24 * 3600;
    const time_t candidates[] = { when, when - kHalfYear, when + kHalfYear };
    tm local;
    long daylightOffset = 0;
    bool haveDaylight = false;
    for (time_t t : candidates) {
        if (!localtime_r(&t, &local))
            continue;
        if (local.tm_isdst <= 0)
            return double(local.tm_gmtoff) * 1000;
        if (!haveDaylight) {
            daylightOffset = local.tm_gmtoff;
            haveDaylight = true;
        }
    }
    // Daylight saving all year: take the usual hour off.
    return haveDaylight ? double(daylightOffset - 3600) * 1000 : 0;
}

double VMPI_getLocalTimeOffset()
{
    tzset();
    return VMPI_standardTimeOffsetAt(time(nullptr));
}

double VMPI_getDaylightSavingsAdjustment(double milliseconds)
{
    if (!std::isfinite(milliseconds))
        return 0;
    // The second the instant falls in (floor, so instants before 1970 too).
    time_t seconds = base::saturatingCast<time_t>(std::floor(milliseconds / 1000));
    tm local;
    if (!localtime_r(&seconds, &local) || local.tm_isdst <= 0)
        return 0;
    return double(local.tm_gmtoff) * 1000 - VMPI_standardTimeOffsetAt(seconds);
}

uint64_t VMPI_getPerformanceFrequency()
{
    return 1000000000u;   // CLOCK_MONOTONIC counts nanoseconds
}

uint64_t VMPI_getPerformanceCounter()
{
    return base::monotonicNanos();
}
