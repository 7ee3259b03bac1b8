/*
 * Converts premultiplied colours to linear light and back, dividing by alpha before the curve and
 * multiplying after it, because the curve is not linear.
 */
#include "render/bitmaps/core/ColorSpace.h"

#include <cmath>
#include <initializer_list>

namespace render {

namespace {

float srgbToLinear(float v)
{
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float linearToSrgb(float v)
{
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

uint16_t roundToChannel(float v)
{
    return uint16_t(std::lround(v));
}

} // namespace

int srgbToLinearPremultiplied(PixelSample& colour)
{
    // Also keeps the division below from dividing by zero.
    if (colour.alpha == 0)
        return 0;
    float a = float(colour.alpha);
    for (uint16_t* c : { &colour.blue, &colour.green, &colour.red })
        *c = roundToChannel(srgbToLinear(float(*c) / a) * a);
    return 1;
}

int linearToSrgbPremultiplied(PixelSample& colour, int shift)
{
    uint16_t a = (colour.alpha >> shift) & 255;
    colour.alpha = a;
    if (a == 0)
        return 0;
    // Removes alpha and the 2^shift scale together: with shift 8, alpha 128 and a channel of
    // 16384, s is 1/32768, giving 0.5 linear, about 0.735 sRGB, and 94 stored.
    float s = 1.0f / (float(a) * float(1 << shift));
    for (uint16_t* c : { &colour.blue, &colour.green, &colour.red })
        *c = roundToChannel(linearToSrgb(float(*c) * s) * float(a)) & 255;
    return 1;
}

} // namespace render
