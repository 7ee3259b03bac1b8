/*
 * Builds date values, reads their fields and replaces them. Local-time operations shift the time
 * value into local time, use the same UTC calendar arithmetic on it, and shift the result back
 * with utcTime. The setters store through setTime, which clips, while the component constructor
 * stores its result directly.
 */
#include "vm/builtins/date/Date.h"

#include "base/vmpi/VMPITime.h"
#include "vm/builtins/date/DateTables.h"
#include "vm/core/numbers/MathUtils.h"

#include <cmath>

namespace qorex {

namespace {

// Field 'index' (0-7, the UTC order of DateProperty) of the valid time t.
double fieldOfTime(double t, int32_t index)
{
    switch (DateProperty(index)) {
    case DateProperty::UTCFullYear:
        return double(Date::yearFromTime(t));
    case DateProperty::UTCMonth:
        return Date::monthFromTime(t);
    case DateProperty::UTCDate:
        return Date::dateFromTime(t);
    case DateProperty::UTCDay:
        return Date::weekDay(t);
    case DateProperty::UTCHours:
        return Date::hourFromTime(t);
    case DateProperty::UTCMinutes:
        return Date::minFromTime(t);
    case DateProperty::UTCSeconds:
        return Date::secFromTime(t);
    default:
        return Date::msFromTime(t);
    }
}

// Local fields repeat the order of the UTC ones from this index on, so subtracting it maps one to
// the other: Hours (12) becomes UTCHours (4).
constexpr int32_t kLocalFieldBase = int32_t(DateProperty::FullYear);

} // namespace

Date::Date()
    : m_time(VMPI_getDateMilliseconds())
{
}

Date::Date(double year, double month, double date, double hours, double minutes, double seconds, double ms,
    bool utcFlag)
{
    // 99 becomes 1999 and -1 becomes 1899, while 100 stays. setDateFields has no such rule: there
    // 99 means the year 99.
    if (year < 100)
        year += 1900;
    double t = makeDate(makeDay(year, month, date), makeTime(hours, minutes, seconds, ms));
    if (!utcFlag && !MathUtils::isNaN(t))
        t = utcTime(t);
    m_time = t;
}

bool Date::isValid() const
{
    // Infinities count as invalid too, not just NaN; the constructor from a time value can store
    // one.
    return std::isfinite(m_time);
}

double Date::getDateProperty(int32_t index) const
{
    if (!isValid())
        return NAN;
    if (index < 0 || index > int32_t(DateProperty::Time))
        return 0;
    switch (DateProperty(index)) {
    case DateProperty::TimezoneOffset:
        // Positive west of UTC: a zone one hour ahead gives -60.
        return (m_time - localTime(m_time)) / kMsPerMinute;
    case DateProperty::Time:
        return m_time;
    default:
        break;
    }
    if (index < kLocalFieldBase)
        return fieldOfTime(m_time, index);
    return fieldOfTime(localTime(m_time), index - kLocalFieldBase);
}

void Date::setTimeFields(double hours, double minutes, double seconds, double ms, bool utcFlag)
{
    if (!isValid()) {
        m_time = NAN;
        return;
    }
    // Omitted fields must come from the same clock as the given ones, so the current time is
    // shifted to local first unless 'utcFlag' is set.
    double c = utcFlag ? m_time : localTime(m_time);
    if (MathUtils::isNaN(hours))
        hours = hourFromTime(c);
    if (MathUtils::isNaN(minutes))
        minutes = minFromTime(c);
    if (MathUtils::isNaN(seconds))
        seconds = secFromTime(c);
    if (MathUtils::isNaN(ms))
        ms = msFromTime(c);
    double t = makeDate(day(c), makeTime(hours, minutes, seconds, ms));
    if (!utcFlag)
        t = utcTime(t);
    setTime(t);
}

void Date::setDateFields(double year, double month, double date, bool utcFlag)
{
    double c;
    if (!isValid()) {
        if (MathUtils::isNaN(year))
            return;
        // With only the year 2026 given, month and date are filled from time 0, giving 1 January
        // 2026 at midnight.
        c = 0;   // from time 0 itself, no local adjustment
    } else {
        c = utcFlag ? m_time : localTime(m_time);
    }
    if (MathUtils::isNaN(year))
        year = double(yearFromTime(c));
    if (MathUtils::isNaN(month))
        month = monthFromTime(c);
    if (MathUtils::isNaN(date))
        date = dateFromTime(c);
    // The remainder keeps the time of day and is positive before 1970 as well: -1 gives 86399999,
    // the last millisecond of the day.
    double t = makeDate(makeDay(year, month, date), positiveRemainder(c, kMsPerDay));
    if (!utcFlag)
        t = utcTime(t);
    setTime(t);
}

} // namespace qorex
