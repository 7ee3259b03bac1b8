#pragma once
// The row procedures of pixel copies, one per pair of destination and
// source format (0 RGB 555, 1 opaque 32-bit, 2 premultiplied 32-bit), and
// the per-pixel helpers they share. Channels are handled two at a time in
// 32-bit words: red with blue (mask 0x00ff00ff) and alpha with green; the
// vector paths (taken when simdAvailable()) give the same words.
// Every procedure does nothing for a count below 1.

#include <cstdint>

namespace render {

struct RowProcArgs {
    uint8_t* dst;
    const uint8_t* src;
    int32_t count;   // pixels
    int32_t y;       // destination row, for the 16-bit targets' dither
    int32_t x;       // destination column of the first pixel
};

using PixelRowProc = void (*)(const RowProcArgs& args);

// 2 * count bytes; the ranges may overlap.
void copyRow16(const RowProcArgs& args);
// 4 * count bytes; the ranges may overlap.
void copyRow32(const RowProcArgs& args);
// dst = src | 0xff000000.
void copyRowOpaque(const RowProcArgs& args);
// 555 to opaque 32-bit through kExpand555.
void expandRow555(const RowProcArgs& args);
// Premultiplied source over the destination: a source pixel of alpha 0
// leaves the destination, one of alpha 255 is copied, and any other starts
// a step of eight pixels (while eight remain; else of one) in which every
// byte becomes (s + ((d * (256 - alpha(s))) >> 8)) mod 256. The walk, not
// only the formula, decides the words of pixels that are not premultiplied.
void blendRowOver(const RowProcArgs& args);
// Dithered 32-bit to 555.
void convertRowTo555(const RowProcArgs& args);
// Premultiplied source over a 555 destination, dithered back to 555.
void blendRowOnto555(const RowProcArgs& args);

// The procedure of (destination format, source format), both 0..2; null
// for any other pair.
PixelRowProc pixelRowProc(int32_t destinationFormat, int32_t sourceFormat);

// Each channel of a pixel with mask alpha Am becomes (c * Am) >> 8; Am 255
// keeps the pixel, Am 0 clears it.
void multiplyRowByMaskAlpha(uint32_t* dst, const uint32_t* mask, int32_t count);

// 8-bit values of the 5-bit channel values (8i + 7 for i >= 1, but 95 at
// 12 and 223 at 28).
extern const uint8_t kExpand555[32];

// The dither added to each colour byte of destination pixel (x, y) on
// 16-bit targets.
uint32_t ditherValue(int32_t x, int32_t y);

// s + d * (256 - alpha(s)) >> 8 per channel, two channels per word.
inline uint32_t blendPixelOver(uint32_t s, uint32_t d)
{
    uint32_t k = 256 - (s >> 24);
    uint32_t rb = ((((d & 0x00ff00ffu) * k) >> 8) & 0x00ff00ffu) + (s & 0x00ff00ffu);
    uint32_t ag = ((((d >> 8) & 0x00ff00ffu) * k) & 0xff00ff00u) + (s & 0xff00ff00u);
    return rb + ag;
}

// Each of the four channels times m (0..256), shifted right by 8.
inline uint32_t scaleChannels(uint32_t p, uint32_t m)
{
    return ((((p & 0x00ff00ffu) * m) >> 8) & 0x00ff00ffu) | ((((p >> 8) & 0x00ff00ffu) * m) & 0xff00ff00u);
}

} // namespace render
