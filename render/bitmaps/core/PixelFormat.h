#pragma once
// Pixel formats of a bitmap core and the one-pixel sample its readers write.
//
//   0..3  palette index of 1, 2, 4, 8 bits (most significant bits first)
//   4     RGB 5-5-5 in a 16-bit word (red 10-14, green 5-9, blue 0-4), opaque
//   5     32-bit premultiplied ARGB (bytes in memory: blue, green, red, alpha)
//   6     an external frame source; no own bits
//
// Rows are padded to a multiple of four bytes (formats 0-4).

#include <cstdint>

namespace render {

enum BitmapFormat : int32_t {
    kBitmap1 = 0,
    kBitmap2 = 1,
    kBitmap4 = 2,
    kBitmap8 = 3,
    kBitmap16 = 4,
    kBitmap32 = 5,
    kBitmapExternal = 6,
};

constexpr int kBitmapFormatCount = 7;

constexpr bool isPaletteFormat(int32_t format) { return format >= kBitmap1 && format <= kBitmap8; }

// 1, 2, 4, 8, 16, 32, 32 for codes 0-6; 0 for any other code.
constexpr int32_t bitsPerPixelOfFormat(int32_t format)
{
    constexpr int32_t kBits[kBitmapFormatCount] = { 1, 2, 4, 8, 16, 32, 32 };
    return format >= 0 && format < kBitmapFormatCount ? kBits[format] : 0;
}

// Row stride of a 'width'-pixel row in 'format'; 0 for codes outside 0-6.
constexpr int32_t rowBytesOfFormat(int32_t format, int32_t width)
{
    switch (format) {
    case kBitmap1: return ((width + 31) >> 3) & ~3;
    case kBitmap2: return ((width + 15) >> 2) & ~3;
    case kBitmap4: return ((width + 7) >> 1) & ~3;
    case kBitmap8: return (width + 3) & ~3;
    case kBitmap16: return (2 * width + 3) & ~3;
    case kBitmap32:
    case kBitmapExternal: return 4 * width;
    default: return 0;
    }
}

// A 5-bit channel widened to 8 bits: 0 stays 0, v becomes v * 8 + 7.
constexpr uint8_t expand5To8(uint32_t v) { return v ? uint8_t(v * 8 + 7) : 0; }

// One pixel as four 16-bit channels, each 0-255.
struct PixelSample {
    uint16_t blue;
    uint16_t green;
    uint16_t red;
    uint16_t alpha;

    bool operator==(const PixelSample&) const = default;
};

// The format-5 word of a sample.
constexpr uint32_t packedArgb(const PixelSample& s)
{
    return uint32_t(s.alpha) << 24 | uint32_t(s.red) << 16 | uint32_t(s.green) << 8 | s.blue;
}
constexpr PixelSample sampleOfArgb(uint32_t w)
{
    return { uint16_t(w & 0xff), uint16_t((w >> 8) & 0xff), uint16_t((w >> 16) & 0xff), uint16_t(w >> 24) };
}

} // namespace render
