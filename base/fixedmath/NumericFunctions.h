#pragma once
// IEEE double helpers of the player core and the power-of-two rounding used
// for texture and buffer sizes.

#include <cstdint>

namespace base {

// The quiet NaN with every mantissa bit set and sign 0 (bits 0x7fffffffffffffff).
double makeNaN();
double makeInfinity();
// 1 for positive infinity, -1 for negative infinity, 0 otherwise.
int isInfinite(double value);
// True for every NaN bit pattern.
bool isNaNBits(double value);
// a == b, except that NaN equals nothing.
bool doubleEquals(double a, double b);
// fmod(x, y), but makeNaN() when y is 0.
double safeFmod(double x, double y);
// Rounds toward zero; NaN passes through.
double truncateDouble(double x);
// floor(x + 0.5).
double roundHalfUp(double x);

// The smallest power of two not below n, at least 2 and at most 2^30.
int32_t nextPowerOfTwo(int32_t n);

} // namespace base
