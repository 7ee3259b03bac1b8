/*
 * Classifies doubles, truncates them, and raises them to powers without keeping any state. The
 * power function settles NaN and zero exponents first, sends 32-bit integral exponents to repeated
 * squaring, and leaves std::pow the cases remaining after infinities, negative bases and zero are
 * handled.
 */
#include "vm/core/numbers/MathUtils.h"

#include "base/Saturating.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace qorex::MathUtils {

bool isNaN(double value)
{
    return value != value;
}

int isInfinite(double value)
{
    if (value == INFINITY)
        return 1;
    if (value == -INFINITY)
        return -1;
    return 0;
}

bool isNegZero(double value)
{
    // -0 compares equal to 0, so only the sign bit tells them apart.
    return value == 0 && std::signbit(value);
}

double toInteger(double value)
{
    if (isNaN(value))
        return 0;
    if (isInfinite(value) || value == std::floor(value))
        return value;
    double magnitude = std::floor(std::fabs(value));
    return value < 0 ? -magnitude : magnitude;
}

namespace {

bool isInt32(double value)
{
    // The range test also rejects infinities, which equal their own floor.
    return value >= -2147483648.0 && value <= 2147483647.0 && value == std::floor(value);
}

// x^n for finite (or NaN) x by repeated squaring.
double powInteger(double x, double y)
{
    // 64 bits wide so that negating -2^31 cannot overflow.
    int64_t n = base::saturatingCast<int32_t>(y);   // y is a 32-bit integer here
    bool negative = n < 0;
    uint64_t bits = static_cast<uint64_t>(negative ? -n : n);
    double result = 1;
    double square = x;
    while (bits) {
        if (bits & 1)
            result = negative ? result / square : result * square;
        bits >>= 1;
        if (bits)
            square *= square;
    }
    // For 2^-1074 the square reaches 2^1024, which is Infinity, and the division gives 0 although
    // the true result is a representable subnormal.
    if (negative && result == 0 && square != 0)
        return std::pow(x, y);   // underflow along the way
    return result;
}

} // namespace

double pow(double x, double y)
{
    if (isNaN(y))
        return NAN;
    // Tested before x is examined, so NaN^0 is 1.
    if (y == 0)
        return 1;
    int xInfinite = isInfinite(x);
    if (isInt32(y)) {
        if (!xInfinite)
            return powInteger(x, y);
        if (y < 0)
            return xInfinite < 0 ? 1 / x : 0.0;
        bool even = std::fmod(y, 2) == 0;
        return (xInfinite < 0 && even) ? INFINITY : x;
    }
    if (isInfinite(y)) {
        if (isNaN(x))
            return NAN;
        double magnitude = std::fabs(x);
        // std::pow would give 1 here.
        if (magnitude == 1)
            return NAN;
        if ((magnitude > 1 && y > 0) || (magnitude < 1 && y < 0))
            return INFINITY;
        return 0.0;
    }
    if (xInfinite) {
        if (y < 0)
            return 0.0;
        if (y < 1)
            return INFINITY;
        return x;
    }
    if (x < 0) {
        if (y != std::floor(y))
            return NAN;
        // Integral exponents here lie outside 32 bits: 2147483649 is odd, so -1 stays -1.
        bool odd = std::fmod(y, 2) != 0;
        return odd ? -std::pow(-x, y) : std::pow(-x, y);
    }
    if (x == 0)
        return y > 0 ? 0.0 : INFINITY;
    return std::pow(x, y);
}

} // namespace qorex::MathUtils
