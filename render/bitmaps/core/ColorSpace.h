#pragma once
// Conversions between sRGB and linear light of premultiplied colours in the
// PixelSample layout, for gradients interpolated in linear RGB. Each colour
// channel is divided by alpha, converted by the sRGB transfer function (in
// single precision) and multiplied back, rounding to the nearest integer.

#include "render/bitmaps/core/PixelFormat.h"

namespace render {

// 0 (colour unchanged) when alpha is 0; otherwise 1 with blue, green and red
// in linear light. Alpha is unchanged.
int srgbToLinearPremultiplied(PixelSample& colour);

// 'colour' holds linear channels scaled by 2^shift with alpha in bits
// shift .. shift+7: alpha becomes (alpha >> shift) & 255 and the channels
// 8-bit premultiplied sRGB. 0 when that alpha is 0, else 1.
int linearToSrgbPremultiplied(PixelSample& colour, int shift);

} // namespace render
