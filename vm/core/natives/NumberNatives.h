#pragma once
// The natives of the Number and Boolean class objects: Number(x),
// Boolean(x), toString(radix) and the toFixed, toPrecision and
// toExponential forms. Bad radixes and precisions raise RangeErrors.

#include "vm/core/atoms/Atom.h"
#include "vm/core/numbers/NumberFormatting.h"

#include <cstdint>

namespace qorex {

class OxmCore;
class String;
struct CompatibilityRecord;

namespace NumberNatives {

// Number(x) and new Number(x): the integer atom 0 without an argument, else
// ToNumber of the first.
Atom construct(OxmCore* core, const Atom* args, int32_t argc);

// Radix 10 and the non-finite values: ToString; 2-36: the integer part in
// that radix; any other radix raises RangeError 1003.
String* _numberToString(OxmCore* core, double value, int32_t radix);

// toFixed, toPrecision, toExponential by 'mode'. Precision 1-21 for
// toPrecision, 0-20 for the others, else RangeError 1002. Compatibility bit
// 0x20 chooses the old toFixed rounding and point of values below 1.
String* _convert(OxmCore* core, double value, int32_t precision, DoubleToStringMode mode,
                 const CompatibilityRecord& compatibility);

// 2^-1074, or 2^-1022 where subnormals flush to zero.
double _minValue();

constexpr uint32_t kFixedFormCompatibility = 0x20;

} // namespace NumberNatives

namespace BooleanNatives {

// Boolean(x) and new Boolean(x): false without an argument, else ToBoolean of the first.
Atom construct(OxmCore* core, const Atom* args, int32_t argc);

} // namespace BooleanNatives

} // namespace qorex
