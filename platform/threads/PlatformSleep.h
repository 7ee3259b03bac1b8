#pragma once
// Sleeps and yields of the calling thread, and the time arithmetic of
// sleeps and timed waits.

#include <cstdint>
#include <ctime>

namespace platform {

// Interrupted sleeps resume for the time left.
void sleepMillis(uint32_t milliseconds);
void sleepMicros(uint64_t microseconds);

// One nanosleep of sleepRequest(milliseconds); its result (0, or -1 with
// errno EINTR when a signal cut it short: the sleep is not resumed).
int PlatformSleep(uint32_t milliseconds);
void PlatformYield();

// ms / 1000 seconds and (ms mod 1000) x 1000000 nanoseconds.
timespec sleepRequest(uint32_t milliseconds);
// 'start' plus 'milliseconds', its nanoseconds normalised below 10^9.
timespec deadlineAfter(timespec start, uint32_t milliseconds);

} // namespace platform
