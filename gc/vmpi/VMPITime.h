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

// 3,600,000 when daylight saving is in force at 'milliseconds' (since 1970),
// else 0; 0 when the time cannot be converted.
double VMPI_getDaylightSavingsAdjustment(double milliseconds);

// Ticks per second of VMPI_getPerformanceCounter, and the counter itself
// (CLOCK_MONOTONIC nanoseconds).
uint64_t VMPI_getPerformanceFrequency();
uint64_t VMPI_getPerformanceCounter();
