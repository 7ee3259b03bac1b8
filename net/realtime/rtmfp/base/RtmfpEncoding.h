#pragma once
// The wire encodings of RFC 7016: variable-length unsigned integers (7-bit
// groups, most significant first, at most 10 bytes, saturating past 64
// bits) and options (length, type, value); and the library's byte hash.

#include <cstddef>
#include <cstdint>

class RtmfpBuffer;

constexpr int kVluMaxBytes = 10;

// Bytes of the encoding (1..10), written to 'out' unless it is null.
int vluEncode(uint64_t value, uint8_t* out);
// Bytes consumed, or 0: a null start, start not below end, or a
// continuation byte whose successor would lie at or past end. A value past
// 64 bits saturates to all ones and its bytes are still consumed. A null
// end means no bound.
int vluDecode(const uint8_t* start, uint64_t* out, const uint8_t* end);
int vluDecode32(const uint8_t* start, uint32_t* out, const uint8_t* end);
// A length field followed by at least that many bytes before 'end'
// (required): the size of the field, or 0.
int vluDecodeLength(const uint8_t* start, uint32_t* out, const uint8_t* end);

bool appendVlu(uint64_t value, RtmfpBuffer* buffer);
// One option (VLU length of type and value, VLU type, value); the buffer is
// set back to its old length when any part fails.
bool appendOption(uint64_t type, const uint8_t* value, size_t length, RtmfpBuffer* buffer);

// h = h * 65587 + b over the bytes taken as signed; 0 for none.
uint32_t hashBytes(const void* bytes, size_t length);
