/*
 * Chooses between an immediate integer atom and a boxed double for each number, and reduces
 * doubles to int32. Conversions box only what an integer atom cannot represent exactly, so equal
 * integral results share one form.
 */
#include "vm/core/atoms/AtomNumbers.h"

#include "base/Saturating.h"
#include "gc/collector/GC.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace qorex {

namespace {

bool isNegativeZero(double value) { return value == 0.0 && std::signbit(value); }

} // namespace

int32_t truncateToInt32(double value) { return base::saturatingToInt32(value); }

Atom boxDouble(KKgc::GC* gc, double value)
{
    void* box = gc->alloc(sizeof(double), 0, kDoubleBoxKind);
    std::memcpy(box, &value, sizeof(double));
    return reinterpret_cast<Atom>(box) | AtomTag::kDouble;
}

Atom doubleToAtom(KKgc::GC* gc, double value)
{
    // The round trip exposes lost information: 3.5 becomes 3 and differs, NaN becomes 0 and
    // compares unequal, and 1e10 saturates outside the atom range. All three are boxed.
    int32_t i = truncateToInt32(value);
    if (fitsIntegerAtom(i) && double(i) == value && !(i == 0 && isNegativeZero(value)))
        return makeIntegerAtom(i);
    return boxDouble(gc, value);
}

Atom intToAtom(KKgc::GC* gc, int32_t value)
{
    return fitsIntegerAtom(value) ? makeIntegerAtom(value) : boxDouble(gc, double(value));
}

Atom uintToAtom(KKgc::GC* gc, uint32_t value)
{
    return value < kIntAtomUnsignedLimit ? makeIntegerAtom(int32_t(value)) : boxDouble(gc, double(value));
}

Atom incrementAtom(KKgc::GC* gc, Atom number, int32_t delta)
{
    if (isIntegerAtom(number)) {
        int64_t sum = int64_t(integerAtomValue(number)) + delta;
        if (fitsIntegerAtom(sum))
            return makeIntegerAtom(int32_t(sum));
        return boxDouble(gc, double(sum));
    }
    return doubleToAtom(gc, boxedDoubleValue(number) + delta);
}

int32_t doubleToInt32(double value)
{
    int32_t i = truncateToInt32(value);
    // A result at either limit may be saturated, so only those values need the modular path.
    if (i != INT32_MAX && i != INT32_MIN)
        return i;
    if (!std::isfinite(value) || value == 0.0)
        return 0;
    double magnitude = std::floor(std::fabs(value));
    if (magnitude > 4294967295.0)
        magnitude = std::fmod(magnitude, 4294967296.0);
    // Maps the upper half to negatives: 3000000000 becomes -1294967296, and an input of
    // -3000000000 is then negated to 1294967296.
    double r = magnitude >= 2147483648.0 ? magnitude - 4294967296.0 : magnitude;
    if (value < 0)
        r = -r;
    // r lies in (-2^31, 2^31]; +2^31 wraps to INT32_MIN.
    return int32_t(uint32_t(int64_t(r)));
}

} // namespace qorex
