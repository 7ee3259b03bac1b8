#pragma once
// Tables and small helpers shared by the date arithmetic, the string forms
// and the parser.

#include <cmath>
#include <cstdint>

namespace qorex {

// The day of the year on which each month starts; the thirteenth entry is
// the length of the year.
inline constexpr uint16_t kMonthStarts[2][13] = {
    { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365 },
    { 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366 },
};

inline const uint16_t* monthStarts(bool leapYear)
{
    return kMonthStarts[leapYear ? 1 : 0];
}

// Three letters each, no separators.
inline constexpr char kMonthNames[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
inline constexpr char kWeekdayNames[] = "SunMonTueWedThuFriSat";

// a mod m in [0, m) for m > 0, never negative zero.
inline double positiveRemainder(double a, double m)
{
    double r = std::fmod(a, m);
    return (r < 0 ? r + m : r) + 0;
}

} // namespace qorex
