/*
 * Reduces a transformation to one scale per axis and applies it to font-unit values.
 * setTransformation folds point size, resolution and the projective row into the matrix, takes a
 * scale from each of the first two rows and has makeScaleFunction turn it into a numerator, a
 * denominator and a form. The array functions branch on that form, so the fields must agree with
 * it as makeScaleFunction leaves them. transformPoints later applies whatever part of the matrix
 * the scales have not covered. Nothing is kept between calls: results go into the caller's arrays
 * and TrueTypeScales.
 */
#include "text/engine/fonts/truetype/TrueTypeScaling.h"

#include "text/engine/fonts/math/FixedMath.h"
#include "text/engine/fonts/truetype/TrueTypeCoordinateRuns.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>

namespace fontengine {

namespace {

constexpr int32_t kOne = 0x10000;

int32_t saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
int32_t magnitude(int32_t v) { return v == INT32_MIN ? INT32_MAX : std::abs(v); }
int32_t roundToWhole(int32_t v) { return int32_t((int64_t(v) + 0x8000) & ~int64_t(0xFFFF)); }

// The bound of 63 ends the loop for 0, which has no set bit to stop at.
int32_t trailingZeros(uint64_t v)
{
    int32_t n = 0;
    while (n < 63 && !(v & 1)) {
        v >>= 1;
        ++n;
    }
    return n;
}

// Writes '*power' only on success. 1024 & 1023 is 0 and gives 10; 500 & 499 is 496, so 500 is
// refused.
bool powerOfTwo(int32_t v, int32_t* power)
{
    if (v <= 0 || (v & (v - 1)))
        return false;
    *power = trailingZeros(uint32_t(v));
    return true;
}

// (value x numerator +/- denominator / 2) / denominator, halves away from zero.
int32_t divideRounded(int64_t value, int64_t numerator, int64_t denominator)
{
    int64_t product = value * numerator;
    int64_t half = denominator / 2;
    return saturate(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}

// fixedDivide(entry, divisor) for a divisor that is not 0, with the
// answers the glyph loader meets on every glyph (a zero entry, the divisor
// itself or its negation, a divisor of 1.0) given without the division:
// they are exact, so the rounding cannot differ.
int32_t entryOver(int32_t entry, int32_t divisor)
{
    if (divisor == kOne || entry == 0)
        return entry;
    if (entry == divisor)
        return kOne;
    // Compared in 64 bits because negating INT32_MIN would overflow 32.
    if (int64_t(entry) == -int64_t(divisor))
        return -kOne;
    return fixedDivide(entry, divisor);
}

} // namespace

// The result maps font units to 26.6 pixels, hence the factor 64 on the numerator. For 12.0 pixels
// at 2048 units, s = 3 x 2^18 and d = 2^27 share 18 factors of two; 17 are removed, leaving 6 and
// 1024. The numerator becomes 384 and the form Shift by 10, so 2048 units give 768, which is 12 x
// 64. At 1000 units per em the same size gives 384 / 500 and the Divide form.
ScaleFunction makeScaleFunction(int32_t scale, int32_t unitsPerEm)
{
    ScaleFunction f;
    int64_t s = scale;
    int64_t d = int64_t(unitsPerEm) << 16;
    // 1. Common factors of two.
    int32_t k = trailingZeros(uint64_t(s | d));
    if (k >= 2) {
        int32_t remove = std::min(k - 1, 31);
        s >>= remove;
        d >>= remove;
    }
    // 2.
    int64_t numerator = s, denominator = d;
    // Below 2^25, s x 64 still fits 32 bits. From there on the denominator is divided instead,
    // which leaves the quotient the same.
    if (s < 0x2000000)
        numerator = s * 64;
    else
        denominator = d / 64;
    f.numerator = saturate(numerator);
    f.denominator = saturate(std::max<int64_t>(denominator, 1));
    // 3.
    f.ratio = fixedDivide(f.numerator, f.denominator);
    // 4.
    if (f.numerator > 0x7FFF)
        f.form = ScaleFunction::Form::Multiply;
    else if (powerOfTwo(f.denominator, &f.shift))
        f.form = ScaleFunction::Form::Shift;
    else
        f.form = ScaleFunction::Form::Divide;
    return f;
}

int32_t scaleByDivision(const ScaleFunction& f, int32_t v)
{
    // scaleValue sends the other two forms here and keeps this one, so the two functions never
    // call each other in a loop.
    if (f.form == ScaleFunction::Form::Shift)
        return scaleValue(f, v);
    if (f.form == ScaleFunction::Form::Divide)
        return divideRounded(v, f.numerator, f.denominator);
    return fixedMultiply(v, f.ratio);
}

void scaleArray(const ScaleFunction& f, const int32_t* from, int32_t* to, int32_t* copy, uint32_t count)
{
    // Inputs may be full 32-bit values, so the product is taken in 64 bits and saturated. The
    // arithmetic shift rounds halves upwards: with 384 / 1024, 4 units (1.5) give 2 and -4 units
    // (-1.5) give -1, whereas divideRounded takes halves away from zero.
    if (f.form == ScaleFunction::Form::Shift) {
        const int64_t numerator = f.numerator, half = f.denominator / 2;
        const int32_t shift = f.shift;
        for (uint32_t i = 0; i < count; ++i)
            to[i] = copy[i] = saturate((from[i] * numerator + half) >> shift);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        to[i] = copy[i] = scaleValue(f, from[i]);
}

namespace {

// |value| <= 2^15 and numerator < 2^15: the product is below 2^30 and the
// half of a denominator below 2^31 is below 2^30, so the sum fits. Four
// values at a time, each product from one signed 16-bit multiply-add: a
// 16-bit value (-2^15 to 2^15 - 1) is its low half, its high half its
// sign, which meets the numerator's high half, 0.
template<bool Copy>
void shiftCoordinates(const ScaleFunction& f, const int32_t* __restrict from, int32_t* __restrict to,
                      int32_t* __restrict copy, uint32_t count)
{
    const int32_t numerator = f.numerator, half = f.denominator / 2, shift = f.shift;
    const __m128i numerators = _mm_set1_epi32(numerator), halves = _mm_set1_epi32(half);
    const __m128i shiftBy = _mm_cvtsi32_si128(shift);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        // The multiply-add reads the low half of each value as signed, so inputs must really be
        // 16-bit: 40000 would count as -25536. The loads and stores need no alignment.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i scaled = _mm_sra_epi32(_mm_add_epi32(_mm_madd_epi16(v, numerators), halves), shiftBy);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), scaled);
        if (Copy)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + i), scaled);
    }
    // The last zero to three values, with the same rounding as the vector loop.
    for (; i < count; ++i) {
        const int32_t v = (from[i] * numerator + half) >> shift;
        to[i] = v;
        if (Copy)
            copy[i] = v;
    }
}

} // namespace

