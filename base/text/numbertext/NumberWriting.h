#pragma once
// Numbers to text by the older script engine's rules.
//
// numberToString: "NaN", "Infinity", "-Infinity"; a double equal to an
// integer of the 32-bit range (other than its most negative value) as that
// integer ("-0" gives "0"); otherwise 15 significant digits, rounded half up
// digit by digit, trailing zeros dropped: fixed notation for decimal
// exponents -5 to 14, else one digit, the fraction and "e", the sign of a
// positive exponent included ("1.5e-7", "1e+15").

#include <cstdint>
#include <string>

namespace base {

// Room for any number's text and its terminator.
constexpr int kNumberTextCapacity = 32;
// Room for any 32-bit integer in any radix, a sign and the terminator.
constexpr int kIntegerTextCapacity = 39;

// Writes the zero-terminated text; returns its length.
int formatNumber(double value, char (&text)[kNumberTextCapacity]);
int formatNumber16(double value, uint16_t (&text)[kNumberTextCapacity]);
std::string numberToString(double value);

// Digits '0'-'9' then 'a'-'z', a '-' before a negative value in every
// radix. False (nothing written) for a radix outside 2..36.
bool formatIntRadix(int32_t value, int radix, char (&text)[kIntegerTextCapacity]);
bool intToRadixString16(int32_t value, int radix, uint16_t (&text)[kIntegerTextCapacity]);
// Empty for a radix outside 2..36.
std::string intToRadixString(int32_t value, int radix);

} // namespace base
