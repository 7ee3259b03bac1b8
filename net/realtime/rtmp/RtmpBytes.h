#pragma once
// The byte orders of the RTMP wire: every number is big-endian but the
// message stream id of a chunk message header, which is little-endian.

#include <cstdint>

namespace qnet::rtmp {

inline uint32_t loadBig24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
inline uint32_t loadBig32(const uint8_t* p) { return uint32_t(p[0]) << 24 | loadBig24(p + 1); }
inline uint32_t loadLittle32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void storeBig24(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 16);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v);
}
inline void storeBig32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    storeBig24(p + 1, v);
}
inline void storeLittle32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

} // namespace qnet::rtmp
