/*
 * Holds the fixed-point quotient and the float-to-integer conversions that saturate at the int32
 * limits.
 */
#include "render/raster/primitives/FixedPoint.h"

#include "base/Saturating.h"

#include <cmath>
#include <limits>

namespace render {

int32_t fixedDiv(int32_t n, int32_t m)
{
    // Tested before the divisor, so 0 over 0 gives 0.
    if (n == 0)
        return 0;
    if (m == 0)
        return n > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
    int64_t doubled = (int64_t(n) << 17) / m;
    // The quotient carries one extra bit for rounding: 1 over 131072 doubles to 1 and halves to 1,
    // while -1 gives -1.
    int64_t halved = doubled >= 0 ? (doubled + 1) >> 1 : -((-doubled + 1) >> 1);
    if (halved > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (halved < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(halved);
}

int32_t roundToIntSaturating(float v) { return base::saturatingToInt32(double(std::nearbyint(v))); }
int32_t roundToInt(double v) { return base::saturatingToInt32(std::nearbyint(v)); }
int32_t truncToInt(float v) { return base::saturatingToInt32(double(v)); }
int32_t roundHalfUpToInt(float v) { return base::saturatingToInt32(double(std::floor(v + 0.5f))); }

} // namespace render
