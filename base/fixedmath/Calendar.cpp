/*
 * Splits a time value into calendar fields and builds day numbers from year, month and date,
 * flooring its divisions so that times before 1970 work too. The month and date readers find the
 * year by bisection, then the day within it, then search the month-start table. No state is kept
 * between calls.
 */
#include "base/fixedmath/Calendar.h"

#include "base/Saturating.h"

#include <algorithm>

namespace base::calendar {

namespace {

// The day of the year of t (0 = 1 January of 'year'). Only where the year
// clamped can it fall outside the year; it is held inside, so month and day
// stay in their ranges.
double dayWithinYear(double t, int64_t year)
{
    double lastDay = monthStarts(isLeapYear(year))[12] - 1;
    return std::clamp(day(t) - dayFromYear(year), 0.0, lastDay);
}

int32_t monthForDayWithinYear(double dayInYear, int64_t year)
{
    const uint16_t* starts = monthStarts(isLeapYear(year));
    // Day 59 is 1 March in a common year (59 < 90 gives 2) but 29 February in a leap year (59 < 60
    // gives 1). December is what remains, so it needs no test.
    for (int32_t month = 0; month < 11; ++month) {
        if (dayInYear < starts[month + 1])
            return month;
    }
    return 11;
}

} // namespace

bool isLeapYear(int64_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int32_t daysInMonth(int64_t year, int32_t month)
{
    // 'month' must be 0-11: December then reads the thirteenth entry, the year's length.
    const uint16_t* starts = monthStarts(isLeapYear(year));
    return starts[month + 1] - starts[month];
}

double day(double t)
{
    return std::floor(t / kMsPerDay);
}

int32_t weekDay(double t)
{
    // Day 0 was a Thursday, hence the 4; day -1 gives 3, Wednesday.
    return saturatingToInt32(positiveRemainder(day(t) + 4, 7));
}

double dayFromYear(int64_t year)
{
    // 365 days a year plus the leap days in between: 1973 gives 1095 + 1 = 1096. Floor, unlike
    // truncation, also holds backwards: 1968 gives -730 - 1 = -731.
    double y = double(year);
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100)
        + std::floor((y - 1601) / 400);
}

double timeFromYear(int64_t year)
{
    return kMsPerDay * dayFromYear(year);
}

int64_t yearFromTime(double t)
{
    // Bounds from the shortest and longest year; every step narrows
    // [lo, hi], so the loop ends within 64 steps whatever t is.
    double d = day(t);
    // Before 1970 the divisors swap, since dividing by 365 then gives the lower bound.
    double loBound = t >= 0 ? std::floor(d / 366) : std::floor(d / 365);
    double hiBound = t >= 0 ? std::ceil(d / 365) : std::ceil(d / 366);
    int64_t lo = saturatingCast<int64_t>(loBound + 1970);
    int64_t hi = saturatingCast<int64_t>(hiBound + 1970);
    for (;;) {
        if (lo >= hi)
            return lo;
        int64_t mid = lo + (hi - lo) / 2;
        if (timeFromYear(mid) > t) {
            hi = mid - 1;
        } else {
            // mid is the year when it has begun by t and the next has not: t = -1 starts from 1969
            // and 1970 and returns 1969.
            lo = mid + 1;
            if (timeFromYear(lo) > t)
                return mid;
        }
    }
}

int32_t monthFromTime(double t)
{
    int64_t year = yearFromTime(t);
    return monthForDayWithinYear(dayWithinYear(t, year), year);
}

int32_t dateFromTime(double t)
{
    int64_t year = yearFromTime(t);
    double dayInYear = dayWithinYear(t, year);
    int32_t month = monthForDayWithinYear(dayInYear, year);
    return saturatingToInt32(dayInYear - monthStarts(isLeapYear(year))[month] + 1);
}

int32_t hourFromTime(double t)
{
    return saturatingToInt32(positiveRemainder(std::floor((t + 0.5) / kMsPerHour), 24));
}

int32_t minFromTime(double t)
{
    return saturatingToInt32(positiveRemainder(std::floor(t / kMsPerMinute), 60));
}

int32_t secFromTime(double t)
{
    return saturatingToInt32(positiveRemainder(std::floor(t / kMsPerSecond), 60));
}

int32_t msFromTime(double t)
{
    // fmod keeps the sign of t, so -1 has to be lifted to 999.
    int32_t ms = saturatingToInt32(std::fmod(t, kMsPerSecond));
    return ms < 0 ? ms + 1000 : ms;
}

double makeDay(double year, double month, double date)
{
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date))
        return NAN;
    double m = std::trunc(month);
    // Month 14 of 2020 becomes month 2 of 2021, and month -1 the December before.
    int64_t ym = saturatingToInt64(std::trunc(year) + std::floor(m / 12));
    int32_t mn = saturatingToInt32(positiveRemainder(m, 12));
    return dayFromYear(ym) + monthStarts(isLeapYear(ym))[mn] + std::trunc(date) - 1;
}

double timeClip(double t)
{
    if (!std::isfinite(t) || std::fabs(t) > kMaxTimeValue)
        return NAN;
    return std::trunc(t) + 0;   // + 0 turns -0 into +0
}

} // namespace base::calendar
