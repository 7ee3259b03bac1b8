// ETC2 colour blocks (the three modes beyond ETC1 that differential blocks
// reach through an overflowing base colour), EAC alpha blocks, and the
// luma-in-alpha colour conversion.
#include "render/bitmaps/codecs/TextureBlocks.h"

#include "render/bitmaps/codecs/BlockPixels.h"

#include <algorithm>
#include <cstring>

namespace render {

namespace {

// Indexed by the three-bit value that the T and H modes each put together in their own way.
constexpr int32_t kDistances[8] = { 3, 6, 11, 16, 23, 32, 41, 64 };

// The row is the low four bits of the block's second byte, the column a pixel's 3-bit index.
constexpr int8_t kEacModifiers[16][8] = {
    { -3, -6, -9, -15, 2, 5, 8, 14 }, { -3, -7, -10, -13, 2, 6, 9, 12 }, { -2, -5, -8, -13, 1, 4, 7, 12 },
    { -2, -4, -6, -13, 1, 3, 5, 12 }, { -3, -6, -8, -12, 2, 5, 7, 11 },  { -3, -7, -9, -11, 2, 6, 8, 10 },
    { -4, -7, -8, -11, 3, 6, 7, 10 }, { -3, -5, -8, -11, 2, 4, 7, 10 },  { -2, -6, -8, -10, 1, 5, 7, 9 },
    { -2, -5, -8, -10, 1, 4, 7, 9 },  { -2, -4, -8, -10, 1, 3, 7, 9 },   { -2, -5, -7, -10, 1, 4, 6, 9 },
    { -3, -4, -7, -10, 2, 3, 6, 9 },  { -1, -2, -3, -10, 0, 1, 2, 9 },   { -4, -6, -8, -9, 3, 5, 7, 8 },
    { -3, -5, -7, -9, 2, 4, 6, 8 },
};

uint8_t clampByte(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }
// These widen a channel to eight bits by repeating its top bits below, so zero stays 0 and the
// largest value becomes 255. For example, expand4(9) is 153, expand6(33) is 134 and expand7(64) is
// 129.
int32_t expand4(uint32_t v) { return int32_t(v << 4 | v); }
int32_t expand6(uint32_t v) { return int32_t(v << 2 | v >> 4); }
int32_t expand7(uint32_t v) { return int32_t(v << 1 | v >> 6); }

// The multiplier x modifier products of every (multiplier << 4 | table)
// byte, built once.
const int16_t* eacProducts()
{
    // A function-local static is initialised once even when several threads make the first call.
    // Products reach 15 * -15 = -225, which needs 16 bits.
    static const auto table = [] {
        struct Table {
            int16_t v[256][8];
        } t {};
        for (int m = 0; m < 256; ++m)
            for (int i = 0; i < 8; ++i)
                t.v[m][i] = int16_t((m >> 4) * kEacModifiers[m & 15][i]);
        return t;
    }();
    return &table.v[0][0];
}

// The four paint colours of a T or H block, indexed by the pixel's 2-bit index.
void etc2PaintBlock(uint8_t rgb[48], const int32_t paint[4][3], uint32_t low)
{
    for (int32_t x = 0; x < 4; ++x)
        for (int32_t y = 0; y < 4; ++y) {
            // Indices run down the columns while rgb runs along the rows. Pixel (1, 2) has
            // position 6, takes its index from bits 22 and 6, and is stored at byte 27.
            int32_t position = 4 * x + y;
            int32_t index = int32_t((low >> (16 + position)) & 1) << 1 | int32_t((low >> position) & 1);
            uint8_t* p = rgb + (x + 4 * y) * 3;
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(paint[index][c]);
        }
}

void etc2TMode(uint32_t high, uint32_t low, uint8_t rgb[48])
{
    // Red is split around bit 26, which belongs to the difference field whose overflow selected
    // this mode.
    int32_t c1[3] = { expand4((high >> 27 & 3) << 2 | (high >> 24 & 3)), expand4(high >> 20 & 15), expand4(high >> 16 & 15) };
    int32_t c2[3] = { expand4(high >> 12 & 15), expand4(high >> 8 & 15), expand4(high >> 4 & 15) };
    // Bit 1 is skipped because it is the flag that led here. Bits 3 and 2 holding 2 with bit 0 set
    // give index 5, a distance of 32.
    int32_t d = kDistances[(high >> 2 & 3) << 1 | (high & 1)];
    int32_t paint[4][3];
    for (int c = 0; c < 3; ++c) {
        paint[0][c] = c1[c];
        paint[1][c] = clampByte(c2[c] + d);
        paint[2][c] = c2[c];
        paint[3][c] = clampByte(c2[c] - d);
    }
    etc2PaintBlock(rgb, paint, low);
}

void etc2HMode(uint32_t high, uint32_t low, uint8_t rgb[48])
{
    uint32_t r1 = high >> 27 & 15, g1 = (high >> 24 & 7) << 1 | (high >> 20 & 1),
             b1 = (high >> 19 & 1) << 3 | (high >> 15 & 7);
    uint32_t r2 = high >> 11 & 15, g2 = high >> 7 & 15, b2 = high >> 3 & 15;
    // The lowest distance bit is not stored but follows from the order of the two colours. With
    // both stored bits zero, a first colour that is greater or equal gives distance 6, a smaller
    // one 3. The comparison must use the 4-bit values as stored.
    uint32_t order = (r1 << 8 | g1 << 4 | b1) >= (r2 << 8 | g2 << 4 | b2) ? 1 : 0;
    int32_t d = kDistances[(high >> 2 & 1) << 2 | (high & 1) << 1 | order];
    int32_t c1[3] = { expand4(r1), expand4(g1), expand4(b1) };
    int32_t c2[3] = { expand4(r2), expand4(g2), expand4(b2) };
    int32_t paint[4][3];
    for (int c = 0; c < 3; ++c) {
        paint[0][c] = clampByte(c1[c] + d);
        paint[1][c] = clampByte(c1[c] - d);
        paint[2][c] = clampByte(c2[c] + d);
        paint[3][c] = clampByte(c2[c] - d);
    }
    etc2PaintBlock(rgb, paint, low);
}

// Fits a plane through three colours: the origin at pixel (0, 0) and the ones that would lie four
// pixels to the right and four down. No pixel indices are involved.
void etc2Planar(uint64_t v, uint8_t rgb[48])
{
    int32_t origin[3] = { expand6(v >> 57 & 63), expand7((v >> 56 & 1) << 6 | (v >> 49 & 63)),
                          expand6((v >> 48 & 1) << 5 | (v >> 43 & 3) << 3 | (v >> 39 & 7)) };
    int32_t horizontal[3] = { expand6((v >> 34 & 31) << 1 | (v >> 32 & 1)), expand7(v >> 25 & 127), expand6(v >> 19 & 63) };
    int32_t vertical[3] = { expand6(v >> 13 & 63), expand7(v >> 6 & 127), expand6(v & 63) };
    // The sum is in quarters, and the 2 rounds it. With origin 100, horizontal 120 and vertical
    // 100, pixel (3, 0) gives (60 + 400 + 2) >> 2 = 115. Steep slopes can leave the byte range,
    // hence the clamp.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(x + 4 * y) * 3 + c] = clampByte(
                    (x * (horizontal[c] - origin[c]) + y * (vertical[c] - origin[c]) + 4 * origin[c] + 2) >> 2);
}

} // namespace

