/*
 * Converts between UTC and local time with the platform's two offset parts, builds times from
 * fields and prints them. The printed form and the zone minutes both rest on dateLocalTime, while
 * times made from fields get no zone shift, so a caller with local fields must still pass the
 * result through dateUtcFromLocal.
 */
#include "legacy/objects/DateArithmetic.h"

#include "base/fixedmath/Calendar.h"
#include "base/fixedmath/PlatformTimeZone.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace legacy {

namespace calendar = base::calendar;

double dateLocalTime(double t)
{
    return t + base::PlatformGetTimeZoneOffset(t) + base::PlatformGetDaylightSavingOffset(t);
}

double dateUtcFromLocal(double local)
{
    const double u = local - base::PlatformGetTimeZoneOffset(local);
    return u - base::PlatformGetDaylightSavingOffset(u);
}

double dateTimeZoneMinutes(double t)
{
    // Local time one hour ahead of UTC gives -60, the opposite of the sign dateString prints.
    return (t - dateLocalTime(t)) / calendar::kMsPerMinute;
}

double dateMakeTime(double hours, double minutes, double seconds, double ms)
{
    return std::trunc(hours) * calendar::kMsPerHour + std::trunc(minutes) * calendar::kMsPerMinute
        + std::trunc(seconds) * calendar::kMsPerSecond + std::trunc(ms);
}

double dateTwoDigitYear(double year)
{
    const double whole = std::trunc(year);
    // The range test uses the truncated year: 99.5 gives 1999 and -0.5 gives 1900, but 100.5 comes
    // back with its fraction.
    return whole >= 0 && whole <= 99 ? 1900 + whole : year;
}

double dateMakeDateTime(const std::array<double, 7>& f)
{
    return calendar::makeDay(dateTwoDigitYear(f[0]), f[1], f[2]) * calendar::kMsPerDay
        + dateMakeTime(f[3], f[4], f[5], f[6]);
}

std::string dateString(double t)
{
    if (!std::isfinite(t))
        return "Invalid Date";
    const double local = dateLocalTime(t);
    const double offset = std::trunc((local - t) / calendar::kMsPerMinute);
    // The sign is printed apart from the size: -210 minutes gives '-', then 210 / 60 = 3 and 210 %
    // 60 = 30, so "GMT-0330".
    const long long minutesEast = std::llabs(static_cast<long long>(offset));
    char text[96];
    std::snprintf(text, sizeof text, "%.3s %.3s %d %02d:%02d:%02d GMT%c%02lld%02lld %" PRId64,
        calendar::kWeekdayNames + 3 * calendar::weekDay(local), calendar::kMonthNames + 3 * calendar::monthFromTime(local),
        calendar::dateFromTime(local), calendar::hourFromTime(local), calendar::minFromTime(local),
        calendar::secFromTime(local), offset < 0 ? '-' : '+', minutesEast / 60, minutesEast % 60,
        calendar::yearFromTime(local));
    return text;
}

} // namespace legacy
