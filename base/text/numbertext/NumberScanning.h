#pragma once
// The character scanning the older script engine's number readers share:
// blanks, one sign, and digit values. 8-bit and 16-bit forms.

#include <cstdint>

namespace base {

// Blanks of number text: tab, line feed, carriage return and space.
constexpr bool isNumberBlank(uint32_t c) { return c == 9 || c == 10 || c == 13 || c == 32; }

// The position after the leading blanks.
const char* skipWhiteSpace(const char* text);
const uint16_t* skipWhiteSpace(const uint16_t* text);
// Skips one '+' or '-'; 'negative' tells whether it was '-'.
const char* readSign(const char* text, bool& negative);
const uint16_t* readSign(const uint16_t* text, bool& negative);
// 0-9 for '0'-'9', 10-35 for 'a'-'z' and 'A'-'Z', else -1.
int digitValue36(uint32_t c);
// The same for '0'-'9', 'a'-'f' and 'A'-'F'.
int hexCharValue(uint32_t c);
// The last occurrence of either character in text, or null.
const char* lastOfTwoChars(char first, char second, const char* text);

} // namespace base
