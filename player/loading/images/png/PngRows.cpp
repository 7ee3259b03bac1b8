// The PNG reader's pass geometry, row filters and pixel output.

#include "player/loading/images/png/PngFormat.h"
#include "player/loading/images/png/PngReader.h"
#include "render/bitmaps/encoders/PngBasics.h"

#include <cstdlib>
#include <cstring>

namespace coreplayer {

namespace {

// Adam7, indexed by pass; index 0 is a non-interlaced image.
constexpr int32_t kXStep[8] = { 1, 8, 8, 4, 4, 2, 2, 1 };
constexpr int32_t kXStart[8] = { 0, 0, 4, 0, 2, 0, 1, 0 };
constexpr int32_t kYStep[8] = { 1, 8, 8, 8, 4, 4, 2, 2 };
constexpr int32_t kYStart[8] = { 0, 0, 0, 4, 0, 2, 0, 1 };

int32_t samplesOfType(uint8_t colourType)
{
    switch (colourType) {
    case 6: return 4;
    case 4: return 2;
    case 2: return 3;
    default: return 1;
    }
}

int32_t stepsFrom(int32_t size, int32_t start, int32_t step)
{
    // Rounds up, so a partial step still counts: size 5 from start 4 in steps of 8 gives 1, while
    // size 4 gives 0 and the pass is empty.
    return size > start ? (size - start + step - 1) / step : 0;
}

// Reconstructs one filtered row in place; 'previous' is the row above in
// the same pass (null on its first row).
void unfilterRow(uint8_t* row, const uint8_t* previous, int64_t rowBytes, int32_t bpp)
{
    // Skips the filter byte. The row above must already be reconstructed, which holds because rows
    // are handled in order and in place; sums wrap modulo 256, so 200 + 100 gives 44.
    uint8_t* cur = row + 1;
    const uint8_t* up = previous ? previous + 1 : nullptr;
    int64_t n = rowBytes - 1;
    switch (row[0]) {
    case 1:
        // The first pixel has no left neighbour, which counts as 0, so its bytes stay as they are.
        for (int64_t i = bpp; i < n; ++i)
            cur[i] = uint8_t(cur[i] + cur[i - bpp]);
        break;
    case 2:
        if (up)
            for (int64_t i = 0; i < n; ++i)
                cur[i] = uint8_t(cur[i] + up[i]);
        break;
    case 3:
        for (int64_t i = 0; i < n; ++i) {
            unsigned left = i >= bpp ? cur[i - bpp] : 0;
            unsigned above = up ? up[i] : 0;
            // The sum is formed in unsigned, as it may need nine bits: 255 and 255 must average to
            // 255.
            cur[i] = uint8_t(cur[i] + ((left + above) >> 1));
        }
        break;
    case 4:
        for (int64_t i = 0; i < n; ++i) {
            uint8_t left = i >= bpp ? cur[i - bpp] : 0;
            uint8_t above = up ? up[i] : 0;
            uint8_t upLeft = up && i >= bpp ? up[i - bpp] : 0;
            cur[i] = uint8_t(cur[i] + render::pngPaeth(left, above, upLeft));
        }
        break;
    default: break;   // 0, and values above 4, leave the bytes
    }
}

// The last step of every pixel: the colour key, the gamma table, then
// premultiplication as (a * c) >> 8.
struct PixelFinish {
    uint32_t colourKey;
    const uint8_t* gamma;   // null when the table is not in use

    uint32_t operator()(uint32_t argb) const
    {
        // Compared before the gamma table is applied, because the key holds colours as the file
        // stores them.
        if (colourKey && ((argb ^ colourKey) & 0x00FFFFFFu) == 0)
            return 0;
        uint32_t a = argb >> 24;
        if (a == 0)
            return 0;
        uint32_t r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
        if (gamma) {
            r = gamma[r];
            g = gamma[g];
            b = gamma[b];
        }
        // Opaque pixels are skipped because the shift would darken them: (255 * 255) >> 8 is 254.
        // With alpha 128, a component of 255 becomes 127.
        if (a != 255) {
            r = (a * r) >> 8;
            g = (a * g) >> 8;
            b = (a * b) >> 8;
        }
        return a << 24 | r << 16 | g << 8 | b;
    }
};

// A sample of 1, 2 or 4 bits, most significant bits first.
inline uint32_t packedSample(const uint8_t* row, int32_t x, uint8_t depth)
{
    // Depths 1, 2 and 4 divide 8, so a sample never crosses a byte. At depth 2, x = 5 starts at
    // bit 10: byte 1, shifted right by 4.
    uint32_t bit = uint32_t(x) * depth;
    return (row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1u << depth) - 1);
}

} // namespace

