/*
 * Looks up the fixed properties of a texture format by its code in a constant table.
 */
#include "render/3d/core/TextureFormatInfo.h"

namespace render {

namespace {

// Rows are found by index, so each format's row must stand at the position of its code. For block
// size 4, bytes count per block: a 256 x 256 level of format 6 takes 64 * 64 * 8 = 32768 bytes.
constexpr TextureFormatInfo kFormats[17] = {
    { 0, 0, 0, false, 0, 0, 0 },
    { 1, 4, 0, true, 0, 1, 1 },      // bgra
    { 2, 8, 3, true, 0, 1, 2 },      // rgbaHalfFloat
    { 3, 8, 2, true, 5, 1, 3 },      // rgFloat
    { 4, 16, 2, true, 0, 1, 4 },     // rgbaFloat
    { 5, 4, 2, true, 4, 1, 5 },      // rFloat
    { 6, 8, 0, false, 1, 4, 6 },     // compressed
    { 7, 4, 2, true, 5, 1, 7 },      // rgHalfFloat
    { 8, 16, 0, false, 2, 4, 8 },    // compressedAlpha
    { 9, 2, 0, true, 0, 1, 9 },      // bgrPacked565
    { 10, 2, 0, true, 0, 1, 10 },    // bgraPacked4444
    { 11, 4, 2, false, 0, 1, 1 },    // bgraSRGB
    { 12, 8, 2, false, 1, 4, 6 },    // compressedSRGB
    { 13, 16, 2, false, 2, 4, 8 },   // compressedAlphaSRGB
    { 14, 16, 2, false, 6, 4, 14 },  // compressedYCoCgAlpha
    { 15, 16, 2, false, 6, 4, 14 },  // compressedYCoCgAlphaSRGB
    { 0, 0, 0, false, 0, 0, 0 },
};

} // namespace

const TextureFormatInfo& TextureFormatInfo::of(int32_t code)
{
    return code >= 0 && code <= 16 ? kFormats[code] : kFormats[0];
}

} // namespace render
