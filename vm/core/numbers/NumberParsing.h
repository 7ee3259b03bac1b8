#pragma once
// Text to numbers: ToNumber, parseFloat's scan and parseInt, over the 8-bit
// (Latin-1) or 16-bit code units of a string. Parsing never fails loudly:
// no number is NaN, or false from convertStringToDouble.

#include <cstddef>
#include <cstdint>
#include <span>

namespace qorex::MathUtils {

using Latin1Text = std::span<const uint8_t>;
using Utf16Text = std::span<const char16_t>;

// ToNumber: the empty string and white space are 0, then a decimal number,
// then a strict integer (which admits "0x" hexadecimal).
double convertStringToNumber(Latin1Text text);
double convertStringToNumber(Utf16Text text);

// A decimal number or Infinity with an optional sign and surrounding white
// space. 'strict': nothing else may follow, and white space alone is 0
// (otherwise trailing text is ignored and white space alone fails).
bool convertStringToDouble(Latin1Text text, double& out, bool strict);
bool convertStringToDouble(Utf16Text text, double& out, bool strict);

// parseInt's digits: radix 2-36, or 0 for 10 with "0x" taken as 16. NaN when
// there are no digits, or in strict mode when anything but white space follows.
double parseIntDigits(Latin1Text text, int radix, bool strict);
double parseIntDigits(Utf16Text text, int radix, bool strict);

// The first position at or after 'position' that is not white space.
size_t skipSpaces(Latin1Text text, size_t position);
size_t skipSpaces(Utf16Text text, size_t position);

// The position after an optional '+' or '-' at 'position'.
size_t handleSign(Latin1Text text, size_t position, bool& negative);
size_t handleSign(Utf16Text text, size_t position, bool& negative);

} // namespace qorex::MathUtils
