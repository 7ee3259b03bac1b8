#pragma once
// Whitespace of XML text: tab, line feed, carriage return and space.

#include <cstdint>

namespace qorex {

class String;

inline bool isXMLWhitespace(char16_t unit)
{
    return unit == 9 || unit == 10 || unit == 13 || unit == 32;
}

// Narrows [from, to) of 's' past leading and trailing whitespace.
void trimXMLWhitespace(const String* s, int32_t& from, int32_t& to);

} // namespace qorex
