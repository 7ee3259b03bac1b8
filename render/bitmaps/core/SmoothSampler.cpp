// The smoothed sampler of bitmap fills: bilinear while a destination step
// moves at most one bitmap pixel, else a weighted average of the pixels the
// step covers, with 8-bit edge weights.

#include "render/bitmaps/core/SBitmapCore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace render {

namespace {

// A pixel of formats 3, 4 and 5 from locked bits; zero channels otherwise.
PixelSample fetch(const uint8_t* bits, int32_t stride, int32_t format, const uint32_t* table, int32_t x, int32_t y)
{
    // The pointer comes from lockedBits, which is null while the bitmap is unlocked, even if its
    // bits exist.
    if (!bits)
        return { 0, 0, 0, 0 };
    const uint8_t* row = bits + int64_t(y) * stride;
    switch (format) {
    case kBitmap8: {
        uint32_t index = row[x];
        // Word 0 is the entry count, so entry i is word 1 + i; an index at or past the count reads
        // as 0.
        return sampleOfArgb(table && index < table[0] ? table[1 + index] : 0);
    }
    case kBitmap16: {
        uint16_t v;
        memcpy(&v, row + int64_t(x) * 2, 2);
        // Blue is the low five bits, then green, then red; bit 15 is ignored and alpha is 255.
        return { expand5To8(v & 31), expand5To8((v >> 5) & 31), expand5To8((v >> 10) & 31), 255 };
    }
    case kBitmap32: {
        uint32_t v;
        memcpy(&v, row + int64_t(x) * 4, 4);
        return sampleOfArgb(v);
    }
    default: return { 0, 0, 0, 0 };
    }
}

int32_t clampTo(int32_t v, int32_t size) { return std::clamp(v, 0, size - 1); }

} // namespace

void SBitmapCore::sampleSmooth(int32_t x, int32_t y, PixelSample& out, const SmoothFill& fill)
{
    if (!hasBits())
        requireBits();
    int32_t w = width();
    int32_t h = height();
    // Must precede clampTo, whose upper bound would be -1 for size 0, which std::clamp does not
    // allow.
    if (w <= 0 || h <= 0) {
        out = { 0, 0, 0, 255 };
        return;
    }
    const uint8_t* bits = m_lockedBits.get();
    int32_t stride = rowBytes();
    int32_t fmt = format();
    const uint32_t* table = m_colorTable;
    auto pixel = [&](int32_t px, int32_t py) { return fetch(bits, stride, fmt, table, px, py); };

    // The larger move along each bitmap axis for one destination step either way: a = 0x18000 and
    // c = 0x4000 give 1.5 pixels. Widened first because abs of the lowest int32_t overflows.
    int64_t stepX = std::max(std::abs(int64_t(fill.a)), std::abs(int64_t(fill.c)));
    int64_t stepY = std::max(std::abs(int64_t(fill.b)), std::abs(int64_t(fill.d)));

    // Bilinear.
    if ((stepX <= 0x10000 && stepY <= 0x10000) || (fill.transparent && m_transparentBorder)) {
        int32_t ix = x >> 16;
        int32_t iy = y >> 16;
        int32_t cx = clampTo(ix, w);
        int32_t cy = clampTo(iy, h);
        // Outside the bitmap or on its last column the neighbour is the clamped column itself,
        // which extends the edge: with w = 4, ix = -1 reads column 0 twice and ix = 3 reads column
        // 3 twice.
        int32_t rx = ix >= 0 && ix < w - 1 ? cx + 1 : cx;
        int32_t ly = iy >= 0 && iy < h - 1 ? cy + 1 : cy;
        uint32_t fx = (x >> 8) & 255;
        uint32_t fy = (y >> 8) & 255;
        uint32_t w00 = ((256 - fx) * (256 - fy)) >> 8;
        uint32_t w10 = (fx * (256 - fy)) >> 8;
        uint32_t w01 = ((256 - fx) * fy) >> 8;
        // Taken as the remainder so that the weights sum to 256. With fx = fy = 1 the others are
        // 254, 0 and 0, so this is 2; its own product would truncate to 0 and darken flat areas.
        uint32_t w11 = 256 - w00 - w10 - w01;
        PixelSample p00 = pixel(cx, cy), p10 = pixel(rx, cy), p01 = pixel(cx, ly), p11 = pixel(rx, ly);
        auto mix = [&](uint16_t PixelSample::*c) {
            return uint16_t((w00 * (p00.*c) + w10 * (p10.*c) + w01 * (p01.*c) + w11 * (p11.*c)) >> 8);
        };
        out = { mix(&PixelSample::blue), mix(&PixelSample::green), mix(&PixelSample::red), mix(&PixelSample::alpha) };
        return;
    }

    // Area average over the footprint.
    int64_t xEnd = int64_t(x) + stepX;
    int64_t yEnd = int64_t(y) + stepY;
    int32_t col0 = x >> 16, col1 = int32_t(xEnd >> 16);
    int32_t row0 = y >> 16, row1 = int32_t(yEnd >> 16);
    // Edge weights follow the covered fraction: x = 0x8000 with stepX = 0x20000 covers columns 0
    // to 2 with weights 127, 256 and 128.
    uint32_t firstColumn = 255 - ((x >> 8) & 255), lastColumn = uint32_t(xEnd >> 8) & 255;
    uint32_t firstRow = 255 - ((y >> 8) & 255), lastRow = uint32_t(yEnd >> 8) & 255;
    uint64_t sum[4] = {};
    uint64_t total = 0;
    for (int32_t py = std::max(row0, 0); py <= std::min(row1, h - 1); ++py) {
        for (int32_t px = std::max(col0, 0); px <= std::min(col1, w - 1); ++px) {
            // Compared with the unclipped ends, so a column at the bitmap's border gets full
            // weight when the footprint starts or ends beyond it.
            uint32_t weight = px == col0 ? firstColumn : px == col1 ? lastColumn : 256;
            if (py == row0)
                weight = (weight * firstRow) >> 8;
            else if (py == row1)
                weight = (weight * lastRow) >> 8;
            PixelSample p = pixel(px, py);
            // Skipped before total grows, so empty pixels of an opaque source do not darken the
            // average.
            if (p.alpha == 0 && !fill.transparent)
                continue;
            sum[0] += uint64_t(weight) * p.blue;
            sum[1] += uint64_t(weight) * p.green;
            sum[2] += uint64_t(weight) * p.red;
            sum[3] += uint64_t(weight) * p.alpha;
            total += weight;
        }
    }
    if (sum[3] != 0) {
        uint16_t c[4];
        for (int i = 0; i < 4; ++i) {
            // A nonzero alpha sum implies a nonzero total. Small totals use a truncated 24-bit
            // reciprocal, so nine full pixels of 255 (total 2304) yield 254.
            uint64_t v = total >= 0x10000 ? sum[i] / total : ((0x1000000 / total) * sum[i]) >> 24;
            c[i] = uint16_t(i == 3 ? v & 0xff : v);
        }
        out = { c[0], c[1], c[2], c[3] };
        return;
    }
    // With total 0, as when the footprint misses the bitmap, the clamped nearest pixel is used
    // instead.
    if (fill.transparent && total > 0) {
        out = { 0, 0, 0, 0 };
        return;
    }
    // Nearest pixel.
    out = pixel(clampTo(x >> 16, w), clampTo(y >> 16, h));
}

} // namespace render
