#pragma once
// The date value and the calendar arithmetic of time values.
//
// A time value is a double: milliseconds since 1970-01-01T00:00:00 UTC, NaN
// for an invalid date. Values stored through setTime and the field setters
// are integral, never negative zero and within +-kMaxTimeValue; values made
// from components (the component constructor) are not range-limited.
//
// Years are 64-bit throughout, so times far outside the clipped range still
// give their calendar fields; beyond what a 64-bit year holds they clamp.
// Local time is UTC plus the zone's standard offset plus the daylight-saving
// adjustment of the instant (base/vmpi). Nothing here raises: every invalid
// input gives NaN.

#include <cstdint>

namespace qorex {

// Indexes of Date::getDateProperty.
enum class DateProperty : int32_t {
    UTCFullYear = 0,
    UTCMonth,
    UTCDate,
    UTCDay,
    UTCHours,
    UTCMinutes,
    UTCSeconds,
    UTCMilliseconds,
    FullYear,
    Month,
    Date,
    Day,
    Hours,
    Minutes,
    Seconds,
    Milliseconds,
    TimezoneOffset,
    Time,
};

// Indexes of Date::format: the seven string forms.
enum class DateForm : int32_t {
    String = 0,          // Mon Dec 14 20:33:50 GMT+0100 2026
    DateString,          // Mon Dec 14 2026
    TimeString,          // 20:33:50 GMT+0100
    LocaleString,        // Mon Dec 14 2026 08:33:50 PM
    LocaleDateString,    // Mon Dec 14 2026
    LocaleTimeString,    // 08:33:50 PM
    UTCString,           // Mon Dec 14 19:33:50 2026 UTC
};

class Date {
public:
    static constexpr double kMsPerSecond = 1000;
    static constexpr double kMsPerMinute = 60000;
    static constexpr double kMsPerHour = 3600000;
    static constexpr double kMsPerDay = 86400000;
    static constexpr double kMaxTimeValue = 8.64e15;
    // Holds the longest string form with 64-bit year and day numbers.
    static constexpr int32_t kFormatCapacity = 80;

    // The current time, in whole milliseconds.
    Date();
    // The time value as it stands (no clipping).
    explicit Date(double timeValue) : m_time(timeValue) { }
    // From components, in local time unless 'utcFlag'. A year below 100 has
    // 1900 added (negative years too). Not clipped.
    Date(double year, double month, double date, double hours, double minutes, double seconds, double ms,
        bool utcFlag);

    double getTime() const { return m_time; }
    // Stores timeClip(t).
    void setTime(double t) { m_time = timeClip(t); }
    bool isValid() const;

    // One field (DateProperty); NaN for an invalid date, 0 for an index
    // outside 0-17.
    double getDateProperty(int32_t index) const;
    double getDateProperty(DateProperty property) const { return getDateProperty(int32_t(property)); }

    // Replace calendar or clock fields; a NaN argument keeps its field. On an
    // invalid date setDateFields starts from time 0 when a year is given and
    // changes nothing otherwise; setTimeFields leaves it invalid.
    void setDateFields(double year, double month, double date, bool utcFlag);
    void setTimeFields(double hours, double minutes, double seconds, double ms, bool utcFlag);

    // Writes string form 'formatIndex' (DateForm) as UTF-16 into 'buffer' and
    // its length into 'outLength'. False for an index outside 0-6 or a
    // buffer shorter than kFormatCapacity. "Invalid Date" for an invalid date.
    bool format(char16_t* buffer, int32_t capacity, int32_t formatIndex, int32_t& outLength) const;

    // ---- Calendar arithmetic (UTC, no zone). ----
    static double day(double t);               // floor(t / kMsPerDay)
    static int32_t weekDay(double t);          // 0 Sunday
    static double dayFromYear(int64_t year);   // day number of 1 January
    static double timeFromYear(int64_t year);
    static bool isLeapYear(int64_t year);
    static int64_t yearFromTime(double t);
    static int32_t monthFromTime(double t);   // 0-11
    static int32_t dateFromTime(double t);    // 1-31
    static int32_t hourFromTime(double t);
    static int32_t minFromTime(double t);
    static int32_t secFromTime(double t);
    static int32_t msFromTime(double t);
    static double makeTime(double hours, double minutes, double seconds, double ms);
    static double makeDay(double year, double month, double date);
    static double makeDate(double day, double time);
    static double timeClip(double t);

    // ---- Local time. ----
    static double localTZA();                  // standard offset now, ms east of UTC
    static double daylightSavingTA(double t);  // daylight-saving adjustment at UTC time t
    static double localTime(double t);
    // Local clock time to UTC. A clock time skipped when daylight saving
    // starts reads as the same time one shift later; a repeated one resolves
    // to its standard-time occurrence.
    static double utcTime(double t);
    // Minutes to add to local time to reach UTC at t.
    static double timezoneOffset(double t);

private:
    double m_time;
};

} // namespace qorex
