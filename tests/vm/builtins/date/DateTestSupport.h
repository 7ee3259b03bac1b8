#pragma once
// Helpers of the date tests: reference UTC times from std::chrono (an
// arithmetic independent of the one under test) and string forms as text.

#include "vm/builtins/date/Date.h"

#include <chrono>
#include <cmath>
#include <string>

namespace qorex::test {

// Milliseconds since 1970 of a UTC clock time; 'month' is 1-12.
inline double utcMs(int year, unsigned month, unsigned day, int hours = 0, int minutes = 0, int seconds = 0,
    int ms = 0)
{
    using namespace std::chrono;
    sys_days date = year_month_day { std::chrono::year(year), std::chrono::month(month), std::chrono::day(day) };
    auto since = date.time_since_epoch() + hours * 1h + minutes * 1min + seconds * 1s + ms * 1ms;
    return double(duration_cast<milliseconds>(since).count());
}

// String form 'form' as ASCII text; "<failed>" when format refuses.
inline std::string formText(const Date& date, DateForm form)
{
    char16_t buffer[Date::kFormatCapacity];
    int32_t length = 0;
    if (!date.format(buffer, Date::kFormatCapacity, int32_t(form), length))
        return "<failed>";
    return std::string(buffer, buffer + length);
}

// Same value, NaN equal to NaN (and +0 distinct from -0).
inline bool sameTimeValue(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

} // namespace qorex::test
