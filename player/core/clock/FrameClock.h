#pragma once
// The frame clock's arithmetic: the scheduled time of the next frame, in
// player milliseconds held as a double. Times of day are 64-bit integers.

#include <cstdint>

namespace coreplayer {

// Frames never come faster than 60 a second.
inline constexpr double kMinFrameInterval = 1000.0 / 60.0;   // 16.666666666666668

// The movie's frame interval from its rate in frames per second (1.0 for 0).
double frameIntervalForRate(double framesPerSecond);

// The interval the frame clock steps by: at least kMinFrameInterval.
double frameClockInterval(double movieInterval);

// Moves 'base' on by 'framesDue' intervals. When 'now' is then more than two
// intervals away (a stall, or a clock step), the schedule is placed within
// one interval after 'now', keeping its phase.
double advanceFrameClock(double base, int framesDue, double movieInterval, int64_t now);

// Rounds a frame-clock time to whole milliseconds (to nearest, ties to even).
int64_t frameClockMs(double time);

} // namespace coreplayer
