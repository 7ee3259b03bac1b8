/*
 * Picks bitmap bounds by content version: sides alone up to version 9, sides and area after that.
 */
#include "player/core/services/BitmapLimits.h"

namespace coreplayer {

int32_t maxBitmapSideForVersion(int v)
{
    if (v > 12)
        return kLargeBitmapSide;
    return v < 10 ? 2880 : 8192;
}

bool bitmapSizeValidForVersion(int v, int64_t width, int64_t height)
{
    if (width < 0 || height < 0)
        return false;
    if (v <= 9)
        return width <= 2880 && height <= 2880;
    // Testing the sides first keeps the product within 64 bits.
    if (v >= 13 && width <= kLargeBitmapSide && height <= kLargeBitmapSide && width * height < 0x20000000)
        return true;
    // The area bound is strict: 4096 × 4096 is exactly 0x1000000 and fails.
    return width < 8192 && height < 8192 && width * height < 0x1000000;
}

} // namespace coreplayer
