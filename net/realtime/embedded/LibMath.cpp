/*
 * Forwards double arithmetic to the standard library, with the script engine's own routine for
 * powers.
 */
#include "net/realtime/embedded/LibMath.h"

#include "vm/core/numbers/MathUtils.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace LibMath {

double sqrt(double x)
{
    return std::sqrt(x);
}

double acos(double x)
{
    return std::acos(x);
}

double exp(double x)
{
    return std::exp(x);
}

double cos(double x)
{
    return std::cos(x);
}

double atan(double x)
{
    return std::atan(x);
}

double log(double x)
{
    return std::log(x);
}

double floor(double x)
{
    return std::floor(x);
}

double pow(double x, double y)
{
    return qorex::MathUtils::pow(x, y);
}

double abs(double x)
{
    // Works on the bits without arithmetic: clearing bit 63 turns -2.5 into 2.5 and -0.0 into 0.0.
    return std::bit_cast<double>(std::bit_cast<uint64_t>(x) & ~(uint64_t(1) << 63));
}

} // namespace LibMath
