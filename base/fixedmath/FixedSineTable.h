#pragma once
// sin(i/4 degrees) x 2^31 to the nearest integer, for i = 0..511. Entry 360
// is 2^31 (1.0); the entries past it continue beyond 90 degrees for the
// interpolation at the top of the range.

#include <cstdint>

namespace base {

inline constexpr int kFixedSineTableSize = 512;
extern const uint32_t kFixedSineTable[kFixedSineTableSize];

} // namespace base
