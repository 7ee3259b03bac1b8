#pragma once
// Sleeps of the calling thread. Interrupted sleeps resume for the time left.

#include <cstdint>

namespace platform {

void sleepMillis(uint32_t milliseconds);
void sleepMicros(uint64_t microseconds);

} // namespace platform
