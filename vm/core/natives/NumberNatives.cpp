/*
 * Converts arguments and numbers for the Number and Boolean classes, leaving digit generation to
 * MathUtils and the conversion rules to the core. The formatting functions check radix or
 * precision, raise the RangeError here, and turn the finished text into a String through stringOf.
 */
#include "vm/core/natives/NumberNatives.h"

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/CompatibilityRecord.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <bit>
#include <cmath>

namespace qorex {

namespace {

String* stringOf(OxmCore* core, const NumberText& text)
{
    return core->strings().newStringLatin1(text.data(), int32_t(text.length()));
}

} // namespace

Atom NumberNatives::construct(OxmCore* core, const Atom* args, int32_t argc)
{
    return argc > 0 ? core->numberAtom(args[0]) : makeIntegerAtom(0);
}

String* NumberNatives::_numberToString(OxmCore* core, double value, int32_t radix)
{
    // Non-finite values leave before the radix is looked at, so an infinity with radix 99 gives
    // its text and no error.
    if (radix == 10 || !std::isfinite(value))
        return core->doubleToString(value);
    auto text = MathUtils::convertDoubleToStringRadix(value, radix);
    // An empty result means the radix was refused. The text is dereferenced below, so this path
    // has to end in the throw.
    if (!text)
        core->errors().throwErrorV(BuiltinClassId::RangeError, kInvalidRadix, core->intToString(radix));
    return stringOf(core, *text);
}

String* NumberNatives::_convert(OxmCore* core, double value, int32_t precision, DoubleToStringMode mode,
                                const CompatibilityRecord& compatibility)
{
    bool toPrecision = mode == DoubleToStringMode::Precision;
    uint32_t low = toPrecision ? 1 : 0, high = toPrecision ? 21 : 20;
    // The unsigned casts fold negatives into the upper test: -1 becomes 4294967295, above either
    // limit.
    if (uint32_t(precision) < low || uint32_t(precision) > high) {
        core->errors().throwErrorV(BuiltinClassId::RangeError, kInvalidPrecision, core->intToString(precision), core->uintToString(low),
                          core->uintToString(high));
    }
    bool fixedCompat = compatibility.has(kFixedFormCompatibility);
    return stringOf(core, MathUtils::convertDoubleToString(value, mode, precision, fixedCompat));
}

double NumberNatives::_minValue()
{
    // Read through a volatile so a flushing unit is seen at run time.
    volatile double smallest = std::bit_cast<double>(uint64_t(1));
    // Bit pattern 1 is the smallest subnormal. Where it compares equal to 0, the pattern 1 << 52,
    // with exponent field 1 and a zero fraction, gives the smallest normal double instead.
    return smallest == 0 ? std::bit_cast<double>(uint64_t(1) << 52) : smallest;
}

Atom BooleanNatives::construct(OxmCore* core, const Atom* args, int32_t argc)
{
    return argc > 0 ? core->atomToBooleanAtom(args[0]) : kFalseAtom;
}

} // namespace qorex
