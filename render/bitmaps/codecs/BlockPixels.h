#pragma once
// The walk over one 4 x 4 block's pixels that lie inside the image, shared
// by the block decoders of 32-bit pixel images (rows packed).

#include <cstdint>

namespace render {

// Calls visit(pixel, x, y) for block (bx, by)'s pixels inside the image;
// 'pixel' points at the pixel's four bytes, (x, y) is its place in the block.
template <typename Visit>
void forEachBlockPixel(uint8_t* pixels, int32_t width, int32_t height, int32_t bx, int32_t by, Visit visit)
{
    for (int32_t y = 0; y < 4 && by * 4 + y < height; ++y) {
        uint8_t* row = pixels + (int64_t(by * 4 + y) * width + bx * 4) * 4;
        for (int32_t x = 0; x < 4 && bx * 4 + x < width; ++x)
            visit(row + x * 4, x, y);
    }
}

// Stores a decoded RGB block (pixel (x, y) at byte (x + 4y) * 3) as blue,
// green, red and alpha(x + 4y).
template <typename Alpha>
void storeRgbBlock(uint8_t* pixels, int32_t width, int32_t height, int32_t bx, int32_t by, const uint8_t rgb[48],
                   Alpha alpha)
{
    forEachBlockPixel(pixels, width, height, bx, by, [&](uint8_t* p, int32_t x, int32_t y) {
        const uint8_t* s = rgb + (x + 4 * y) * 3;
        p[0] = s[2];
        p[1] = s[1];
        p[2] = s[0];
        p[3] = alpha(x + 4 * y);
    });
}

} // namespace render
