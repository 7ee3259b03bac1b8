#pragma once
// Packed-pixel helpers (0xAARRGGBB, premultiplied where a pixel is) and the
// engine's degree-to-radian conversion.

#include <algorithm>
#include <cstdint>

namespace render {

// Each channel c becomes (t + ((t + 127) >> 8) + 128) >> 8 with t = c * alpha.
inline uint32_t scalePixelByAlpha(uint32_t pixel, uint32_t alpha)
{
    if (alpha == 0)
        return 0;
    if (alpha == 255)
        return pixel;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t t = ((pixel >> shift) & 0xff) * alpha;
        out |= ((t + ((t + 127) >> 8) + 128) >> 8) << shift;
    }
    return out;
}

// Colour channels over alpha with the reciprocal floor(65280 / alpha).
inline uint32_t unpremultiplyPixel(uint32_t pixel)
{
    uint32_t alpha = pixel >> 24;
    if (pixel == 0 || alpha == 255)
        return pixel;
    uint32_t reciprocal = alpha ? 65280 / alpha : 0;
    uint32_t out = pixel & 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        // Only a channel above alpha reaches the cap.
        uint32_t c = std::min<uint32_t>((((pixel >> shift) & 0xff) * reciprocal + 127) >> 8, 255);
        out |= c << shift;
    }
    return out;
}

// fmod(degrees, 360) * pi / 180, multiplied before dividing.
double degreesToRadians(double degrees);

} // namespace render
