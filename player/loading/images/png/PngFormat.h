#pragma once
// The PNG reader's chunk type words, its big-endian field reader and the
// widening of grey samples.

#include <cstdint>

namespace coreplayer {

constexpr uint32_t pngChunkType(const char (&name)[5])
{
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8
        | uint8_t(name[3]);
}

inline constexpr uint32_t kChunkIHDR = pngChunkType("IHDR");
inline constexpr uint32_t kChunkIDAT = pngChunkType("IDAT");
inline constexpr uint32_t kChunkIEND = pngChunkType("IEND");
inline constexpr uint32_t kChunkPLTE = pngChunkType("PLTE");
inline constexpr uint32_t kChunkGAMA = pngChunkType("gAMA");
inline constexpr uint32_t kChunkTRNS = pngChunkType("tRNS");

inline uint32_t readBigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A grey sample of 'depth' bits widened to 8 bits (the high byte at 16).
inline uint8_t greyOfSample(uint32_t sample, uint8_t depth)
{
    switch (depth) {
    case 1: return sample ? 255 : 0;
    case 2: return uint8_t(sample * 0x55);
    case 4: return uint8_t(sample * 0x11);
    case 8: return uint8_t(sample);
    default: return uint8_t(sample >> 8);
    }
}

} // namespace coreplayer
