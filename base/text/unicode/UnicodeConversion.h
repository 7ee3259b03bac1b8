#pragma once
// Conversion between UTF-8 and UTF-16 with the player's replacement rules.
//
// Invalid input never fails a conversion: it becomes U+FFFD or passes through
// as described per function; only a lack of room in a fixed buffer gives 0.
// Blocks returned by the *Alloc functions come from VMPI_alloc and are
// released with VMPI_free. Every function is reentrant.

#include <cstddef>
#include <cstdint>

namespace base {

// Length of the UTF-8 sequence a lead byte starts, 1 to 6. Continuation
// bytes (0x80-0xBF) standing alone count as single bytes.
int utf8SequenceLength(uint8_t lead);

// Writes the 'length'-byte (1 to 6) UTF-8 form of 'codePoint' at 'out'; the
// caller picks a length that holds the value.
void writeUTF8Sequence(uint32_t codePoint, size_t length, char* out);

// Encodes 'unit' (with 'next' when the two form a surrogate pair) at 'out'.
// Returns the bytes written (4 exactly when both units were consumed), or 0
// when the sequence does not fit before 'outEnd'. A high surrogate without
// its low partner becomes U+FFFD; a lone low surrogate is encoded as itself.
size_t encodeUTF8CodePoint(uint16_t unit, uint16_t next, char* out, char* outEnd);

// With 'out': encodes 'count' units into at most 'size' bytes and returns the
// bytes written, writing no terminator; when the next sequence would not fit,
// stores a zero byte at out[0] and returns 0. Without 'out': an upper bound
// of the bytes needed (1 per unit below 0x80, 2 below 0x800, else 3).
size_t utf16ToUTF8Buffer(const uint16_t* units, size_t count, char* out, size_t size);

// Decodes 'n' bytes. Overlong forms are accepted and following bytes are not
// checked for the continuation mark; surrogate code points and values above
// U+10FFFF become U+FFFD.
// With 'out': returns the units written. When the input ends inside a
// sequence, that sequence is dropped and a zero unit is appended if there is
// room, counted in the result (callers discard a final zero unit); with a
// capacity below 2 the result is then 0. When a unit does not fit, out[0] is
// set to zero and the result is 0.
// Without 'out': the units needed, or 0 when the input ends inside a sequence.
size_t utf8ToUTF16Buffer(const char* bytes, size_t n, uint16_t* out, size_t capacity);

// A new zero-terminated UTF-16 block decoded from the zero-terminated 'text'
// (null counts as empty). Bytes below 0xC0 before the first multi-byte lead
// are copied as units of the same value. Null when a non-empty text yields no
// unit.
uint16_t* utf8ToUTF16Alloc(const char* text);

// A new zero-terminated UTF-8 text encoded from the zero-terminated 'units',
// byte-swapped first when 'swap' is set. Null or empty units give a new empty
// text.
char* utf16ToUTF8Alloc(const uint16_t* units, bool swap);

} // namespace base