void etc2DecodeColourBlock(const uint8_t* b, uint8_t rgb[48])
{
    uint32_t high = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    uint32_t low = uint32_t(b[4]) << 24 | uint32_t(b[5]) << 16 | uint32_t(b[6]) << 8 | b[7];
    // With this bit clear the block holds two separate base colours and no differences, so nothing
    // can overflow.
    if (!(high & 2))
        return etc1DecodeBlock(b, rgb);
    // A base colour plus its signed 3-bit difference outside 0..31 picks the mode.
    auto overflows = [&](int shift) {
        // The difference is two's complement: base 30 with bits 3 gives 33, and base 2 with bits
        // 5, meaning -3, gives -1. Both are outside.
        int32_t base = int32_t(high >> (shift + 3) & 31);
        int32_t difference = int32_t(high >> shift & 7);
        return base + (difference >= 4 ? difference - 8 : difference);
    };
    auto outside = [](int32_t v) { return v < 0 || v > 31; };
    // Red, green and blue must be tested in this order, as the first overflow decides the mode and
    // the later fields then hold other data.
    if (outside(overflows(24)))
        return etc2TMode(high, low, rgb);
    if (outside(overflows(16)))
        return etc2HMode(high, low, rgb);
    if (outside(overflows(8)))
        return etc2Planar(uint64_t(high) << 32 | low, rgb);
    etc1DecodeBlock(b, rgb);
}

void eacDecodeAlphaBlock(const uint8_t* b, uint8_t alpha[16])
{
    // Eight products per value of the second byte, so the byte picks its row directly.
    const int16_t* products = eacProducts() + b[1] * 8;
    uint64_t bits = 0;
    for (int i = 2; i < 8; ++i)
        bits = bits << 8 | b[i];
    // 3-bit indices from the top, down each column in turn.
    for (int32_t x = 0; x < 4; ++x)
        for (int32_t y = 0; y < 4; ++y) {
            int32_t n = 4 * x + y;
            // The first index lies in bits 47 to 45 and the last in bits 2 to 0. Base 128 with
            // multiplier 2, table 0 and index 3 gives 128 - 30 = 98.
            alpha[x + 4 * y] = clampByte(b[0] + products[bits >> (45 - 3 * n) & 7]);
        }
}

void decodeEtc2Image(const uint8_t* blocks, uint8_t* pixels, int32_t width, int32_t height, bool withAlpha)
{
    int32_t across = blockCount(width), down = blockCount(height);
    int32_t blockBytes = withAlpha ? 16 : 8;
    for (int32_t by = 0; by < down; ++by)
        for (int32_t bx = 0; bx < across; ++bx) {
            const uint8_t* block = blocks + int64_t(by * across + bx) * blockBytes;
            uint8_t rgb[48];
            uint8_t alpha[16];
            if (withAlpha)
                eacDecodeAlphaBlock(block, alpha);
            else
                memset(alpha, 255, sizeof alpha);
            // The colour half is the last eight bytes: offset 8 behind an alpha block, offset 0
            // without one.
            etc2DecodeColourBlock(block + blockBytes - 8, rgb);
            storeRgbBlock(pixels, width, height, bx, by, rgb, [&](int32_t i) { return alpha[i]; });
        }
}

void convertLumaInAlpha(const uint8_t* source, uint8_t* target, int32_t width, int32_t height, int32_t sourceStride,
                        int32_t targetStride)
{
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = source + int64_t(y) * sourceStride;
        uint8_t* t = target + int64_t(y) * targetStride;
        for (int32_t x = 0; x < width; ++x, s += 4, t += 4) {
            // All four bytes are read before any is written, so source and target may be the same
            // rows. The fourth byte acts as luma and the first becomes alpha: g = r = 128 with a =
            // 100 gives a grey of 100 in all three colours.
            int32_t b = s[0], g = s[1], r = s[2], a = s[3];
            t[0] = clampByte(a + 256 - g - r);
            t[1] = clampByte(g + a - 128);
            t[2] = clampByte(r + a - g);
            t[3] = uint8_t(b);
        }
    }
}

} // namespace render
