#pragma once
// Halving a square texture image with the 2 x 2 box filter, per channel in
// the texels' own layout: 8-bit channels (bgra and its sRGB variant) through
// the bitmap code's filter, the packed formats per 5-, 6- or 4-bit field,
// half floats and floats as numbers. Every average is truncated toward
// zero as the bitmap code's is.

#include <cstdint>

namespace render {

// Writes the (edge / 2)-square image of the tightly packed 'edge'-square
// 'source' (texels of base format 'baseFormat', as TextureFormatInfo names
// them) to 'destination', which may be 'source'. False for an edge below 2
// or a format without a texel layout (the compressed ones).
bool halveTexels(const uint8_t* source, int32_t edge, int32_t baseFormat, uint8_t* destination);

} // namespace render