PngReader::Pass PngReader::passGeometry(int pass) const
{
    int32_t n = samplesOfType(m_colourType);
    Pass g;
    g.columns = stepsFrom(m_width, kXStart[pass], kXStep[pass]);
    g.rows = stepsFrom(m_height, kYStart[pass], kYStep[pass]);
    // Rounded up to a whole byte, so for packed depths the filters take the preceding byte as the
    // left neighbour.
    g.bytesPerPixel = ((m_bitDepth + 7) / 8) * n;
    // Rounding before multiplying by n is exact, since types with several samples have depths of 8
    // or 16 only. Ten 1-bit pixels take 2 bytes, 3 with the filter byte.
    g.rowBytes = ((int64_t(m_bitDepth) * g.columns + 7) / 8) * n + 1;
    return g;
}

void PngReader::emitPasses(uint8_t* filtered, uint8_t* pixels, int32_t stride)
{
    // The pointer runs on through all passes without gaps. It must skip the same empty passes as
    // the size sum in decode, or later rows would be read from the wrong place.
    uint8_t* row = filtered;
    for (int pass = m_interlaced ? 1 : 0, last = m_interlaced ? 7 : 0; pass <= last; ++pass) {
        Pass g = passGeometry(pass);
        if (g.columns <= 0 || g.rows <= 0)
            continue;
        // Filters do not reach across passes, so each pass starts without a row above.
        const uint8_t* previous = nullptr;
        for (int32_t r = 0; r < g.rows; ++r, row += g.rowBytes) {
            unfilterRow(row, previous, g.rowBytes, g.bytesPerPixel);
            emitRow(row + 1, pass, g.columns, r, pixels, stride);
            previous = row;
        }
    }
}

void PngReader::emitRow(const uint8_t* row, int pass, int32_t columns, int32_t passRow, uint8_t* pixels,
                        int32_t stride)
{
    // A table whose last entry is 0 counts as absent, which is also its state when no gAMA chunk
    // was read.
    PixelFinish finish { m_colourKey, m_gamma[255] ? m_gamma : nullptr };
    int32_t y = kYStart[pass] + passRow * kYStep[pass];
    uint8_t* out = pixels + int64_t(y) * stride;
    int32_t x0 = kXStart[pass], dx = kXStep[pass];
    auto put = [&](int32_t x, uint32_t argb) {
        uint32_t word = finish(argb);
        // Spreads the pass's pixels over the full image: in pass 4, column 2 of row 3 lands at x =
        // 2 + 2 * 4 = 10, y = 3 * 4 = 12.
        memcpy(out + 4 * (int64_t(x0) + int64_t(x) * dx), &word, 4);
    };
    bool wide = m_bitDepth == 16;
    switch (m_colourType) {
    case 0:
        for (int32_t x = 0; x < columns; ++x) {
            // Samples are big-endian, so the first byte of a 16-bit sample is its high byte; the
            // low byte is dropped.
            uint32_t g = wide ? row[2 * x] : m_bitDepth == 8 ? row[x] : greyOfSample(packedSample(row, x, m_bitDepth), m_bitDepth);
            put(x, 0xFF000000u | g * 0x010101u);
        }
        break;
    case 3:
        // Packed samples stay unwidened here, because they are indices. Even 255 is inside the
        // table.
        for (int32_t x = 0; x < columns; ++x)
            put(x, m_palette[m_bitDepth == 8 ? row[x] : packedSample(row, x, m_bitDepth)]);
        break;
    case 2:
        for (int32_t x = 0; x < columns; ++x) {
            const uint8_t* p = wide ? row + 6 * x : row + 3 * x;
            // 's' is the distance in bytes between the high bytes of neighbouring samples.
            int s = wide ? 2 : 1;
            put(x, 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[s]) << 8 | p[2 * s]);
        }
        break;
    case 4:
        for (int32_t x = 0; x < columns; ++x) {
            const uint8_t* p = wide ? row + 4 * x : row + 2 * x;
            uint32_t g = p[0];
            put(x, uint32_t(p[wide ? 2 : 1]) << 24 | g * 0x010101u);
        }
        break;
    case 6:
        for (int32_t x = 0; x < columns; ++x) {
            const uint8_t* p = wide ? row + 8 * x : row + 4 * x;
            int s = wide ? 2 : 1;
            // The file's order is R, G, B, A; alpha moves to the top byte, where the finishing
            // step expects it.
            put(x, uint32_t(p[3 * s]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[s]) << 8 | p[2 * s]);
        }
        break;
    default: break;
    }
}

} // namespace coreplayer
