#include "base/fixedmath/FixedTrig.h"

#include "base/fixedmath/FixedSineTable.h"

#include <cstdint>
#include <limits>

namespace base {

namespace {

// Sine of an angle in [0, 90] degrees from the table. The interpolation term
// scales the step difference by r / 2^(32 - f): at 16 fraction bits it spans
// a quarter of each quarter-degree step. Matrix terms have always been
// computed this way, so it is kept.
uint32_t tableSine(uint32_t angle, int fracBits, int outBits)
{
    int stepShift = fracBits - 2;   // one table step is a quarter degree
    uint32_t index = (angle >> stepShift) & 0x1FF;
    uint64_t remainder = angle - (index << stepShift);
    uint32_t low = kFixedSineTable[index];
    uint32_t high = kFixedSineTable[index + 1 < kFixedSineTableSize ? index + 1 : index];
    uint64_t rounding = uint64_t { 1 } << (31 - fracBits);
    int termShift = 32 - fracBits;
    uint32_t value = high >= low
        ? low + static_cast<uint32_t>(((high - low) * remainder + rounding) >> termShift)
        : low - static_cast<uint32_t>(((low - high) * remainder + rounding) >> termShift);
    return (value + (uint32_t { 1 } << (30 - outBits))) >> (31 - outBits);
}

// The angle reduced to [0, D] where D is 360 degrees (D itself only for
// negative multiples of D).
int64_t reduceAngle(int32_t angle, int fracBits)
{
    int64_t full = int64_t { 360 } << fracBits;
    int64_t a = angle;
    if (a >= full)
        return a % full;
    if (a < 0)
        a += full * ((-a) / full + 1);
    return a;
}

int32_t signedTableSine(int64_t angle, int fracBits, int outBits, bool negate)
{
    auto v = static_cast<int32_t>(tableSine(static_cast<uint32_t>(angle), fracBits, outBits));
    return negate ? -v : v;
}

// y / x with 'bits' fraction bits: the quotient at one more bit, halved
// rounding away from zero, limited to 32 bits.
int32_t fixedRatio(int32_t y, int32_t x, int bits)
{
    if (y == 0)
        return 0;
    int64_t q = (static_cast<int64_t>(y) * (int64_t { 1 } << (bits + 1))) / x;
    q = q >= 0 ? (q + 1) / 2 : (q - 1) / 2;
    if (q > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (q < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(q);
}

// The arc tangent polynomial in Newton form, all values with 25 fraction bits.
constexpr int32_t kAtanNodes[10] = { 0, 3355, 16777, 33554, 335544, 3355443, 10066329, 16777216, 23488102, 30198988 };
constexpr int32_t kAtanCoefficients[10] = {
    0, 1922527331, -384492, -640841711, 4459892, 381432251, -104783335, -174281885, 172290461, -51671014,
};
constexpr int32_t kAtanLeadingCoefficient = -30088283;
constexpr int kPolynomialBits = 25;

// Degrees of the arc tangent of 'ratio' (0 to 1 with 'inBits' fraction bits),
// with 'outBits' fraction bits.
int32_t atanPolynomial(int32_t ratio, int inBits, int outBits)
{
    int64_t z = static_cast<int64_t>(ratio) << (kPolynomialBits - inBits);
    int64_t d = kAtanLeadingCoefficient;
    for (int i = 9; i >= 0; --i)
        d = (((z - kAtanNodes[i]) * d + (int64_t { 1 } << 24)) >> kPolynomialBits) + kAtanCoefficients[i];
    if (outBits > kPolynomialBits)
        return static_cast<int32_t>(d << (outBits - kPolynomialBits));
    int shift = kPolynomialBits - outBits;
    int64_t rounding = shift > 0 ? int64_t { 1 } << (shift - 1) : 0;
    return static_cast<int32_t>((d + rounding) >> shift);
}

} // namespace

int32_t fixedSinDegrees(int32_t angle, int fracBits, int outBits)
{
    int64_t a = reduceAngle(angle, fracBits);
    int64_t d90 = int64_t { 90 } << fracBits;
    int64_t d180 = 2 * d90;
    if (a < d180)
        return signedTableSine(a <= d90 ? a : d180 - a, fracBits, outBits, false);
    int64_t past = a - d180;
    return signedTableSine(past <= d90 ? past : 2 * d180 - a, fracBits, outBits, true);
}

int32_t fixedCosDegrees(int32_t angle, int fracBits, int outBits)
{
    int64_t a = reduceAngle(angle, fracBits);
    int64_t d90 = int64_t { 90 } << fracBits;
    if (a < d90)
        return signedTableSine(d90 - a, fracBits, outBits, false);
    if (a <= 2 * d90)
        return signedTableSine(a - d90, fracBits, outBits, true);
    if (a < 3 * d90)
        return signedTableSine(3 * d90 - a, fracBits, outBits, true);
    return signedTableSine(a - 3 * d90, fracBits, outBits, false);
}

int32_t fixedAtan2Degrees(int32_t y, int32_t x, int inBits, int outBits)
{
    int32_t d90 = 90 << outBits;
    if (x == 0)
        return y >= 0 ? d90 : -d90;

    int32_t t = fixedRatio(y, x, inBits);
    bool negative = t < 0;
    int32_t magnitude = t == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : (negative ? -t : t);
    int32_t one = 1 << inBits;
    int32_t angle = magnitude > one
        ? d90 - atanPolynomial(fixedRatio(one, magnitude, inBits), inBits, outBits)
        : atanPolynomial(magnitude, inBits, outBits);
    if (negative)
        angle = -angle;
    if (x < 0)
        angle += y < 0 ? -2 * d90 : 2 * d90;
    return angle;
}

} // namespace base
