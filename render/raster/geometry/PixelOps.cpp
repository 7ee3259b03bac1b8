/*
 * Scales packed pixels by an alpha and undoes premultiplication byte by byte in integer
 * arithmetic, and converts degrees to radians.
 */
#include "render/raster/geometry/PixelOps.h"

#include <algorithm>
#include <cmath>

namespace coreplayer {

uint32_t scalePixelByAlpha(uint32_t pixel, uint32_t alpha)
{
    if (alpha == 0)
        return 0;
    if (alpha == 255)
        return pixel;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t t = ((pixel >> shift) & 0xff) * alpha;
        // 200 at alpha 128: t = 25600, and (25600 + 100 + 128) >> 8 = 100.
        out |= ((t + ((t + 127) >> 8) + 128) >> 8) << shift;
    }
    return out;
}

uint32_t unpremultiplyPixel(uint32_t pixel)
{
    uint32_t alpha = pixel >> 24;
    if (pixel == 0 || alpha == 255)
        return pixel;
    // Alpha 128 gives 510, so channel 64 becomes (32640 + 127) >> 8 = 127. Alpha 0 gives 0, which
    // clears the colour channels.
    uint32_t reciprocal = alpha ? 65280 / alpha : 0;
    uint32_t out = pixel & 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t c = std::min<uint32_t>((((pixel >> shift) & 0xff) * reciprocal + 127) >> 8, 255);   // only a channel above alpha reaches the cap
        out |= c << shift;
    }
    return out;
}

double degreesToRadians(double degrees) { return std::fmod(degrees, 360.0) * 3.141592653589793 / 180.0; }

} // namespace coreplayer
