#pragma once
// The two time-zone answers of the legacy date functions, from the C
// library's zone (the TZ environment variable, else /etc/localtime; read
// again on every call, so a changed TZ counts at once).
//
// Daylight-saving time always counts as one hour: a zone whose real shift is
// 30 minutes reports 3600000 in summer, and its standard offset in summer
// is 30 minutes off accordingly (local offset minus the hour).

namespace base {

constexpr double kDaylightSavingMillis = 3600000.0;

// 3600000 when daylight-saving time is in effect at 'utcMillis', else 0.
double PlatformGetDaylightSavingOffset(double utcMillis);
// The local offset from UTC at 'utcMillis' minus the daylight-saving offset.
double PlatformGetTimeZoneOffset(double utcMillis);

} // namespace base
