#pragma once
// A tick counter in sixtieths of a second on the platform's monotonic clock
// (base/fixedmath/PlatformTimer.h), wrapping at 2^32 ticks (about 2.3 years).

#include <cstdint>

namespace platform {

uint32_t PlatformGetTicks60();
// The arithmetic: whole sixtieths in 'micros', modulo 2^32.
uint32_t ticks60FromMicros(uint64_t micros);

} // namespace platform
