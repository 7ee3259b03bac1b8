#pragma once
// Values between a start and an end by a morph ratio (16.16: 0 the start,
// 0x10000 the end). The rounded 16.16 step is s + ((r (e - s)) >> 16) plus
// bit 15 of r (e - s), the product taken in 64 bits (halves round up).

#include <cstdint>

namespace render {

int32_t morphStep(int32_t start, int32_t end, int32_t ratio);
// Four 16-bit channels, each step in 32-bit arithmetic kept to 16 bits.
void interpolateColor16(const uint16_t start[4], const uint16_t end[4], int32_t ratio, uint16_t out[4]);
// One 32-bit colour; a ratio of 0 or less gives start, 0x10000 or more end.
uint32_t interpolateColor(uint32_t start, uint32_t end, int32_t ratio);

} // namespace render
