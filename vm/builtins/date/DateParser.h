#pragma once
// The date parser of Date.parse and of construction from a String. It reads
// the forms the string forms write ("Mon Dec 14 20:33:50 GMT+0100 2026",
// "12/14/2026 08:33:50 PM", "Dec 14 2026 UTC") and similar loose texts:
// numbers, the separators "/" ":" "+" "-" ",", three-letter month, weekday
// and zone names (case-sensitive), and AM or PM.
//
// The result is a time value, NaN when the text does not parse; it is not
// range-limited. A text without a zone offset is local time.

#include <cstdint>

namespace qorex::DateParser {

double parse(const uint8_t* units, int32_t length);    // Latin-1
double parse(const char16_t* units, int32_t length);   // UTF-16

} // namespace qorex::DateParser
