/*
 * Turns a gradient parameter into a ramp index or a dithered pixel, for the per-pixel mapping and
 * the span kernels alike. For focal gradients, focalRatio's result goes into focalTerms, whose two
 * terms give the parameter; a spread then folds it into the ramp's range. The fixed path ends at
 * an index, the float path in interpolateDithered. The functions keep no state.
 */
#include "render/raster/color/GradientMath.h"

#include "render/raster/primitives/FixedPoint.h"

#include <algorithm>
#include <cmath>

namespace render::gradientmath {

namespace {

// The 8x8 ordered-dither matrix, entries 0..63.
constexpr uint8_t kBayer8[8][8] = {
    { 0, 32, 8, 40, 2, 34, 10, 42 },
    { 48, 16, 56, 24, 50, 18, 58, 26 },
    { 12, 44, 4, 36, 14, 46, 6, 38 },
    { 60, 28, 52, 20, 62, 30, 54, 22 },
    { 3, 35, 11, 43, 1, 33, 9, 41 },
    { 51, 19, 59, 27, 49, 17, 57, 25 },
    { 15, 47, 7, 39, 13, 45, 5, 37 },
    { 63, 31, 55, 23, 61, 29, 53, 21 },
};

// floor(t) for the finite parameters of the mapping, far inside the int64
// range (|t| stays below 2^12).
float floorOf(float t)
{
    float whole = float(int64_t(t));
    // The cast truncates towards zero, so -0.25 gives 0 and needs one less to reach -1.
    return whole > t ? whole - 1.0f : whole;
}

} // namespace

double focalRatio(int16_t focal)
{
    if (focal < -250)
        return -0.9765625;
    if (focal > 250)
        return 0.9765625;
    return focal / 256.0;
}

void focalTerms(double fx, double fy, double f, double& a, double& b)
{
    // focalRatio's limit keeps 1 - f * f at about 0.046 or more, so k stays finite. With f = 0, a
    // is 0 and sqrt(b) is the plain distance from the centre.
    double k = 1.0 / (1.0 - f * f);
    a = k * f * (fx - f);
    b = k * ((fx - f) * (fx - f) + fy * fy) + a * a;
}

int32_t spreadIndex(int32_t n, uint8_t spread)
{
    if (spread == GradientData::kSpreadPad)
        return spreadIndexOf<GradientData::kSpreadPad>(n);
    if (spread == GradientData::kSpreadReflect)
        return spreadIndexOf<GradientData::kSpreadReflect>(n);
    return spreadIndexOf<GradientData::kSpreadRepeat>(n);
}

int32_t isqrt(int64_t d)
{
    // The double root can land one off after rounding; the loops settle it exactly. d must not be
    // negative.
    int64_t r = int64_t(std::sqrt(double(d)));
    while (r * r > d)
        --r;
    while ((r + 1) * (r + 1) <= d)
        ++r;
    return int32_t(r);
}

float spreadParameter(float t, uint8_t spread)
{
    if (spread == GradientData::kSpreadReflect) {
        float u = std::fabs(t);
        float whole = floorOf(u);
        float r = u - whole;
        // Odd periods run backwards: t = 1.25 gives 0.75.
        return (int64_t(whole) & 1) ? 1.0f - r : r;
    }
    if (spread == GradientData::kSpreadRepeat)
        return t - floorOf(t);
    return std::clamp(t, 0.0f, 1.0f);
}

RPixel interpolateDithered(const GradientData& d, float t, int32_t x, int32_t y)
{
    float s = 256.0f * t;   // 0..256: truncation is the floor
    int32_t i = std::clamp(truncToInt(s), 0, 256);
    float f = s - float(i);
    // At t = 1, i and j are both 256, so nothing past the last entry is read.
    int32_t j = std::min(i + 1, 256);
    float dither = float(kBayer8[y & 7][x & 7]) / 64.0f;
    const float* e = d.floatRamp[i];
    const float* g = d.floatRamp[j];
    // Entries and the dither are at least 0: truncation is the floor.
    auto lane = [&](int k) { return uint16_t(std::min(int32_t(e[k] + f * (g[k] - e[k]) + dither), 255)); };
    return { lane(2), lane(1), lane(0), lane(3) };
}

} // namespace render::gradientmath
