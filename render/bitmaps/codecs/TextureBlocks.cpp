/*
 * Turns DXT, ETC1 and PVRTC block data into 32-bit pixels. DXT and ETC1 blocks stand alone, so
 * their image loops walk the blocks in rows, expand one and store the part that lies inside the
 * image. PVRTC has no such independence: a pixel blends the colours of four neighbouring blocks
 * and takes its modulation from the block that contains it, so that loop runs over pixels and
 * looks blocks up by twiddled index. Where colour and alpha come as two images, the alpha pass has
 * to run after the colour pass, which overwrites byte 3.
 */
#include "render/bitmaps/codecs/TextureBlocks.h"

#include "render/bitmaps/codecs/BlockPixels.h"

#include <algorithm>
#include <cstring>

namespace render {

namespace {

constexpr int32_t kEtc1Modifiers[8][2] = { { 2, 8 },   { 5, 17 },  { 9, 29 },   { 13, 42 },
                                           { 18, 60 }, { 24, 80 }, { 33, 106 }, { 47, 183 } };
// The 3-bit field read as two's complement: 5 stands for -3.
constexpr int32_t kEtc1Differences[8] = { 0, 1, 2, 3, -4, -3, -2, -1 };

uint8_t clampByte(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The top bits are repeated in the freed low bits so that the full range is reached: red 31 gives
// 248 | 7 = 255, where a plain shift would stop at 248.
void rgb565(uint16_t v, int32_t out[3])
{
    int32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    out[0] = r << 3 | r >> 2;
    out[1] = g << 2 | g >> 4;
    out[2] = b << 3 | b >> 2;
}

// The four colours of a DXT colour block, as 0x00RRGGBB.
void dxtPalette(const uint8_t* block, uint32_t palette[4])
{
    uint16_t c0 = le16(block), c1 = le16(block + 2);
    int32_t a[3], b[3], m[2][3];
    rgb565(c0, a);
    rgb565(c1, b);
    for (int i = 0; i < 3; ++i) {
        // The order of the two stored colours selects the mode: first above second gives two
        // blends at thirds, otherwise one midpoint and black. The comparison uses the packed
        // 16-bit values, so expanding them first must not replace it.
        if (c0 > c1) {
            m[0][i] = (2 * a[i] + b[i] + 1) / 3;
            m[1][i] = (a[i] + 2 * b[i] + 1) / 3;
        } else {
            m[0][i] = (a[i] + b[i]) / 2;
            m[1][i] = 0;
        }
    }
    auto pack = [](const int32_t c[3]) { return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[2]); };
    palette[0] = pack(a);
    palette[1] = pack(b);
    palette[2] = pack(m[0]);
    palette[3] = pack(m[1]);
}

// 'alpha' gets the start of the block and the pixel number 0..15 (row by row) and returns 0..255;
// a larger value would lose its upper bits in the shift by 24.
template <typename Alpha>
void decodeDxt(const uint8_t* blocks, uint8_t* pixels, int32_t width, int32_t height, int32_t blockBytes, Alpha alpha)
{
    int32_t across = blockCount(width), down = blockCount(height);
    for (int32_t by = 0; by < down; ++by)
        for (int32_t bx = 0; bx < across; ++bx) {
            const uint8_t* block = blocks + int64_t(by * across + bx) * blockBytes;
            // The colour part is the last 8 bytes: offset 0 in an 8-byte block, offset 8 in a
            // 16-byte one, after the alpha part.
            const uint8_t* colour = block + blockBytes - 8;
            uint32_t palette[4];
            dxtPalette(colour, palette);
            uint32_t indices = le32(colour + 4);
            forEachBlockPixel(pixels, width, height, bx, by, [&](uint8_t* p, int32_t x, int32_t y) {
                int32_t i = y * 4 + x;
                uint32_t word = palette[(indices >> (2 * i)) & 3] | alpha(block, i) << 24;
                // The word 0xAARRGGBB gives the bytes blue, green, red, alpha on a little-endian
                // machine.
                memcpy(p, &word, 4);
            });
        }
}

} // namespace

void decodeDxt1Image(const uint8_t* blocks, uint8_t* pixels, int32_t width, int32_t height)
{
    decodeDxt(blocks, pixels, width, height, 8, [](const uint8_t*, int32_t) { return 255u; });
}

void decodeDxt5Image(const uint8_t* blocks, uint8_t* pixels, int32_t width, int32_t height)
{
    decodeDxt(blocks, pixels, width, height, 16, [](const uint8_t* block, int32_t i) {
        uint32_t a0 = block[0], a1 = block[1];
        uint32_t values[8] = { a0, a1 };
        // As with the colours, the order of the end points picks the mode: six blends in between,
        // or four blends plus exact 0 and 255. With 255 and 0, entry 2 is (6 * 255 + 0 + 3) / 7 =
        // 219; the added 3 or 2 rounds to nearest.
        if (a0 > a1) {
            for (uint32_t k = 1; k <= 6; ++k)
                values[1 + k] = ((7 - k) * a0 + k * a1 + 3) / 7;
        } else {
            for (uint32_t k = 1; k <= 4; ++k)
                values[1 + k] = ((5 - k) * a0 + k * a1 + 2) / 5;
            values[6] = 0;
            values[7] = 255;
        }
        // Sixteen 3-bit indices fill 48 bits, lowest byte first. Some straddle a byte boundary,
        // hence the single 64-bit word.
        uint64_t bits = 0;
        for (int b = 0; b < 6; ++b)
            bits |= uint64_t(block[2 + b]) << (8 * b);
        return values[(bits >> (3 * i)) & 7];
    });
}

void etc1DecodeSubBlock(uint8_t* block, int32_t red, int32_t green, int32_t blue, const int32_t modifiers[4],
                        uint32_t indexBits, bool secondHalf, bool flip)
{
    int32_t x0 = 0, y0 = 0, w = 2, h = 4;
    if (flip) {
        w = 4;
        h = 2;
        y0 = secondHalf ? 2 : 0;
    } else {
        x0 = secondHalf ? 2 : 0;
    }
    for (int32_t y = y0; y < y0 + h; ++y)
        for (int32_t x = x0; x < x0 + w; ++x) {
            // Index bits run down the columns while the buffer runs along the rows: pixel (3, 1)
            // reads bits 29 and 13 and is stored at byte (3 + 4) * 3 = 21.
            int32_t position = 4 * x + y;
            int32_t index = int32_t((indexBits >> (16 + position)) & 1) << 1 | int32_t((indexBits >> position) & 1);
            uint8_t* p = block + (x + 4 * y) * 3;
            p[0] = clampByte(red + modifiers[index]);
            p[1] = clampByte(green + modifiers[index]);
            p[2] = clampByte(blue + modifiers[index]);
        }
}

void etc1DecodeBlock(const uint8_t* b, uint8_t rgb[48])
{
    uint32_t high = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    uint32_t low = uint32_t(b[4]) << 24 | uint32_t(b[5]) << 16 | uint32_t(b[6]) << 8 | b[7];
    bool flip = high & 1;
    bool differential = high & 2;
    int32_t base[2][3];
    for (int c = 0; c < 3; ++c) {
        int shift = 24 - 8 * c;
        if (differential) {
            int32_t v = int32_t(high >> (shift + 3)) & 31;
            // The sum can leave 0..31, and the mask below wraps it: 1 with difference -3 gives -2,
            // then 30, which expands to 247.
            int32_t v2 = v + kEtc1Differences[(high >> shift) & 7];
            base[0][c] = v << 3 | v >> 2;
            base[1][c] = (v2 & 31) << 3 | (v2 & 31) >> 2;
        } else {
            int32_t v = int32_t(high >> (shift + 4)) & 15;
            int32_t v2 = int32_t(high >> shift) & 15;
            base[0][c] = v << 4 | v;
            base[1][c] = v2 << 4 | v2;
        }
    }
    for (int half = 0; half < 2; ++half) {
        const int32_t* t = kEtc1Modifiers[(high >> (half ? 2 : 5)) & 7];
        // The order follows the index bits: the high bit selects the negative sign, the low bit
        // the larger modifier.
        int32_t modifiers[4] = { t[0], t[1], -t[0], -t[1] };
        etc1DecodeSubBlock(rgb, base[half][0], base[half][1], base[half][2], modifiers, low, half == 1, flip);
    }
}

void decodeEtc1Image(const uint8_t* blocks, uint8_t* pixels, int32_t width, int32_t height, bool alphaPass)
{
    int32_t across = blockCount(width), down = blockCount(height);
    for (int32_t by = 0; by < down; ++by)
        for (int32_t bx = 0; bx < across; ++bx) {
            uint8_t rgb[48];
            etc1DecodeBlock(blocks + int64_t(by * across + bx) * 8, rgb);
            if (alphaPass)
                forEachBlockPixel(pixels, width, height, bx, by, [&](uint8_t* p, int32_t x, int32_t y) {
                    p[3] = rgb[(x + 4 * y) * 3 + 1];
                });
            else
                storeRgbBlock(pixels, width, height, bx, by, rgb, [](int32_t) { return uint8_t(255); });
        }
}

uint32_t pvrtcTwiddleIndex(uint32_t width, uint32_t height, uint32_t x, uint32_t y)
{
    uint32_t smaller = std::min(width, height);
    uint32_t index = 0;
    int bit = 0;
    int shared = 0;
    // Bits of y and x alternate while both sides have bits left; the longer side's remaining bits
    // go on top. In 4 x 2 blocks, block (3, 1) gets bits 1 and 1 from the loop, then rest 1 at bit
    // 2: index 7. The sides must be powers of two for the indices to stay unique and without gaps.
    for (uint32_t m = 1; m < smaller; m <<= 1, ++shared) {
        // The row's bit below the column's.
        index |= ((y >> shared) & 1) << bit++;
        index |= ((x >> shared) & 1) << bit++;
    }
    uint32_t rest = width < height ? y >> shared : x >> shared;
    return index | rest << bit;
}

void pvrtcInterpolateColours(const int32_t topLeft[4], const int32_t topRight[4], const int32_t bottomLeft[4],
                             const int32_t bottomRight[4], int32_t x, int32_t y, int32_t out[4])
{
    // Block centres lie at offset 2, so x = 2 has weight 0 and takes the left colour alone, while
    // x = 5 has weight 3 toward the right one.
    int32_t wx = (x + 2) & 3;
    int32_t wy = (y + 2) & 3;
    for (int c = 0; c < 4; ++c) {
        int32_t top = 4 * topLeft[c] + wx * (topRight[c] - topLeft[c]);
        int32_t bottom = 4 * bottomLeft[c] + wx * (bottomRight[c] - bottomLeft[c]);
        int32_t v = 4 * top + wy * (bottom - top);
        // The two weightings scale by 16. A 5-bit 31 becomes 496, halved 248, plus 7 is 255; a
        // 4-bit alpha 15 becomes 240, plus 15 is 255. Both depths thus reach the full byte.
        if (c < 3) {
            v >>= 1;
            v += v >> 5;
        } else {
            v += v >> 4;
        }
        out[c] = v;
    }
}

namespace {

struct PvrtcBlock {
    uint32_t modulation;
    int32_t a[4];   // red, green, blue at 5 bits, alpha at 4 bits
    int32_t b[4];
    bool punchThrough;
};

// The second word holds colour B in its upper half and colour A in its lower half, whose bit 0 is
// the punch-through flag; A's blue therefore has one bit less than B's. Bit 15 of each half
// selects opaque or translucent layout separately, and both are widened to the same depths so that
// they can be blended.
PvrtcBlock readPvrtcBlock(const uint8_t* p)
{
    PvrtcBlock block;
    block.modulation = le32(p);
    uint32_t colours = le32(p + 4);
    block.punchThrough = colours & 1;
    uint32_t cb = colours >> 16;
    if (cb & 0x8000) {
        block.b[0] = (cb >> 10) & 31;
        block.b[1] = (cb >> 5) & 31;
        block.b[2] = cb & 31;
        block.b[3] = 15;
    } else {
        int32_t r = (cb >> 8) & 15, g = (cb >> 4) & 15, b = cb & 15;
        block.b[0] = r << 1 | r >> 3;
        block.b[1] = g << 1 | g >> 3;
        block.b[2] = b << 1 | b >> 3;
        // Three alpha bits doubled end at 14, which interpolates to 238; only the opaque layout
        // yields 15 and so 255.
        block.b[3] = int32_t((cb >> 12) & 7) << 1;
    }
    uint32_t ca = colours & 0xfffe;
    if (ca & 0x8000) {
        int32_t b = (ca >> 1) & 15;
        block.a[0] = (ca >> 10) & 31;
        block.a[1] = (ca >> 5) & 31;
        block.a[2] = b << 1 | b >> 3;
        block.a[3] = 15;
    } else {
        int32_t r = (ca >> 8) & 15, g = (ca >> 4) & 15, b = (ca >> 1) & 7;
        block.a[0] = r << 1 | r >> 3;
        block.a[1] = g << 1 | g >> 3;
        block.a[2] = b << 2 | b >> 1;
        block.a[3] = int32_t((ca >> 12) & 7) << 1;
    }
    return block;
}

} // namespace

// 'blocks' must hold at least 2 x 2 blocks (32 bytes) even for a 1 x 1 level, because the block
// counts never go below 2.
void decodePvrtcImage(const uint8_t* blocks, uint8_t* pixels, int32_t width, int32_t height, bool alphaPass)
{
    int32_t across = pvrtcBlockCount(width), down = pvrtcBlockCount(height);
    auto blockAt = [&](int32_t bx, int32_t by) {
        bx = std::clamp(bx, 0, across - 1);
        by = std::clamp(by, 0, down - 1);
        return readPvrtcBlock(blocks + int64_t(pvrtcTwiddleIndex(uint32_t(across), uint32_t(down), uint32_t(bx), uint32_t(by))) * 8);
    };
    static constexpr int32_t kWeights[4] = { 0, 3, 5, 8 };
    static constexpr int32_t kPunchWeights[4] = { 0, 4, 4, 8 };
    for (int32_t py = 0; py < height; ++py)
        for (int32_t px = 0; px < width; ++px) {
            // The four blocks whose centres surround the pixel.
            int32_t left = (px - 2) >> 2, up = (py - 2) >> 2;
            PvrtcBlock tl = blockAt(left, up), tr = blockAt(left + 1, up);
            PvrtcBlock bl = blockAt(left, up + 1), br = blockAt(left + 1, up + 1);
            int32_t ca[4], cb[4];
            pvrtcInterpolateColours(tl.a, tr.a, bl.a, br.a, px, py, ca);
            pvrtcInterpolateColours(tl.b, tr.b, bl.b, br.b, px, py, cb);
            PvrtcBlock own = blockAt(px >> 2, py >> 2);
            int32_t index = int32_t((own.modulation >> (2 * ((py & 3) * 4 + (px & 3)))) & 3);
            int32_t weight = own.punchThrough ? kPunchWeights[index] : kWeights[index];
            int32_t c[4];
            // The weight is B's share in eighths: index 1 without punch-through gives (5 * A + 3 *
            // B) / 8.
            for (int i = 0; i < 4; ++i)
                c[i] = (ca[i] * (8 - weight) + cb[i] * weight) / 8;
            // Index 2 keeps the half-way colour and only loses its alpha; index 1 has the same
            // weight but stays visible.
            if (own.punchThrough && index == 2)
                c[3] = 0;
            uint8_t* p = pixels + (int64_t(py) * width + px) * 4;
            if (alphaPass) {
                p[3] = clampByte(c[1]);
            } else {
                p[0] = clampByte(c[2]);
                p[1] = clampByte(c[1]);
                p[2] = clampByte(c[0]);
                p[3] = clampByte(c[3]);
            }
        }
}

} // namespace render