void scaleCoordinates(const ScaleFunction& f, const int32_t* from, int32_t* to, int32_t* copy, uint32_t count)
{
    if (f.form != ScaleFunction::Form::Shift) {
        for (uint32_t i = 0; i < count; ++i) {
            to[i] = scaleValue(f, from[i]);
            if (copy)
                copy[i] = to[i];
        }
        return;
    }
    if (copy)
        shiftCoordinates<true>(f, from, to, copy, count);
    else
        shiftCoordinates<false>(f, from, to, nullptr, count);
}

// The inputs carry six fraction bits, so each branch divides by a further 64. In the Divide form
// numerator / 64 is exact, because a numerator small enough for that form was built as s x 64. A
// Shift function with a numerator above 510 takes the multiply branch: 17.0 pixels at 2048 units
// has 2176 / 4096, a ratio of 34816 and a factor of 544, which turns 2048 units (131072) into
// 1088, or 17 x 64.
void scaleArray64(const ScaleFunction& f, int32_t* values, uint32_t count)
{
    bool shift = f.form == ScaleFunction::Form::Shift && f.numerator <= 510;
    for (uint32_t i = 0; i < count; ++i) {
        int64_t v = values[i];
        if (shift)
            values[i] = saturate((v * f.numerator + (int64_t(f.denominator) << 6) / 2) >> (f.shift + 6));
        else if (f.form == ScaleFunction::Form::Divide)
            values[i] = divideRounded(v, f.numerator / 64, f.denominator);
        else
            values[i] = fixedMultiply(values[i], f.ratio / 64);
    }
}

