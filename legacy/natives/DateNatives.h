#pragma once
// The Date class (class 103). Methods 0-8 read the full year, the year
// less 1900, the month (0-11), the day of the month, the weekday (0
// Sunday), hours, minutes, seconds and milliseconds; 9-15 set the full
// year (year, month, date), the month (month, date), the day of the month,
// hours (hours, minutes, seconds, ms), minutes, seconds and milliseconds;
// 16 the time value, 17 sets it, 18 the time-zone offset in minutes, 19 the
// string form, 20 sets the year with two-digit years. Methods 0-20 work in
// local time; 128 + i is the UTC form of method i, for 0-15 and 20 (147,
// the string form, is local as well). 256 is the constructor, 257 the UTC
// function. The time value is the Date object's payload
// (legacy/objects/DateObject.h).
//
// Arguments count up to the first undefined one, seven at most. Setters
// store the new time clipped to +-8.64e15 ms (NaN beyond) and answer it;
// the constructor stores its time unclipped.

#include "legacy/objects/NativeCalls.h"

#include <cstdint>

namespace legacy {

class DateNatives final : public NativeHandler {
public:
    static constexpr uint32_t kClassId = 103;
    enum Method : int32_t {
        kGetFullYear = 0,
        kGetYear,
        kGetMonth,
        kGetDate,
        kGetDay,
        kGetHours,
        kGetMinutes,
        kGetSeconds,
        kGetMilliseconds,
        kSetFullYear,
        kSetMonth,
        kSetDate,
        kSetHours,
        kSetMinutes,
        kSetSeconds,
        kSetMilliseconds,
        kGetTime,
        kSetTime,
        kGetTimezoneOffset,
        kToString,
        kSetYear,
        kUtcForm = 128,
        kConstructor = 256,
        kUTC = 257,
    };

    void call(NativeCall& call) override;
};

// From version 7 on a month set without a date keeps the day within the
// new month (31 January to February is the last of February, not March).
constexpr bool setMonthKeepsMonthEnd(int32_t contentVersion) { return contentVersion >= 7; }
// From version 8 on a date set on a time before 1970 keeps its time of day,
// and the constructor's current time is a whole millisecond.
constexpr bool keepsTimeOfDayBefore1970(int32_t contentVersion) { return contentVersion >= 8; }
constexpr bool roundsCurrentTime(int32_t contentVersion) { return contentVersion >= 8; }

} // namespace legacy
