#pragma once
// The proleptic Gregorian calendar on time values: milliseconds since
// 1970-01-01T00:00:00 UTC as doubles, day numbers counted from that day,
// years found by bisection. No time zone: callers shift into local time
// first. Years are 64-bit, so times far outside the range a date can store
// still give their fields; beyond what a 64-bit year holds they clamp.
// Shared by the VM's Date class and the legacy engine's.

#include <cmath>
#include <cstdint>

namespace base::calendar {

inline constexpr double kMsPerSecond = 1000;
inline constexpr double kMsPerMinute = 60000;
inline constexpr double kMsPerHour = 3600000;
inline constexpr double kMsPerDay = 86400000;
// The largest magnitude a stored time value may have.
inline constexpr double kMaxTimeValue = 8.64e15;

// The day of the year on which each month starts; the thirteenth entry is
// the length of the year.
inline constexpr uint16_t kMonthStarts[2][13] = {
    { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365 },
    { 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366 },
};

// Three letters each, no separators.
inline constexpr char kMonthNames[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
inline constexpr char kWeekdayNames[] = "SunMonTueWedThuFriSat";

bool isLeapYear(int64_t year);
inline const uint16_t* monthStarts(bool leapYear) { return kMonthStarts[leapYear ? 1 : 0]; }
// Days in month 0-11 of 'year'.
int32_t daysInMonth(int64_t year, int32_t month);

// a mod m in [0, m) for m > 0, never negative zero.
inline double positiveRemainder(double a, double m)
{
    double r = std::fmod(a, m);
    return (r < 0 ? r + m : r) + 0;
}

double day(double t);               // floor(t / kMsPerDay)
int32_t weekDay(double t);          // 0 Sunday
double dayFromYear(int64_t year);   // day number of 1 January
double timeFromYear(int64_t year);
int64_t yearFromTime(double t);
int32_t monthFromTime(double t);    // 0-11
int32_t dateFromTime(double t);     // 1-31
// From t + 0.5 ms: a time less than half a millisecond short of the hour
// reads as that hour.
int32_t hourFromTime(double t);
int32_t minFromTime(double t);
int32_t secFromTime(double t);
int32_t msFromTime(double t);

// The day number of (year, month, date), each truncated, the month carried
// into the year; NaN when any is not finite.
double makeDay(double year, double month, double date);
// NaN for a non-finite t or one beyond kMaxTimeValue, else t truncated
// (never negative zero).
double timeClip(double t);

} // namespace base::calendar
