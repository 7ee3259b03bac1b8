#pragma once
// Utilities over plain zero-terminated 8-bit strings and zero-terminated
// UTF-16 strings. Case folding is ASCII-only. Every function tolerates null
// arguments as documented; texts returned by the *Alloc functions come from
// VMPI_alloc and are the caller's to VMPI_free.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace base {

// The low nibble of n as '0'-'9', 'A'-'F'.
char hexDigitUpper(int n);
// 0-15 for '0'-'9', 'A'-'F', 'a'-'f' (low byte of c), else -1.
int hexDigitValue(int c);
bool isHexDigit(int c);
// 0 when hi is no hexadecimal digit, 1 when lo is none (out untouched in both
// cases); else stores hi * 16 + lo and returns 2.
int hexPairToByte(int hi, int lo, uint8_t* out);

// The position in text just after prefix when text starts with it, else null.
// An empty prefix gives text; a null argument gives null.
const char* strstartsWithNoCase(const char* text, const char* prefix);
const char* strstartsWith(const char* text, const char* prefix);
// The same over 16-bit units with an ASCII prefix (only 'a'-'z' are folded).
const uint16_t* wideStartsWithNoCase(const uint16_t* text, const char* prefix);
const uint16_t* wideStartsWith(const uint16_t* text, const char* prefix);

// text after one leading '/', or after two when it starts with "//".
const char* skipLeadingSlashes(const char* text);

// Difference of the first pair of bytes that differ after lower-casing ASCII
// letters; 0 at the common end. Both arguments non-null.
int stricmpASCII(const char* a, const char* b);
// The same over at most n bytes; 0 for n = 0.
int strnicmpASCII(const char* a, const char* b, size_t n);
// Both non-null and equal ignoring ASCII case.
bool strequalsNoCase(const char* a, const char* b);
// Equal in length and in every byte after lower-casing ASCII letters.
bool equalsNoCaseASCII(std::string_view a, std::string_view b);
// Both non-null and equal: byte for byte when caseSensitive, else ignoring ASCII case.
bool strequalsCaseOpt(const char* a, const char* b, bool caseSensitive);

// Optional '-', then decimal digits up to the first other character; wraps
// in 32 bits; 0 when there is no digit (or for null).
int32_t strToInt(const char* text);
int32_t wideToInt(const uint16_t* units);

// First position of byte c; null when absent, when c is 0 or text is null.
const char* strchrSimple(const char* text, int c);
// Index of the first byte c, -1 when absent.
int strIndexOfChar(const char* text, int c);
// Last position of byte c; null when absent or the text is empty.
const char* strrchrSimple(const char* text, int c);
// First position of needle; text itself for a null or empty needle.
const char* strstrSimple(const char* text, const char* needle);
const char* stristrASCII(const char* text, const char* needle);

// New zero-terminated copy; null for null.
char* strdupAlloc(const char* text);
// New block of n + 1 bytes: the n bytes and a terminator. Null for null
// bytes or any negative n.
char* strndupAlloc(const char* bytes, ptrdiff_t n);
// New block holding a followed by b; null when either is null or the
// summed length overflows.
char* strconcatAlloc(const char* a, const char* b);

} // namespace base
