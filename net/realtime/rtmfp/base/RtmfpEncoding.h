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

// One option read from [start, end): a marker (length 0), or a type and
// its value. Types past 32 bits are reported as kOptionTypeUnknown so that
// no caller mistakes a truncated one for a type it knows.
struct RtmfpOption {
    bool marker = false;
    uint64_t type = 0;
    const uint8_t* value = nullptr;
    size_t length = 0;
};
constexpr uint64_t kOptionTypeUnknown = UINT64_MAX;
// Bytes the option takes, or 0 when its length runs past end or its type
// cannot be read.
size_t readOption(const uint8_t* start, const uint8_t* end, RtmfpOption* out);

// h = h * 65587 + b over the bytes taken as signed; 0 for none.
uint32_t hashBytes(const void* bytes, size_t length);
