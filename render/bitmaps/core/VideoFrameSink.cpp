/*
 * Copies a picture row by row into 32-bit pixels, so source and destination may have different
 * strides and bytes past the row's width stay untouched.
 */
#include "render/bitmaps/core/VideoFrameSink.h"

#include <cstring>

namespace render {

void copyRgbRows(uint8_t* destination, int32_t destinationStride, const uint8_t* source, int32_t sourceStride, int32_t width,
    int32_t height, bool source24)
{
    for (int32_t y = 0; y < height; ++y) {
        // Widened before multiplying, since row times stride can exceed 32 bits.
        const uint8_t* in = source + int64_t(y) * sourceStride;
        uint8_t* out = destination + int64_t(y) * destinationStride;
        if (!source24) {
            memcpy(out, in, size_t(width) * 4);
            continue;
        }
        for (int32_t x = 0; x < width; ++x) {
            out[4 * x] = in[3 * x];
            out[4 * x + 1] = in[3 * x + 1];
            out[4 * x + 2] = in[3 * x + 2];
            out[4 * x + 3] = 0xFF;
        }
    }
}

} // namespace render
