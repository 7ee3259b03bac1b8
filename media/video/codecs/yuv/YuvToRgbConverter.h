#pragma once
// The colour conversion record of the software video decoders: packed
// lookup tables for one colour matrix and range, and the evaluation that
// turns a Y, U, V sample triple into a 32-bit pixel with one table load and
// a mask test.

#include <cstdint>

namespace media::video {

struct YuvToRgbConverter {
    // Three 10-bit lanes a word: R in bits 22-31, G in 12-21, B in 2-11;
    // each chroma entry carries a bias of 256 in every lane.
    uint32_t lumaTable[256];
    uint32_t vTable[256];
    uint32_t uTable[256];
    // The same conversion in fixed point, for converters that compute.
    int32_t lumaOffset;
    int32_t lumaScale128;
    int32_t rFromV64;
    int32_t bFromU64;
    int32_t gFromV64;
    int32_t gFromU64;
    int32_t chromaCentre;
    int32_t matrixCode;   // -1 until configured
    uint8_t rangeFlag;
};

// Matrix codes: 1 BT.709, 2 SMPTE 240M, 3 FCC, anything else BT.601.
// Range flag 1 is full range, anything else video range.
YuvToRgbConverter* yuvConverterCreate(int32_t matrixCode, int32_t rangeFlag);
void yuvConverterConfigure(YuvToRgbConverter* converter, int32_t matrixCode, int32_t rangeFlag);
void yuvConverterDestroy(YuvToRgbConverter* converter);

// The chroma term of one sample pair: shared by the pixels that use it.
inline uint32_t yuvChromaTerm(const YuvToRgbConverter& c, uint8_t u, uint8_t v) { return c.uTable[u] + c.vTable[v] + 0x7FDFF800u; }

// Lanes whose bit 8 is set lie outside 0..255: negative ones (bit 9 set too)
// become 0 and give back the borrow they took from the lane above; the
// others saturate to 255.
uint32_t yuvSaturateLanes(uint32_t sum);

// The opaque pixel 0xFFRRGGBB for luma 'y' under a chroma term.
inline uint32_t yuvPixel(const YuvToRgbConverter& c, uint32_t chromaTerm, uint8_t y)
{
    uint32_t s = chromaTerm + c.lumaTable[y];
    if (s & 0x40100400u)
        s = yuvSaturateLanes(s);
    return 0xFF000000u | ((s >> 6) & 0xFF0000u) | ((s >> 4) & 0xFF00u) | ((s >> 2) & 0xFFu);
}

}
