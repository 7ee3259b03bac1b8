#pragma once
// Text to numbers by the older script engine's rules: integers in a radix
// (2 to 36, wrapping in 32 bits) and decimal numbers (digits summed through
// scaleByPowerOfTen, the exponent saturating). A read that fails leaves the
// out value untouched and answers false.
//
// Leading tab, line feed, carriage return and space are skipped, then one
// '+' or '-'. With 'strict' any character left after the number fails the
// read; without it the first other character ends the number.

#include <cstdint>

namespace base {

// x * 10^n with the powers 10, 100, 10^4, ... (repeated squaring) chosen by
// the bits of |n|, lowest first; x / 10^-n for negative n.
double scaleByPowerOfTen(double x, int n);

// Digits '0'-'9', 'a'-'z', 'A'-'Z' below the radix, accumulated as
// value * radix + digit modulo 2^32, negated for '-'. True when a digit was
// read (and, when strict, nothing followed); a radix outside 2..36 fails.
bool parseIntRadix(const char* text, int32_t& out, int radix, bool strict);
bool parseIntRadix16(const uint16_t* text, int32_t& out, int radix, bool strict);

// Integer digits, then '.' and fraction digits, then 'e' or 'E' with an
// optional sign and digits. True when a digit was read.
bool parseDecimalNumber(const char* text, double& out, bool strict);

} // namespace base
