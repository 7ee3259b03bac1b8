/*
 * Copies an image while reversing its row order and swapping bytes 0 and 2 of each pixel.
 */
#include "render/gpu/textures/GlPixelRows.h"

namespace render {

void flipRowsExchangingRedBlue(const uint8_t* in, ptrdiff_t inStride, uint8_t* out, ptrdiff_t outStride, int32_t width,
    int32_t height)
{
    for (int32_t y = 0; y < height; ++y) {
        // With height 3, output row 0 reads input row 2.
        const uint8_t* from = in + ptrdiff_t(height - 1 - y) * inStride;
        uint8_t* to = out + ptrdiff_t(y) * outStride;
        for (int32_t x = 0; x < width; ++x) {
            to[4 * x] = from[4 * x + 2];
            to[4 * x + 1] = from[4 * x + 1];
            to[4 * x + 2] = from[4 * x];
            to[4 * x + 3] = from[4 * x + 3];
        }
    }
}

} // namespace render
