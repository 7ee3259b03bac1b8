#pragma once
// Whole arrays of 32-bit coordinates changed in place, each value as its
// own saturating step would change it, four values at a time: 26.6 to
// 16.16, negation (the lowest value becoming the highest) and a shift.

#include <cstdint>

namespace fontengine {

// v x 1024, held to 32 bits.
void coordinatesTo16Dot16(int32_t* values, uint32_t count);
// -v, INT32_MIN to INT32_MAX.
void negateCoordinates(int32_t* values, uint32_t count);
// v + d, held to 32 bits.
void offsetCoordinates(int32_t* values, uint32_t count, int32_t d);

} // namespace fontengine
