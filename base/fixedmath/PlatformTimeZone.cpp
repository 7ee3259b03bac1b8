#include "base/fixedmath/PlatformTimeZone.h"

#include <cmath>
#include <ctime>

namespace base {

namespace {

// The broken-down local time at 'utcMillis'; false when the instant is not a
// representable time or the C library cannot convert it.
bool localTimeAt(double utcMillis, struct tm& out)
{
    if (!std::isfinite(utcMillis))
        return false;
    double seconds = std::floor(utcMillis / 1000.0);
    // Far beyond any date a script can make; localtime_r refuses years that
    // overflow its int field.
    if (std::fabs(seconds) > 1e15)
        return false;
    tzset();
    time_t when = time_t(seconds);
    return localtime_r(&when, &out) != nullptr;
}

} // namespace

double PlatformGetDaylightSavingOffset(double utcMillis)
{
    struct tm local;
    if (!localTimeAt(utcMillis, local))
        return 0.0;
    return local.tm_isdst > 0 ? kDaylightSavingMillis : 0.0;
}

double PlatformGetTimeZoneOffset(double utcMillis)
{
    struct tm local;
    if (!localTimeAt(utcMillis, local))
        return 0.0;
    double dst = local.tm_isdst > 0 ? kDaylightSavingMillis : 0.0;
    return double(local.tm_gmtoff) * 1000.0 - dst;
}

} // namespace base
