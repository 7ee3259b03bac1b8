/*
 * Fixed-point arithmetic for the font engine: products, quotients and square roots at several
 * fraction widths, small matrix products and tests, and path bounds. Most functions work in 64 or
 * 128 bits, round, and then clamp to 32 bits through saturate. Rounding differs between them:
 * roundedDivide and the shifting products send ties upward, multiplyDivide sends them away from
 * zero, and divide26Dot6 and divide2Dot14 cut toward zero. Swapping one for another can therefore
 * change results by a unit.
 */
#include "text/engine/fonts/math/FixedMath.h"

#include <cstdlib>

namespace fontengine {

namespace {

constexpr int32_t kMax = 0x7FFFFFFF;
constexpr int32_t kMin = int32_t(0x80000000);

// Takes 128 bits so that 64-bit values, signed or unsigned, arrive unchanged before they are
// clamped.
int32_t saturate(__int128 value)
{
    if (value > kMax)
        return kMax;
    if (value < kMin)
        return kMin;
    return int32_t(value);
}

// floor(n / d) for d > 0.
__int128 floorDivide(__int128 n, __int128 d)
{
    // Integer division cuts toward zero, so a negative quotient with a remainder is one too high:
    // -7 / 2 gives -3 and is corrected to -4.
    __int128 q = n / d;
    if ((n % d != 0) && (n < 0))
        --q;
    return q;
}

// n / d rounded to nearest, ties toward +inf, saturated; d = 0 saturates by
// the sign of n.
int32_t roundedDivide(__int128 n, int64_t d)
{
    if (d == 0)
        return n >= 0 ? kMax : kMin;
    // Numerators below 2^61 with divisors below 2^31, nearly every call, in
    // 64-bit arithmetic: the same floor without a 128-bit division.
    constexpr int64_t kNarrowNumerator = int64_t(1) << 61;
    constexpr int64_t kNarrowDivisor = int64_t(1) << 31;
    // Within these bounds 2 * narrow + divisor stays below 2^63. A divisor of exactly -2^31 takes
    // the wide path.
    if (n > -kNarrowNumerator && n < kNarrowNumerator && d > -kNarrowDivisor && d < kNarrowDivisor) {
        int64_t narrow = int64_t(n);
        int64_t divisor = d;
        // The floor needs a positive divisor, so the sign moves to the numerator. 3 / -2 becomes
        // -3 / 2: the numerator is -6 + 2 = -4, divided by 4 it gives -1, the tie rounded up.
        if (divisor < 0) {
            narrow = -narrow;
            divisor = -divisor;
        }
        const int64_t numerator = 2 * narrow + divisor;
        int64_t q = numerator / (2 * divisor);
        if (numerator % (2 * divisor) != 0 && numerator < 0)
            --q;
        return saturate(q);
    }
    __int128 dd = d;
    if (dd < 0) {
        n = -n;
        dd = -dd;
    }
    // floor(n/d + 1/2) = floor((2n + d) / 2d)
    return saturate(floorDivide(2 * n + dd, 2 * dd));
}

int32_t floorToMultiple3(int32_t v)
{
    int64_t q = floorDivide(v, 3);
    return int32_t(q * 3);
}

} // namespace

// Finds the root rounded down, one binary digit per step, starting at the highest power of four
// not above v. For v = 10, bit 4 leaves v = 6 and r = 4, then bit 1 leaves v = 1 and r = 3. For 0
// the first loop runs bit down to 0 and the result is 0.
uint64_t squareRoot128(unsigned __int128 v)
{
    unsigned __int128 r = 0;
    unsigned __int128 bit = (unsigned __int128)1 << 126;
    while (bit > v)
        bit >>= 2;
    while (bit) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
        bit >>= 2;
    }
    return uint64_t(r);
}

int32_t fixedMultiply(int32_t a, int32_t b)
{
    // Adding half a unit before the shift rounds to nearest. The sum cannot overflow 64 bits, as
    // the product is at most 2^62.
    return saturate((int64_t(a) * b + 0x8000) >> 16);
}

int32_t fixedDivide(int32_t a, int32_t b)
{
    return roundedDivide(__int128(a) << 16, b);
}

int32_t fracMultiply(int32_t a, int32_t b)
{
    return saturate((int64_t(a) * b + (int64_t(1) << 29)) >> 30);
}

int32_t fracDivide(int32_t a, int32_t b)
{
    return roundedDivide(__int128(a) << 30, b);
}

int32_t fracSquareRoot(int32_t a)
{
    if (a < 0)
        return kMin;
    // With 30 fraction bits the root of a is the integer root of a * 2^30: 0.25 is 2^28, which
    // gives 2^58 and the root 2^29, or 0.5.
    uint64_t v = uint64_t(a) << 30;
    uint64_t r = squareRoot128(v);
    // The remainder v - r^2 above r means the root's next bit is set.
    if (v - r * r > r)
        ++r;
    return saturate(r);
}

int32_t squareRoot64(int64_t value)
{
    // A negative input gives kMin. Other roots are rounded down, so 8 gives 2, and clamped, since
    // the root of a large 64-bit value can exceed kMax.
    if (value < 0)
        return kMin;
    return saturate(squareRoot128(uint64_t(value)));
}

int32_t divide64By32(int64_t value, int32_t divisor)
{
    return roundedDivide(value, divisor);
}

