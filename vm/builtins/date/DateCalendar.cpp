// Calendar arithmetic of time values: the shared calendar of
// base/fixedmath, plus the clock-time and date composition of this class.

#include "vm/builtins/date/Date.h"

#include "base/fixedmath/Calendar.h"
#include "vm/core/numbers/MathUtils.h"

#include <cmath>

namespace qorex {

namespace calendar = base::calendar;

// The forwards down to timeClip add no check or conversion of their own, so what NaN or
// out-of-range input gives is settled in base::calendar alone.
double Date::day(double t) { return calendar::day(t); }
int32_t Date::weekDay(double t) { return calendar::weekDay(t); }
double Date::dayFromYear(int64_t year) { return calendar::dayFromYear(year); }
double Date::timeFromYear(int64_t year) { return calendar::timeFromYear(year); }
bool Date::isLeapYear(int64_t year) { return calendar::isLeapYear(year); }
int64_t Date::yearFromTime(double t) { return calendar::yearFromTime(t); }
int32_t Date::monthFromTime(double t) { return calendar::monthFromTime(t); }
int32_t Date::dateFromTime(double t) { return calendar::dateFromTime(t); }
int32_t Date::hourFromTime(double t) { return calendar::hourFromTime(t); }
int32_t Date::minFromTime(double t) { return calendar::minFromTime(t); }
int32_t Date::secFromTime(double t) { return calendar::secFromTime(t); }
int32_t Date::msFromTime(double t) { return calendar::msFromTime(t); }
double Date::makeDay(double year, double month, double date) { return calendar::makeDay(year, month, date); }
double Date::timeClip(double t) { return calendar::timeClip(t); }

// Parts outside their clock range are carried, not refused: 25 hours with 0 for the rest gives
// 90,000,000 ms, one day and one hour.
double Date::makeTime(double hours, double minutes, double seconds, double ms)
{
    if (!std::isfinite(hours) || !std::isfinite(minutes) || !std::isfinite(seconds) || !std::isfinite(ms))
        return NAN;
    // Each part goes through toInteger before scaling, so 1.5 hours counts as one hour and no half
    // hour reaches the minutes.
    return MathUtils::toInteger(hours) * kMsPerHour + MathUtils::toInteger(minutes) * kMsPerMinute
        + MathUtils::toInteger(seconds) * kMsPerSecond + MathUtils::toInteger(ms);
}

double Date::makeDate(double day, double time)
{
    // Huge finite parts can make makeTime return infinity; this test turns such a time into NaN.
    if (!std::isfinite(day) || !std::isfinite(time))
        return NAN;
    // Day 1 with 3,600,000 ms gives 90,000,000, while a day number of 1e305 overflows to infinity
    // when scaled.
    double t = MathUtils::toInteger(day) * kMsPerDay + MathUtils::toInteger(time);
    return std::isfinite(t) ? t : NAN;   // finite parts can still overflow
}

} // namespace qorex
