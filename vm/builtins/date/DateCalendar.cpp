// Calendar arithmetic of time values: the proleptic Gregorian calendar on
// UTC day numbers, years found by bisection.

#include "vm/builtins/date/Date.h"

#include "base/Saturating.h"
#include "vm/builtins/date/DateTables.h"
#include "vm/core/numbers/MathUtils.h"

#include <algorithm>
#include <cmath>

namespace qorex {

namespace {

// The day of the year of t (0 = 1 January of 'year'). Only where the year
// clamped can it fall outside the year; it is held inside, so month and day
// stay in their ranges.
double dayWithinYear(double t, int64_t year)
{
    double lastDay = monthStarts(Date::isLeapYear(year))[12] - 1;
    return std::clamp(Date::day(t) - Date::dayFromYear(year), 0.0, lastDay);
}

int32_t monthForDayWithinYear(double dayInYear, int64_t year)
{
    const uint16_t* starts = monthStarts(Date::isLeapYear(year));
    for (int32_t month = 0; month < 11; ++month) {
        if (dayInYear < starts[month + 1])
            return month;
    }
    return 11;
}

} // namespace

double Date::day(double t)
{
    return std::floor(t / kMsPerDay);
}

int32_t Date::weekDay(double t)
{
    return base::saturatingToInt32(positiveRemainder(day(t) + 4, 7));
}

double Date::dayFromYear(int64_t year)
{
    double y = double(year);
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100)
        + std::floor((y - 1601) / 400);
}

double Date::timeFromYear(int64_t year)
{
    return kMsPerDay * dayFromYear(year);
}

bool Date::isLeapYear(int64_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int64_t Date::yearFromTime(double t)
{
    // Bounds from the shortest and longest year; every step narrows
    // [lo, hi], so the loop ends within 64 steps whatever t is.
    double d = day(t);
    double loBound = t >= 0 ? std::floor(d / 366) : std::floor(d / 365);
    double hiBound = t >= 0 ? std::ceil(d / 365) : std::ceil(d / 366);
    int64_t lo = base::saturatingCast<int64_t>(loBound + 1970);
    int64_t hi = base::saturatingCast<int64_t>(hiBound + 1970);
    for (;;) {
        if (lo >= hi)
            return lo;
        int64_t mid = lo + (hi - lo) / 2;
        if (timeFromYear(mid) > t) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
            if (timeFromYear(lo) > t)
                return mid;
        }
    }
}

int32_t Date::monthFromTime(double t)
{
    int64_t year = yearFromTime(t);
    return monthForDayWithinYear(dayWithinYear(t, year), year);
}

int32_t Date::dateFromTime(double t)
{
    int64_t year = yearFromTime(t);
    double dayInYear = dayWithinYear(t, year);
    int32_t month = monthForDayWithinYear(dayInYear, year);
    return base::saturatingToInt32(dayInYear - monthStarts(isLeapYear(year))[month] + 1);
}

int32_t Date::hourFromTime(double t)
{
    // Half a millisecond in, so a time a rounding error short of the hour
    // counts as that hour.
    return base::saturatingToInt32(positiveRemainder(std::floor((t + 0.5) / kMsPerHour), 24));
}

int32_t Date::minFromTime(double t)
{
    return base::saturatingToInt32(positiveRemainder(std::floor(t / kMsPerMinute), 60));
}

int32_t Date::secFromTime(double t)
{
    return base::saturatingToInt32(positiveRemainder(std::floor(t / kMsPerSecond), 60));
}

int32_t Date::msFromTime(double t)
{
    int32_t ms = base::saturatingToInt32(std::fmod(t, kMsPerSecond));
    return ms < 0 ? ms + 1000 : ms;
}

double Date::makeTime(double hours, double minutes, double seconds, double ms)
{
    if (!std::isfinite(hours) || !std::isfinite(minutes) || !std::isfinite(seconds) || !std::isfinite(ms))
        return NAN;
    return MathUtils::toInteger(hours) * kMsPerHour + MathUtils::toInteger(minutes) * kMsPerMinute
        + MathUtils::toInteger(seconds) * kMsPerSecond + MathUtils::toInteger(ms);
}

double Date::makeDay(double year, double month, double date)
{
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date))
        return NAN;
    double m = MathUtils::toInteger(month);
    int64_t ym = base::saturatingToInt64(MathUtils::toInteger(year) + std::floor(m / 12));
    int32_t mn = base::saturatingToInt32(positiveRemainder(m, 12));
    return dayFromYear(ym) + monthStarts(isLeapYear(ym))[mn] + MathUtils::toInteger(date) - 1;
}

double Date::makeDate(double day, double time)
{
    if (!std::isfinite(day) || !std::isfinite(time))
        return NAN;
    double t = MathUtils::toInteger(day) * kMsPerDay + MathUtils::toInteger(time);
    return std::isfinite(t) ? t : NAN;   // finite parts can still overflow
}

double Date::timeClip(double t)
{
    if (!std::isfinite(t) || std::fabs(t) > kMaxTimeValue)
        return NAN;
    return MathUtils::toInteger(t) + 0;   // + 0 turns -0 into +0
}

} // namespace qorex
