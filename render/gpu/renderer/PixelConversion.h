#pragma once
// The pixel work of converting texture uploads: the nearest-neighbour
// rescaling copy between two row accessors, and the ordered dither that
// 32-bit pixels get before they are packed into 4444 texels.

#include <cstdint>

namespace render {

class PixelRowAccessor;

// Fills the whole target from the source, each target pixel taking the
// source pixel under it (8.8 fixed-point steps, rows from 0). Nothing is
// copied when either side of either accessor is 0 or negative.
void copyScaled(const PixelRowAccessor& source, PixelRowAccessor& target);

// Adds the 4 x 4 ordered-dither value of (x + i, y) to the four bytes of
// pixel i, saturating at 255.
void ditherRow(uint8_t* pixels, int32_t x, int32_t y, int32_t count);

// One R, G, B, A pixel as a 4444 texel, red in the top nibble.
constexpr uint16_t pack4444(const uint8_t* rgba)
{
    return static_cast<uint16_t>((rgba[0] & 0xF0) << 8 | (rgba[1] & 0xF0) << 4 | (rgba[2] & 0xF0) | (rgba[3] >> 4));
}

} // namespace render
