#pragma once
// The platform's clocks. Every reading goes through one process-wide
// base::Clock: the system clock, or the clock a headless run installs (a
// base::ManualClock makes every reading deterministic). Wall time is
// CLOCK_REALTIME with the system clock; with an installed clock it is a
// fixed wall origin plus that clock's reading.
//
// PlatformGetTimer is the script-visible millisecond timer: it counts from
// the start stamp and wraps below 2^31. Nothing inside the runtime measures
// a time-out on it; internal deadlines use 64-bit monotonic milliseconds.

#include <cstdint>

namespace base {

class Clock;

// Installs the clock every platform reading uses (null: the system clock)
// and sets the start stamp to 'startMicros' of that clock (0: taken again on
// first use). Tests use the stamp to put the timer anywhere, the wrap
// included. 'wallOriginMicros' is the wall time (microseconds since 1970)
// at the installed clock's reading 0.
void installPlatformClock(const Clock* clock, uint64_t startMicros = 0, int64_t wallOriginMicros = 0);
const Clock& platformClock();

// Wall-clock milliseconds since 1970, the fraction kept.
double PlatformGetCurrentTimeMs();
// Microseconds of the monotonic clock.
uint64_t PlatformGetMonotonicMicros();
// The start stamp; the first call (with no stamp yet) takes it.
uint64_t PlatformGetStartTimeMicros();
// Milliseconds since the start stamp, rounded to nearest, below 2^31.
int32_t PlatformGetTimer();
// The timer's arithmetic on a microsecond count: whole 2^31 ms periods are
// dropped, then the rest is rounded to the nearest millisecond (lrint).
int32_t platformTimerFromMicros(uint64_t elapsedMicros);

} // namespace base