void unscaleArray(const ScaleFunction& f, int32_t* values, uint32_t count)
{
    // The same factor as the multiply branch of scaleArray64, now as divisor: 1088 over 544 gives
    // back 131072.
    int32_t divisor = f.ratio / 64;
    for (uint32_t i = 0; i < count; ++i)
        values[i] = fixedDivide(values[i], divisor);
}

uint32_t setTransformation(TrueTypeScales& out, bool integerPpem, const Matrix3& input, int32_t unitsPerEm,
                           int32_t pointSize, int32_t xResolution, int32_t yResolution)
{
    Matrix3 m = input;
    // 1. The point size and resolution into the two columns.
    int32_t xFactor = fixedDivide(fixedMultiply(pointSize, xResolution << 16), 72 << 16);
    // A 12.0 point size at resolution 96 gives a factor of 16.0. Column 0 produces x' and column 1
    // y', so each takes its own axis's factor.
    int32_t yFactor = fixedDivide(fixedMultiply(pointSize, yResolution << 16), 72 << 16);
    for (int row = 0; row < 3; ++row) {
        m.m[row][0] = fixedMultiply(m.m[row][0], xFactor);
        m.m[row][1] = fixedMultiply(m.m[row][1], yFactor);
    }
    // 2. No projective row.
    for (int row = 0; row < 2; ++row) {
        if (m.m[row][2] != 0) {
            m.m[row][0] -= fracDivide(fixedMultiply(m.m[row][2], m.m[2][0]), m.m[2][2]);
            m.m[row][1] -= fracDivide(fixedMultiply(m.m[row][2], m.m[2][1]), m.m[2][2]);
        }
    }
    // Cleared only now, because the loop above still needs the scaled third row. m22 then goes
    // from 2.30 to 16.16: 0x40000000 becomes 0x10000.
    m.m[2][0] = m.m[2][1] = 0;
    m.m[2][2] = (m.m[2][2] + 2) >> 14;
    out.matrix = m;
    // 3.
    int32_t xs = std::max(magnitude(m.m[0][0]), magnitude(m.m[0][1]));
    // The larger entry of a row is its scale, so a quarter turn, with zeros on the diagonal, keeps
    // its size. Rounding below changes the scales but not the matrix already stored in 'out'.
    int32_t ys = std::max(magnitude(m.m[1][0]), magnitude(m.m[1][1]));
    if (integerPpem) {
        xs = roundToWhole(xs);
        ys = roundToWhole(ys);
    }
    out.xScale = out.finalXScale = xs;
    out.yScale = out.finalYScale = ys;
    // 4.
    out.x = makeScaleFunction(xs, unitsPerEm);
    out.y = makeScaleFunction(ys, unitsPerEm);
    // 5. The larger axis scales the CVT.
    bool xLarger = xs >= ys;
    int32_t larger = xLarger ? xs : ys, smaller = xLarger ? ys : xs;
    out.uniformScale = xLarger ? out.x : out.y;
    // With scales of 16.0 and 12.0 the CVT uses x, xRatio is 1.0 and yRatio 0.75. When both scales
    // are 0 the ratio is 1.0, without a division by 0.
    int32_t ratio = larger ? fixedDivide(smaller, larger) : kOne;
    out.xRatio = xLarger ? kOne : ratio;
    out.yRatio = xLarger ? ratio : kOne;
    // 6.
    out.pixelsPerEm = (larger + 0x8000) >> 16;
    out.pointSize = (pointSize + 0x8000) >> 16;
    out.uniform = xs == ys;
    // 7.
    out.transformBits = (input.m[0][0] != 0 && input.m[0][1] != 0 ? 1u : 0u) | (out.uniform ? 0u : 2u);
    // 8. The loader's flags. An off-diagonal term marks the glyph rotated
    // for dropout control, a quarter turn included.
    uint32_t flags = uint32_t(std::min((ys + 0x8000) >> 16, 255));
    // The tests read the matrix, not the rounded scales. A plain 16.0 by 12.0 matrix returns 12 |
    // 0x1000, while any off-diagonal term sets all three flags.
    bool offDiagonal = m.m[0][1] != 0 || m.m[1][0] != 0;
    bool axisAlignedPositive = !offDiagonal && m.m[0][0] >= 0 && m.m[1][1] >= 0;
    if (!axisAlignedPositive)
        flags |= transformflags::kNotAxisAlignedPositive;
    bool uniformPositive = axisAlignedPositive && m.m[0][0] == m.m[1][1];
    if (!uniformPositive) {
        if (offDiagonal)
            flags |= transformflags::kOffDiagonal;
        flags |= transformflags::kNotUniformPositive;
    }
    return flags;
}