int32_t multiplyDivide(int32_t a, int32_t b, int32_t c)
{
    __int128 product = __int128(a) * b;
    if (c == 0)
        return product >= 0 ? kMax : kMin;
    // Rounds the magnitude and puts the sign back, so -3 / 2 gives -2 where multiplyDivideTiesUp
    // gives -1.
    bool negative = (product < 0) != (c < 0);
    __int128 magnitude = product < 0 ? -product : product;
    __int128 divisor = c < 0 ? -__int128(c) : __int128(c);
    __int128 q = (magnitude + divisor / 2) / divisor;
    return saturate(negative ? -q : q);
}

int32_t fixedMultiply11(int32_t a, int32_t b)
{
    return saturate((int64_t(a) * b + 1024) >> 11);
}

int32_t fixedDivide11(int32_t a, int32_t b)
{
    return roundedDivide(__int128(a) << 11, b);
}

int32_t multiplyDivideTiesUp(int32_t a, int32_t b, int32_t c)
{
    return roundedDivide(__int128(a) * b, c);
}

int32_t multiply2Dot14(int32_t a, int32_t b)
{
    return saturate((int64_t(a) * b + 0x2000) >> 14);
}

int16_t divide2Dot14(int32_t a, int32_t b)
{
    if (b == 0)
        return a >= 0 ? int16_t(0x7FFF) : int16_t(-0x8000);
    // The quotient is cut toward zero: 1 / 3 gives 5461 and -1 / 3 gives -5461.
    return int16_t((int64_t(a) << 14) / b);
}

int32_t multiply26Dot6(int32_t a, int32_t b)
{
    // 46340 is the largest integer whose square fits in 32 signed bits, with room for the added
    // 32. The shortcut gives the same result as the wide form.
    if (std::abs(int64_t(a)) <= 46340 && std::abs(int64_t(b)) <= 46340)
        return (a * b + 32) >> 6;
    return saturate((int64_t(a) * b + 32) >> 6);
}

int32_t divide26Dot6(int32_t a, int32_t b)
{
    // Unsigned magnitudes can also hold that of the lowest 32-bit integer.
    uint32_t magA = a < 0 ? 0u - uint32_t(a) : uint32_t(a);
    uint32_t magB = b < 0 ? 0u - uint32_t(b) : uint32_t(b);
    bool negative = (a < 0) != (b < 0);
    // True when b is 0 or the quotient would reach 2^32. Quotients between 2^31 and 2^32 pass and
    // are clamped by saturate. 0 / 0 gives kMax.
    if ((magA >> 26) >= magB)
        return negative ? kMin : kMax;
    int64_t q = (int64_t(magA) << 6) / magB;
    return saturate(negative ? -q : q);
}

int32_t roundDownToMultipleOf3(int32_t value) { return floorToMultiple3(value); }

int32_t roundUpToMultipleOf3(int32_t value)
{
    // 7 goes down to 6 and then up to 9, while 9 is returned as it is.
    int32_t down = floorToMultiple3(value);
    return down == value ? value : saturate(int64_t(down) + 3);
}

Matrix2 multiplyFracByFixed(const Matrix2& A, const Matrix2& B)
{
    // Each product is rounded on its own, and the two are added in 64 bits before clamping.
    auto term = [](int32_t x, int32_t y, int32_t z, int32_t w) {
        return saturate(int64_t(fracMultiply(x, y)) + fracMultiply(z, w));
    };
    return {term(A.a, B.a, A.b, B.c), term(A.a, B.b, A.b, B.d),
            term(A.c, B.a, A.d, B.c), term(A.c, B.b, A.d, B.d)};
}

void multiplyInto(const Matrix2& L, Matrix2x3& m)
{
    auto term = [](int32_t x, int32_t y, int32_t z, int32_t w) {
        return saturate(int64_t(fixedMultiply(x, y)) + fixedMultiply(z, w));
    };
    // Built apart from m because each entry of m goes into two results. The translation is
    // transformed by L as well.
    Matrix2x3 r;
    r.a = term(L.a, m.a, L.b, m.c);
    r.b = term(L.a, m.b, L.b, m.d);
    r.tx = term(L.a, m.tx, L.b, m.ty);
    r.c = term(L.c, m.a, L.d, m.c);
    r.d = term(L.c, m.b, L.d, m.d);
    r.ty = term(L.c, m.tx, L.d, m.ty);
    m = r;
}

bool isNearDiagonal(const Matrix2& m)
{
    // Compares magnitudes within a row, in raw units. A 45 degree rotation passes because its
    // entries are equal in size, and so does a row of zeros; the identity does not.
    auto close = [](int32_t x, int32_t y) {
        return std::llabs(std::llabs(int64_t(x)) - std::llabs(int64_t(y))) < 34;
    };
    return close(m.a, m.b) || close(m.c, m.d);
}

// A zero matrix counts as uniform, a mirroring one does not.
bool isUniformScale(const Matrix2& m) { return m.a == m.d && m.b == 0 && m.c == 0 && m.a >= 0; }

bool isIdentity(const Matrix2& m) { return m.a == kFixedOne && m.d == kFixedOne && m.b == 0 && m.c == 0; }

void PathBox::add(int32_t x, int32_t y)
{
    // The tests are independent, so one point can move both the minimum and the maximum.
    if (x < xMin)
        xMin = x;
    if (x > xMax)
        xMax = x;
    if (y < yMin)
        yMin = y;
    if (y > yMax)
        yMax = y;
}

void PathBox::addArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Adds the cross product of the edge's ends. Around a closed contour the sum is twice the
    // signed area: the unit square from (0, 0) through (1, 0) and (1, 1) gives 2.
    area += int64_t(x1) * y2 - int64_t(y1) * x2;
}

} // namespace fontengine
