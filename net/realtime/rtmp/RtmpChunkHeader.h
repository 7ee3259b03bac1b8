#pragma once
// The chunk basic header: the format in the top two bits of the first byte,
// then the chunk stream id in one byte (2 to 63), two (64 to 319: 0, id - 64)
// or three (320 to 65599: 1, (id - 64) & 0xFF, (id - 64) >> 8). Ids 0 and 1
// cannot be named: they select the longer forms. Then the message header of
// the format: 11, 7, 3 or 0 bytes of the 11-byte full header.

#include <cstdint>

namespace qnet::rtmp {

inline constexpr uint32_t kControlChunkStream = 2;
inline constexpr uint32_t kFirstSourceChunkStream = 3;
inline constexpr uint32_t kLastChunkStream = 65599;
inline constexpr uint32_t kMessageHeaderBytes = 11;
inline constexpr uint32_t kExtendedTimestamp = 0xFFFFFF;

// Message header bytes carried by format 0 to 3.
inline constexpr uint32_t messageHeaderLength(uint32_t format)
{
    constexpr uint8_t lengths[4] = { 11, 7, 3, 0 };
    return lengths[format & 3];
}

// Writes the basic header of 'format' and 'chunkStreamId' (2 to 65599) at
// 'out' (room for 3); returns its length.
uint32_t writeBasicHeader(uint8_t* out, uint32_t format, uint32_t chunkStreamId);

// From the first byte: how many basic header bytes follow it (0, 1 or 2).
inline uint32_t basicHeaderTail(uint8_t first)
{
    const uint32_t low = first & 0x3F;
    return low == 0 ? 1 : low == 1 ? 2 : 0;
}

// The chunk stream id of a whole basic header (its tail read; a missing
// third byte counts as 0).
inline uint32_t basicHeaderChunkStream(const uint8_t* header)
{
    const uint32_t low = header[0] & 0x3F;
    if (low >= 2)
        return low;
    return header[1] + 256u * (low == 1 ? header[2] : 0) + 64;
}

} // namespace qnet::rtmp