// Computes the square root of px² xRatio² + py² yRatio². A 45-degree vector with ratios 1.0 and
// 0.5 gives about 0.79; a vector along an axis takes that axis's ratio directly.
int32_t projectionFactor(int32_t px, int32_t py, int32_t xRatio, int32_t yRatio)
{
    if (py == 0)
        return xRatio;
    if (px == 0)
        return yRatio;
    // 2.14 squares taken to 16.16.
    int32_t pxSquare = int32_t((int64_t(px) * px) >> 14) * 4;
    int32_t pySquare = int32_t((int64_t(py) * py) >> 14) * 4;
    int64_t s = int64_t(fixedMultiply(pxSquare, fixedMultiply(xRatio, xRatio)))
        + fixedMultiply(pySquare, fixedMultiply(yRatio, yRatio));
    // Rounding can push the sum past 1.0. The cap also keeps s << 14 within 2.30 for the square
    // root.
    if (s > kOne)
        return kOne;
    return (fracSquareRoot(int32_t(s << 14)) + 8192) >> 14;
}

void transformPoints(uint32_t count, int32_t* xs, int32_t* ys, const Matrix22& input, int32_t xDivisor,
                     int32_t yDivisor, int32_t xFactor, int32_t yFactor)
{
    if (xDivisor == 0 || yDivisor == 0) {
        for (uint32_t i = 0; i < count; ++i)
            xs[i] = ys[i] = 0;
        return;
    }
    Matrix22 m = {entryOver(input.m00, xDivisor), entryOver(input.m01, xDivisor), entryOver(input.m10, yDivisor),
                  entryOver(input.m11, yDivisor)};
    // The common case of an axis-aligned matrix that the per-axis scales
    // already applied: the points stay (or only change sign).
    if (m.m01 == 0 && m.m10 == 0 && xFactor == kOne && yFactor == kOne && (m.m00 == kOne || m.m00 == -kOne)
        && (m.m11 == kOne || m.m11 == -kOne)) {
        if (m.m00 < 0)
            negateCoordinates(xs, count);
        if (m.m11 < 0)
            negateCoordinates(ys, count);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Both old coordinates are read first, since the new y still needs the old x.
        int32_t x = xs[i], y = ys[i];
        xs[i] = fixedMultiply(saturate(int64_t(fixedMultiply(m.m00, x)) + fixedMultiply(m.m10, y)), xFactor);
        ys[i] = fixedMultiply(saturate(int64_t(fixedMultiply(m.m01, x)) + fixedMultiply(m.m11, y)), yFactor);
    }
}

bool isPositiveScale(const Matrix22& m) { return m.m01 == 0 && m.m10 == 0 && m.m00 > 0 && m.m11 > 0; }

bool isPlusMinusIdentity(const Matrix22& m)
{
    return m.m01 == 0 && m.m10 == 0 && (m.m00 == kOne || m.m00 == -kOne) && (m.m11 == kOne || m.m11 == -kOne);
}

bool hasRotation(const Matrix22& m) { return m.m01 != 0 || m.m10 != 0; }

// Results 1, 2 and 3 are that many quarter turns, 1 taking (1, 0) to the positive y axis. Mirrored
// and skewed matrices, and a diagonal with a zero entry, fall through to 4.
int32_t orientation(const Matrix22& m)
{
    bool zeroOff = m.m01 == 0 && m.m10 == 0;
    if (zeroOff && m.m00 > 0 && m.m11 > 0)
        return 0;
    if (zeroOff && m.m00 < 0 && m.m11 < 0)
        return 2;
    if (m.m00 == 0 && m.m11 == 0) {
        if (m.m10 < 0 && m.m01 > 0)
            return 1;
        if (m.m10 > 0 && m.m01 < 0)
            return 3;
    }
    return 4;
}

} // namespace fontengine
