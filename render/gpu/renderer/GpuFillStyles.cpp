/*
 * Turns fixed-point matrices, gradient stops and morph ratios into the values a fill or stroke is
 * drawn with. A morph fill converts the ratio to 16.16, blends its start and end state and hands
 * the colour or matrix to the setters the static fills use. A gradient needs its type before its
 * matrix, and a morph gradient also its stop count before a ratio, because those steps read them.
 */
#include "render/gpu/renderer/GpuFillStyles.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace render::gpu {
namespace {

// start + (end - start) * t / 65536, rounded (bit 15 of the product added).
int32_t morphNumber(int32_t start, int32_t end, int64_t t)
{
    return int32_t(int64_t(start) + ((int64_t(end - start) * t + 0x8000) >> 16));
}

// Blends each byte on its own, so no channel carries into the next: 0xff000000 to 0xffff0000 at t
// = 0x8000 gives red (255 * 32768 + 32768) >> 16 = 128, so 0xff800000.
uint32_t morphColor(uint32_t start, uint32_t end, int64_t t)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t a = int32_t((start >> shift) & 0xff);
        const int32_t b = int32_t((end >> shift) & 0xff);
        out |= uint32_t(morphNumber(a, b, t) & 0xff) << shift;
    }
    return out;
}

MATRIX morphMatrix(const MorphMatrix& start, const MorphMatrix& end, int64_t t)
{
    MATRIX m;
    m.fx = {morphNumber(start.a, end.a, t), morphNumber(start.b, end.b, t), morphNumber(start.c, end.c, t),
        morphNumber(start.d, end.d, t)};
    m.tx = morphNumber(start.tx, end.tx, t);
    m.ty = morphNumber(start.ty, end.ty, t);
    return m;
}

// Drops the fraction: 0.3 gives 19660, where the solid fill's lround gives 19661.
int64_t truncatedRatio(float ratio) { return int64_t(ratio * 65536.0f); }

} // namespace

void BitmapFill::setMatrixFixed(const MATRIX& matrix)
{
    constexpr float kScale = 1.0f / 65536.0f;
    m_matrix = {float(matrix.fx.a) * kScale, float(matrix.fx.b) * kScale, float(matrix.fx.c) * kScale,
        float(matrix.fx.d) * kScale, float(matrix.tx), float(matrix.ty)};
    m_projective = m_textureMatrixCached = false;
}

void BitmapFill::setMatrixFloat(const FillMatrix& matrix)
{
    m_matrix = matrix;
    m_projective = m_textureMatrixCached = false;
}

void BitmapFill::setProjectiveMatrix(const Matrix4& matrix)
{
    m_textureMatrix = matrix;
    m_projective = true;
    m_textureMatrixCached = false;
}

void BitmapFill::setCachedTextureMatrix(const Matrix4& matrix)
{
    // Shares storage with the projective matrix and leaves m_projective alone; the other matrix
    // setters clear the cached flag.
    m_textureMatrix = matrix;
    m_textureMatrixCached = true;
}

void GradientFill::setStops(int32_t count, const uint32_t* colors, const uint8_t* ratios)
{
    m_count = std::clamp(count, 0, kMaxStops);
    std::copy_n(colors, m_count, m_colors.begin());
    std::copy_n(ratios, m_count, m_ratios.begin());
    updateTranslucency();
    rehash();
}

void GradientFill::setType(int32_t type)
{
    m_type = type;
    rehash();
}

void GradientFill::setSpread(int32_t spread)
{
    m_spread = spread;
    rehash();
}

void GradientFill::setInterpolation(int32_t interpolation)
{
    m_interpolation = interpolation;
    rehash();
}

void GradientFill::setFocalRatio(float ratio) { m_focalRatio = std::clamp(ratio, -kMaxFocalRatio, kMaxFocalRatio); }

void GradientFill::setMatrix(const MATRIX& matrix)
{
    const MATRIX::Fixed& f = matrix.fx;
    if (m_type == GpuGradientTypes::kLinear) {
        // The 32768-unit square becomes 0..1, so a 16.16 term is halved and the origin moves to
        // the square's corner. With a = 0x10000, c = 0 and tx = 0, the scale is 32768 and tx is
        // -16384.
        m_matrix = {float(f.a) / 2, float(f.b) / 2, float(f.c) / 2, float(f.d) / 2,
            float(matrix.tx - ((f.a + f.c) >> 2)), float(matrix.ty - ((f.b + f.d) >> 2))};
    } else {
        // The radius is 16384 units, hence a / 4, and the centre stays at tx, ty.
        m_matrix = {float(f.a) / 4, float(f.b) / 4, float(f.c) / 4, float(f.d) / 4, float(matrix.tx), float(matrix.ty)};
    }
}

void GradientFill::rehash()
{
    uint32_t h = uint32_t(m_count) ^ uint32_t(m_type << 4) ^ uint32_t(m_interpolation << 6);
    for (int32_t i = 0; i < m_count; ++i)
        h ^= std::rotr(m_colors[size_t(i)], i);
    h ^= h >> 16;
    h ^= (h >> 8) & 0xff;
    m_hash = h;
}

void GradientFill::updateTranslucency()
{
    // Entries past m_count may be left from a longer ramp, so they are not looked at.
    m_translucent = std::any_of(m_colors.begin(), m_colors.begin() + m_count, [](uint32_t c) { return c < 0xff000000u; });
}

void MorphSolidFill::setRatio(float ratio)
{
    setColor(morphColor(startColor, endColor, std::lround(ratio * 65536.0f)));
}

void MorphBitmapFill::setRatio(float ratio) { setMatrixFixed(morphMatrix(startMatrix, endMatrix, truncatedRatio(ratio))); }

void MorphGradientFill::setRatio(float ratio)
{
    // Start or end values changed after a ratio was applied take effect only with a different
    // ratio.
    if (ratio == m_lastRatio)
        return;
    const int64_t t = truncatedRatio(ratio);
    // Writes the stop arrays directly, past setStops, hence the two updates after the loop.
    for (int32_t i = 0; i < m_count; ++i) {
        const size_t s = size_t(i);
        m_ratios[s] = uint8_t(morphNumber(startRatios[s], endRatios[s], t));
        m_colors[s] = morphColor(startColors[s], endColors[s], t);
    }
    updateTranslucency();
    rehash();
    m_lastRatio = ratio;
    ++m_recomputations;
    setMatrix(morphMatrix(startMatrix, endMatrix, t));
}

void GpuMorphLineStyle::setRatio(float ratio)
{
    // Whole units: 1 to 4 at 0.5 is 1 + ((3 * 32768 + 32768) >> 16) = 3.
    width = float(uint16_t(morphNumber(startWidth, endWidth, truncatedRatio(ratio))));
    if (m_fill)
        m_fill->setRatio(ratio);
}

} // namespace render::gpu
