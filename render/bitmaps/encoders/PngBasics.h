#pragma once
// What PNG writing and reading share: the chunk CRC-32 (reflected polynomial
// 0xEDB88320) and the Paeth predictor.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace render {

// The 256-word table, built once on first use.
const uint32_t* pngCrcTable();

// Continues a running CRC (start with 0xFFFFFFFF, store it inverted).
inline uint32_t pngCrcUpdate(uint32_t crc, const uint8_t* bytes, size_t count)
{
    const uint32_t* table = pngCrcTable();
    for (size_t i = 0; i < count; ++i)
        crc = table[(crc ^ bytes[i]) & 0xff] ^ (crc >> 8);
    return crc;
}

inline uint8_t pngPaeth(uint8_t left, uint8_t up, uint8_t upLeft)
{
    int p = int(left) + up - upLeft;
    int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
    if (pa <= pb && pa <= pc)
        return left;
    return pb <= pc ? up : upLeft;
}

} // namespace render
