#pragma once
// The point transform of the span procedures: (x, y) through a 16.16 fixed
// inverse matrix, x' = ((a*x + c*y) >> 16) + tx and y' = ((b*x + d*y) >> 16)
// + ty, computed in 64 bits and saturated to the int32 range.

#include <cstdint>
#include <climits>

namespace coreplayer {

struct MATRIX;

void transformPointSaturated(const MATRIX& inverse, int32_t x, int32_t y, int32_t& outX, int32_t& outY);

// The same transform along a pixel row: the points of target pixels x, x + 1,
// ... of row y (taken as x * 256, y * 256), each exactly what
// transformPointSaturated gives for it. Valid while x * 256 stays in the
// int32 range (pixel x within +-2^23).
struct PointStepper {
    int64_t sumX, sumY, stepX, stepY;
    int32_t tx, ty;

    PointStepper(const MATRIX& inverse, int32_t x, int32_t y);
    void next(int32_t& outX, int32_t& outY)
    {
        outX = saturate((sumX >> 16) + tx);
        outY = saturate((sumY >> 16) + ty);
        sumX += stepX;
        sumY += stepY;
    }
    static int32_t saturate(int64_t v)
    {
        return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
    }
};

} // namespace coreplayer
