#pragma once
// Packed-pixel helpers (0xAARRGGBB, premultiplied where a pixel is) and the
// engine's degree-to-radian conversion.

#include <cstdint>

namespace coreplayer {

// Each channel c becomes (t + ((t + 127) >> 8) + 128) >> 8 with t = c * alpha.
uint32_t scalePixelByAlpha(uint32_t pixel, uint32_t alpha);
// Colour channels over alpha with the reciprocal floor(65280 / alpha).
uint32_t unpremultiplyPixel(uint32_t pixel);
// fmod(degrees, 360) * pi / 180, multiplied before dividing.
double degreesToRadians(double degrees);

} // namespace coreplayer
