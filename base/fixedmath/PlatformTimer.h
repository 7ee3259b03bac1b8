#pragma once
// The platform's millisecond timer.

#include <cstdint>

namespace base {

// Milliseconds since the process started, below 2^31 (wrapping after about
// 24.8 days). Monotonic.
uint32_t PlatformGetTimer();

} // namespace base
