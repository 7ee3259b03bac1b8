#pragma once
// The arithmetic the gradient mapping and its span kernels share: the focal
// ratio's limit, the fixed spreads, the exact integer square root, the float
// spread and the float ramp's interpolation with the ordered dither.

#include "render/raster/color/Gradient.h"

#include <algorithm>
#include <cstdint>

namespace render::gradientmath {

// 2^-22: gradient-space units of the fixed mapping to the unit square.
inline constexpr double kUnit = 1.0 / 4194304.0;

// focal / 256, held at +-0.9765625 beyond +-250.
double focalRatio(int16_t focal);
// A and B of t = A + sqrt(B) at the gradient-space point (fx, fy).
void focalTerms(double fx, double fy, double f, double& a, double& b);
// Pad clamps to 0..256, reflect folds at bit 8, repeat (and 12) keeps the
// low 8 bits.
template<uint8_t Spread>
inline int32_t spreadIndexOf(int32_t n)
{
    if constexpr (Spread == GradientData::kSpreadPad)
        return std::clamp(n, 0, 256);
    else if constexpr (Spread == GradientData::kSpreadReflect)
        return (n & 0x100 ? n ^ 0xff : n) & 0xff;
    else
        return n & 0xff;
}
int32_t spreadIndex(int32_t n, uint8_t spread);
int32_t isqrt(int64_t d);
// 'spread' 12 is pad here.
float spreadParameter(float t, uint8_t spread);
// The float ramp's colour at the spread parameter t for pixel (x, y).
RPixel interpolateDithered(const GradientData& d, float t, int32_t x, int32_t y);

} // namespace render::gradientmath
