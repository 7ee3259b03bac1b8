#pragma once
// The point transform of the span procedures: (x, y) through a 16.16 fixed
// inverse matrix, x' = ((a*x + c*y) >> 16) + tx and y' = ((b*x + d*y) >> 16)
// + ty, computed in 64 bits and saturated to the int32 range.

#include <cstdint>

namespace render {

struct MATRIX;

void transformPointSaturated(const MATRIX& inverse, int32_t x, int32_t y, int32_t& outX, int32_t& outY);

} // namespace render
