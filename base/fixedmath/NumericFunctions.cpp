#include "base/fixedmath/NumericFunctions.h"

#include <bit>
#include <cmath>
#include <limits>

namespace base {

double makeNaN()
{
    return std::bit_cast<double>(uint64_t { 0x7fffffffffffffff });
}

double makeInfinity()
{
    return std::numeric_limits<double>::infinity();
}

int isInfinite(double value)
{
    if (value == std::numeric_limits<double>::infinity())
        return 1;
    if (value == -std::numeric_limits<double>::infinity())
        return -1;
    return 0;
}

bool isNaNBits(double value)
{
    uint64_t bits = std::bit_cast<uint64_t>(value);
    return (bits & 0x7ff0000000000000) == 0x7ff0000000000000 && (bits & 0x000fffffffffffff) != 0;
}

bool doubleEquals(double a, double b)
{
    // IEEE == already gives both rules: NaN equals nothing and an infinity
    // only the same infinity.
    return a == b;
}

double safeFmod(double x, double y)
{
    return y == 0 ? makeNaN() : std::fmod(x, y);
}

double truncateDouble(double x)
{
    return x < 0 ? -std::floor(-x) : std::floor(x);
}

double roundHalfUp(double x)
{
    return std::floor(x + 0.5);
}

int32_t nextPowerOfTwo(int32_t n)
{
    if (n <= 2)
        return 2;
    if (n > (1 << 30))
        return 1 << 30;   // the largest power of two an int32_t holds
    return static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(n)));
}

} // namespace base
