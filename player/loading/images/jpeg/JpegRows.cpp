/*
 * Converts single rows of decoded samples into opaque 32-bit pixels, using integer arithmetic and
 * no shared state.
 */
#include "player/loading/images/jpeg/JpegRows.h"

namespace coreplayer {

namespace {

inline uint32_t clampByte(int32_t v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); }

inline uint32_t scaleByK(uint32_t c, uint32_t k)
{
    // Approximates c * k / 255 without dividing: c = 200, k = 128 gives 25600 + 100 + 1, shifted
    // to 100. A k of 255 leaves c unchanged.
    uint32_t x = k * c;
    return (x + (x >> 8) + 1) >> 8;
}

} // namespace

void greyRowToArgb(const uint8_t* grey, uint32_t* out, int32_t width)
{
    for (int32_t x = 0; x < width; ++x)
        out[x] = 0xFF000000u | uint32_t(grey[x]) * 0x010101u;
}

void bgrxRowToArgb(uint32_t* row, int32_t width)
{
    auto* bytes = reinterpret_cast<uint8_t*>(row);
    for (int32_t x = 0; x < width; ++x)
        bytes[4 * x + 3] = 0xFF;
}

void invertedCmykRowToArgb(const uint8_t* cmyk, uint32_t* out, int32_t width)
{
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = cmyk + 4 * x;
        uint32_t k = p[3];
        out[x] = 0xFF000000u | scaleByK(p[0], k) << 16 | scaleByK(p[1], k) << 8 | scaleByK(p[2], k);
    }
}

void yccRowToArgb(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint32_t* out, int32_t width)
{
    for (int32_t x = 0; x < width; ++x) {
        int32_t l = y[x];
        int32_t b = cb[x] - 128;
        int32_t r = cr[x] - 128;
        // Factors are scaled by 65536: a cr of 228 gives r = 100 and adds 140 to red. Sums can
        // leave the byte range, hence the clamp.
        uint32_t red = clampByte(l + ((91881 * r) >> 16));
        uint32_t green = clampByte(l - ((22554 * b + 46802 * r) >> 16));
        uint32_t blue = clampByte(l + ((116130 * b) >> 16));
        out[x] = 0xFF000000u | red << 16 | green << 8 | blue;
    }
}

} // namespace coreplayer
