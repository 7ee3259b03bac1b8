#pragma once
// The platform player's pictures against ffmpeg's: 32-bit pixels
// (0xAARRGGBB words) against a reference picture converted with the
// published BT.601 video-range equations, nearest chroma.

#include "tests/platform/mediaplayer/MediaFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace media::video::platform::test {

inline uint8_t clampChannel(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 255.0))); }

// The largest channel difference (an alpha short of 255 counts too).
inline int32_t largestBt601Difference(const uint8_t* bits, int32_t rowBytes, int32_t width, int32_t height,
    const ::platform::test::ReferencePicture& reference)
{
    const uint8_t* y = reference.yuv.data();
    const uint8_t* u = y + size_t(width) * size_t(height);
    const uint8_t* v = u + size_t(width / 2) * size_t(height / 2);
    int32_t worst = 0;
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t x = 0; x < width; ++x) {
            const double l = 1.164 * (y[row * width + x] - 16);
            const double cb = u[(row / 2) * (width / 2) + x / 2] - 128.0, cr = v[(row / 2) * (width / 2) + x / 2] - 128.0;
            const uint8_t expected[3] = { clampChannel(l + 2.018 * cb), clampChannel(l - 0.391 * cb - 0.813 * cr), clampChannel(l + 1.596 * cr) };
            uint32_t word;
            std::memcpy(&word, bits + size_t(row) * size_t(rowBytes) + size_t(x) * 4, 4);
            const uint8_t got[3] = { uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16) };
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int32_t(got[c]) - int32_t(expected[c])));
            worst = std::max(worst, 255 - int32_t(word >> 24));
        }
    }
    return worst;
}

}
