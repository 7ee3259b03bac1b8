#pragma once
// Table-driven trigonometry in degrees on fixed-point numbers: signed 32-bit
// values with a given number of fraction bits (16 for every caller, giving
// 16.16 angles and results). Used to turn rotation and skew angles into
// matrix terms and back.

#include <cstdint>

namespace base {

// Sine and cosine of 'angle' degrees with 'fracBits' fraction bits (2 to 22),
// as a value with 'outBits' fraction bits (at most 30). Any angle is reduced
// to [0, 360) first.
int32_t fixedSinDegrees(int32_t angle, int fracBits, int outBits);
int32_t fixedCosDegrees(int32_t angle, int fracBits, int outBits);

// The angle of the vector (x, y) in degrees, in [-180, 180], with 'inBits'
// fraction bits in (at most 25) and 'outBits' out (at most 23). The
// vector (0, 0) gives 90.
int32_t fixedAtan2Degrees(int32_t y, int32_t x, int inBits, int outBits);

} // namespace base
