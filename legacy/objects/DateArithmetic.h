#pragma once
// The legacy engine's date arithmetic: local time through the C library's
// zone (TZ honoured, read again on every call), clock times and dates made
// from fields, and the string form. Time values are doubles, milliseconds
// since 1970-01-01 UTC; calendar fields come from base/fixedmath/Calendar.h.
//
// The zone's answers come in two parts, the daylight-saving hour and the
// rest (base/fixedmath/PlatformTimeZone.h); their sum is the zone's true
// offset, so local fields are right in every zone, and only the instants
// around a change that the two-step conversion back from local time reads
// differently depend on the split.

#include <array>
#include <string>

namespace legacy {

// t plus the zone's offset at t.
double dateLocalTime(double t);
// The UTC instant of local clock time 'local': less the standard part of
// the offset at 'local', then less the daylight-saving hour at that instant.
double dateUtcFromLocal(double local);
// Minutes to add to local time to reach UTC at t: (t - local time) / 60000.
double dateTimeZoneMinutes(double t);

// Each field truncated toward zero (NaN and infinities pass), then summed.
double dateMakeTime(double hours, double minutes, double seconds, double ms);
// makeDay(year, month, date) days plus the clock time of the other four,
// after a year from 0 to 99 has had 1900 added. Not clipped.
double dateMakeDateTime(const std::array<double, 7>& fields);
// A year from 0 to 99 as 1900 + year; any other as it is.
double dateTwoDigitYear(double year);

// "Tue Feb 3 04:05:06 GMT+0100 2009" in local time; "Invalid Date" for a
// time that is not a finite number.
std::string dateString(double t);

} // namespace legacy
