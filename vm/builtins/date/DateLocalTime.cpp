// Local time: the zone's standard offset plus the daylight-saving
// adjustment of each instant, both from the platform layer.

#include "vm/builtins/date/Date.h"

#include "base/vmpi/VMPITime.h"

namespace qorex {

double Date::localTZA()
{
    return VMPI_getLocalTimeOffset();
}

double Date::daylightSavingTA(double t)
{
    return VMPI_getDaylightSavingsAdjustment(t);
}

double Date::localTime(double t)
{
    return t + localTZA() + daylightSavingTA(t);
}

double Date::utcTime(double t)
{
    double tza = localTZA();
    double dst = daylightSavingTA(t - tza);
    // Read as standard time, t lands in daylight saving but one shift
    // earlier does not: t is a clock time the change to daylight saving
    // skipped, and it moves on by the shift.
    if (dst > 0 && daylightSavingTA(t - tza - dst) == 0)
        t += dst;
    return t - tza - dst;
}

double Date::timezoneOffset(double t)
{
    return -(localTZA() + daylightSavingTA(t)) / kMsPerMinute;
}

} // namespace qorex
