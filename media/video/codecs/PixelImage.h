#pragma once

#include <cstdint>

namespace media::video {

// A caller's pixel buffer: the target of the YUV conversion and the
// encoder's input. Format 3 holds 32-bit words 0xAARRGGBB (bytes B, G, R, A
// in memory); format 2 holds the bytes B, G, R.
struct PixelImage {
    int32_t format = 3;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bottomUp = 0;   // non-zero: picture row 0 is the buffer's last row
    int32_t stride = 0;     // bytes from one buffer row to the next
    uint8_t* pixels = nullptr;
};

constexpr int32_t kPixelFormat24 = 2;
constexpr int32_t kPixelFormat32 = 3;
constexpr int32_t kPixelFormat16x555 = 4;
constexpr int32_t kPixelFormat16x565 = 5;

}
