/*
 * Measures how far apart two rectangles are from their gaps along each axis; touching ranges count
 * as 0.
 */
#include "player/core/services/RectGap.h"

#include <algorithm>
#include <cmath>

namespace coreplayer {

static int64_t rangeGap(int32_t aMin, int32_t aMax, int32_t bMin, int32_t bMax)
{
    // Widened before subtracting, as the gap between extreme coordinates overflows 32 bits.
    if (aMax < bMin)
        return int64_t(bMin) - aMax;
    if (bMax < aMin)
        return int64_t(aMin) - bMax;
    return 0;
}

float rectGapDistance(const GapRect& a, const GapRect& b)
{
    float gx = float(rangeGap(a.xmin, a.xmax, b.xmin, b.xmax));
    float gy = float(rangeGap(a.ymin, a.ymax, b.ymin, b.ymax));
    return std::sqrt(gx * gx + gy * gy);
}

} // namespace coreplayer
