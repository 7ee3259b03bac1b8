#pragma once
// Clocks and time-zone offsets of the platform. Timers and counters use the
// monotonic clock; the millisecond clocks here are wall time, for dates.

#include <cstdint>
#include <ctime>

// Milliseconds since 1970 (seconds * 1000 + microseconds / 1000).
uint64_t VMPI_getTimeMilliseconds();

// Whole milliseconds since 1970, as a double.
double VMPI_getDateMilliseconds();

// Offset of the local zone's standard time from UTC, in milliseconds, for the
// current time. Daylight saving is not included: it comes from
// VMPI_getDaylightSavingsAdjustment for each instant.
double VMPI_getLocalTimeOffset();

// The standard-time offset in force at 'when' (seconds since 1970).
double VMPI_standardTimeOffsetAt(time_t when);

// When daylight saving is in force at 'milliseconds' (since 1970): how far
// the zone's clock is then ahead of its standard time, in milliseconds
// (3,600,000 in most zones, 1,800,000 in a zone with a half-hour shift);
// else 0. 0 also when the instant is outside what the platform converts.
// The whole 64-bit range of seconds is converted: no 2038 or 1901 wrap.
double VMPI_getDaylightSavingsAdjustment(double milliseconds);

// Ticks per second of VMPI_getPerformanceCounter, and the counter itself
// (CLOCK_MONOTONIC nanoseconds).
uint64_t VMPI_getPerformanceFrequency();
uint64_t VMPI_getPerformanceCounter();
