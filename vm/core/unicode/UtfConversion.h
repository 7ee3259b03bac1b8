#pragma once
// Conversions between UTF-8 bytes and UTF-16 code units. They work on
// caller-supplied buffers, allocate nothing and report failure by their
// result. A negative count is taken as 0.

#include <cstdint>

namespace qorex {

// Encodes 'count' units as UTF-8. A surrogate pair becomes one four-byte
// sequence; a lone surrogate (including a high surrogate as the last unit)
// becomes U+FFFD. With 'out' null: the number of bytes needed, or -1 when
// that is above INT32_MAX. With 'out': the number of bytes written, or -1
// when the next character does not fit in 'capacity' (the characters before
// it stay written).
int32_t convertUtf16ToUtf8(const char16_t* units, int32_t count, char* out, int32_t capacity);

// Decodes 'count' UTF-8 bytes into UTF-16 units; code points above U+FFFF
// become surrogate pairs, encoded surrogates pass through as units. A
// malformed sequence (stray continuation byte, truncated or overlong
// sequence, a value above U+10FFFF, and in strict mode a lead byte from 0xF8)
// gives -1 when 'strict'; otherwise its lead byte becomes one unit of the
// same value (a Latin-1 reading) and decoding goes on with the next byte.
// With 'out' null: the number of units needed. With 'out': the number
// written, or -1 when the next character does not fit in 'capacity'.
int32_t convertUtf8ToUtf16(const char* bytes, int32_t count, char16_t* out, int32_t capacity, bool strict);

// Reads one UTF-8 sequence from the start of 'bytes': its length (1 to 6)
// with the value in 'codePoint', or 0 (nothing stored) when it is not valid:
// a continuation byte as lead, a sequence longer than 'count', a missing
// continuation byte, or an overlong form. Sequences of 4 to 6 bytes are valid
// only when 'allowLongForms'.
int32_t decodeUtf8Char(const char* bytes, int32_t count, uint32_t* codePoint, bool allowLongForms);

// Writes 'codePoint' to 'out' (room for 6 bytes) in 1 to 6 bytes and returns
// the count; 0, writing nothing, for a code point at or above 2^31.
int32_t encodeUtf8Char(uint32_t codePoint, char* out);

} // namespace qorex
