/*
 * Most functions here forward to the C math library or MathUtils, while rounding and the extremes
 * handle NaN and signed zeros themselves. The variadic min and max share one scan, a template told
 * by a flag which extreme to keep and given a callable that fetches each further argument on
 * demand. _min and _max stand apart, because a compatibility bit decides one of their zero cases.
 */
#include "vm/core/natives/MathNatives.h"

#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/numbers/MathUtils.h"
#include "vm/core/oxmcore/CompatibilityRecord.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/random/RandomSource.h"

#include <cmath>

namespace qorex::MathNatives {

double abs(double x) { return std::fabs(x); }
double sqrt(double x) { return std::sqrt(x); }
double acos(double x) { return std::acos(x); }
double asin(double x) { return std::asin(x); }
double atan(double x) { return std::atan(x); }
double atan2(double y, double x) { return std::atan2(y, x); }
double ceil(double x) { return std::ceil(x); }
double cos(double x) { return std::cos(x); }
double exp(double x) { return std::exp(x); }
double floor(double x) { return std::floor(x); }
double log(double x) { return std::log(x); }
double sin(double x) { return std::sin(x); }
double tan(double x) { return std::tan(x); }
double pow(double x, double y) { return MathUtils::pow(x, y); }
double random(RandomState& state) { return MathUtils::randomDouble(state); }

double round(double x)
{
    // x - floor(x) is exact below 2^52; at and above it every double is integral.
    double r = std::floor(x);
    // 2.5 gives 3 and -2.5 gives -2. The largest double below 0.5 stays 0, where floor(x + 0.5)
    // would give 1. For NaN and the infinities the comparison is false and floor's result stands.
    if (x - r >= 0.5)
        r += 1;
    // -0.3 has floor -1 and is raised to +0, so the sign must be put back. An x of -0 already
    // keeps its sign through floor.
    if (r == 0 && x < 0)
        return -0.0;
    return r;
}

namespace {

// 'restAt(i)' is the i-th further argument, converted only when reached.
template<bool kMin, class RestAt>
double extreme(OxmCore* core, double x, double y, RestAt restAt, int32_t restCount)
{
    double result = x;
    if (MathUtils::isNaN(result))
        return result;
    // Index -1 stands for y, which thus goes through the same NaN and zero tests as the rest,
    // before any of the rest is converted.
    for (int32_t i = -1; i < restCount; ++i) {
        double d = i < 0 ? y : core->atomToNumber(restAt(i));
        if (MathUtils::isNaN(d))
            return d;
        // The operators < and > see the two zeros as equal, so the sign is tested apart: min(+0,
        // -0) moves to -0 and max(-0, +0) to +0.
        bool bothZero = d == 0 && result == 0;
        if (kMin ? (d < result || (bothZero && MathUtils::isNegZero(d))) : (d > result || (bothZero && !MathUtils::isNegZero(d))))
            result = d;
    }
    return result;
}

} // namespace

double min(OxmCore* core, double x, double y, const Atom* rest, int32_t restCount)
{
    return extreme<true>(core, x, y, [rest](int32_t i) { return rest[i]; }, restCount);
}

double min(OxmCore* core, double x, double y, ArrayObject* rest)
{
    // Elements are fetched as the scan reaches them, so those after a NaN are not even read.
    return extreme<true>(core, x, y, [rest](int32_t i) { return rest->getUintProperty(uint32_t(i)); },
                         int32_t(rest->getLength()));
}

double max(OxmCore* core, double x, double y, const Atom* rest, int32_t restCount)
{
    return extreme<false>(core, x, y, [rest](int32_t i) { return rest[i]; }, restCount);
}

double max(OxmCore* core, double x, double y, ArrayObject* rest)
{
    return extreme<false>(core, x, y, [rest](int32_t i) { return rest->getUintProperty(uint32_t(i)); },
                          int32_t(rest->getLength()));
}

double _min(double x, double y, const CompatibilityRecord& compatibility)
{
    // NaN is tested first because comparisons with it are false: _min(NaN, 1) would otherwise fall
    // through to y and give 1.
    if (MathUtils::isNaN(x))
        return x;
    if (MathUtils::isNaN(y))
        return y;
    if (x < y)
        return x;
    // Only this order of the zeros depends on the compatibility bit. _min(+0, -0) falls through to
    // y, which is -0 either way.
    if (MathUtils::isNegZero(x) && y == 0 && !MathUtils::isNegZero(y))
        return compatibility.has(kSignedZeroMinMax) ? x : y;
    return y;
}

double _max(double x, double y, const CompatibilityRecord& compatibility)
{
    if (MathUtils::isNaN(x))
        return x;
    if (MathUtils::isNaN(y))
        return y;
    if (x > y)
        return x;
    // The mirror case: _max(-0, +0) gives y, +0, whatever the bit says.
    if (x == 0 && !MathUtils::isNegZero(x) && MathUtils::isNegZero(y))
        return compatibility.has(kSignedZeroMinMax) ? x : y;
    return y;
}

void call(OxmCore* core)
{
    core->errors().throwErrorV(BuiltinClassId::TypeError, kMathNotAFunction);
}

void construct(OxmCore* core)
{
    core->errors().throwErrorV(BuiltinClassId::TypeError, kMathNotAConstructor);
}

} // namespace qorex::MathNatives
