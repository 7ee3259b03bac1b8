#pragma once
// The tables of glyph compositing: gamma 1.8 decode and encode, and the
// coverage curves by luminance class of the text colour (row 0 is the
// encode table itself; dark colours thin the coverage, light ones thicken
// it).

#include <cstdint>

namespace render {

// 255 * (i / 255) ^ 1.8, rounded.
const uint8_t* gammaDecodeTable();
// 255 * (i / 255) ^ (1 / 1.8), rounded.
const uint8_t* gammaEncodeTable();
// Row c (0..7) maps coverage for luminance class c.
const uint8_t (*textContrastCurves())[256];

// 1..7 from L = 3 red + 6 green + blue.
uint8_t textLuminanceClass(uint32_t argb);

} // namespace render
