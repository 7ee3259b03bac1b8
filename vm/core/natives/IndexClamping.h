#pragma once
// Index arguments of the string natives made into positions in [0, length].

#include <cstdint>

namespace qorex {

// Counted from the end when negative: max(0, length + x) for x < 0, length
// for x > length, 0 for NaN, else x truncated toward zero.
int32_t clampFromEnd(double x, int32_t length);

// 0 for x < 0 or NaN, length for x > length, else x truncated toward zero.
int32_t clampToLength(double x, int32_t length);

} // namespace qorex
