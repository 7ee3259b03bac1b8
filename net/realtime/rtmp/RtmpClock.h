#pragma once
// The engine's times: the player's clock in milliseconds, unsigned 32-bit,
// wrapping after about 49.7 days as the wire's times do.

#include "base/Clock.h"

#include <cstdint>

namespace qnet::rtmp {

inline uint32_t playerTime(const base::Clock& clock) { return uint32_t(clock.nowMillis()); }

} // namespace qnet::rtmp
