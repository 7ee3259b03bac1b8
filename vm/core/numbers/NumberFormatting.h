#pragma once
// Numbers to text: the shortest form, the fixed, precision and exponential
// forms, integers and doubles in radix 2-36. Output is ASCII.

#include "vm/core/numbers/NumberText.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qorex {

enum class DoubleToStringMode : int {
    Shortest = 0,      // ToString
    Fixed = 1,         // toFixed: 'precision' digits after the point, 0-20
    Precision = 2,     // toPrecision: 'precision' significant digits, 1-21
    Exponential = 3,   // toExponential: 'precision' digits after the point, 0-20
};

namespace MathUtils {

// The shortest form (as convertDoubleToString's Shortest mode writes it)
// into 'out', which has room for kShortestQuickBytes: its length, or 0 for
// values (non-finite ones, and forms of 16 digits or more) only
// convertDoubleToString writes. Cheaper than it where it answers.
constexpr size_t kShortestQuickBytes = 32;
size_t formatShortestQuick(double value, char* out);

// 'precision' must be in the mode's range (Shortest ignores it).
// 'fixedCompat' is compatibility bit 0x20 of the running code: with it, Fixed
// does not round a value below 1 none of whose digits reach the precision, and
// Fixed with precision 0 drops a trailing '.'.
NumberText convertDoubleToString(double value, DoubleToStringMode mode, int precision, bool fixedCompat = false);

// The integer part of 'value' in 'radix' (lowercase letters); "0" below 1 in
// magnitude. None when the radix is outside 2-36.
std::optional<NumberText> convertDoubleToStringRadix(double value, int radix);

// Writes 'value' (taken as uint32_t when 'treatAsUnsigned') in 'radix' backward
// from the end of 'buffer', NUL-terminated. 'length' is the buffer size on
// entry and the digit count on return. Returns the first character, or null
// when the radix is outside 2-36 or the buffer is too small.
char* convertIntegerToString(int32_t value, char* buffer, int32_t& length, int radix, bool treatAsUnsigned);

} // namespace MathUtils

} // namespace qorex
