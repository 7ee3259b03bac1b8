// The best-quality sampler of shrunk bitmaps: each output pixel is the
// weighted average of the source pixels its footprint (one step in x and
// in y) covers.

#include "render/raster/bitmap/BitmapFill.h"

#include "render/raster/color/RColor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace render {

namespace {

uint32_t expand5(uint32_t v) { return v ? 8 * v + 7 : 0; }

// 0xAARRGGBB of the pixel at (x, y), by format; 0 for other formats.
uint32_t sourceWord(const BitmapFetchState& s, int32_t x, int32_t y)
{
    const uint8_t* row = s.bits + intptr_t(y) * s.rowBytes;
    switch (s.format) {
    case 3:
        return s.palette[row[x]];
    case 4: {
        uint16_t p;
        std::memcpy(&p, row + intptr_t(x) * 2, 2);
        return 0xff000000u | expand5((p >> 10) & 31) << 16 | expand5((p >> 5) & 31) << 8 | expand5(p & 31);
    }
    case 5: {
        uint32_t w;
        std::memcpy(&w, row + intptr_t(x) * 4, 4);
        return w;
    }
    default:
        return 0;
    }
}

// Clamped (clipped style) or wrapped (repeat style) into 0..size-1.
int32_t place(int32_t i, int32_t size, bool repeat)
{
    if (repeat) {
        int32_t r = i % size;
        return r < 0 ? r + size : r;
    }
    return std::clamp(i, 0, size - 1);
}

// Weight of footprint cell 'i' of first..last with the fractions of the
// start and the end.
uint32_t edgeWeight(int32_t i, int32_t first, int32_t last, int32_t start, int32_t end)
{
    if (i == first)
        return 255 - ((uint32_t(start) >> 8) & 255);
    if (i == last)
        return (uint32_t(end) >> 8) & 255;
    return 256;
}

} // namespace

void areaSample(const BitmapFetchState& s, int32_t& u, int32_t& v, int32_t n, RPixel* out)
{
    int32_t fw = std::max(std::abs(s.a), std::abs(s.c));
    int32_t fh = std::max(std::abs(s.b), std::abs(s.d));
    bool opaqueOwner = s.owner && s.owner->seeThrough == 0;
    for (int32_t k = 0; k < n; ++k, u += s.a, v += s.b) {
        // The footprint and its weights.
        int32_t x0 = u >> 16, x1 = int32_t((int64_t(u) + fw) >> 16);
        int32_t y0 = v >> 16, y1 = int32_t((int64_t(v) + fh) >> 16);
        int64_t uEnd = int64_t(u) + fw, vEnd = int64_t(v) + fh;
        uint64_t sum[4] = {}, total = 0;
        for (int32_t y = y0; y <= y1; ++y) {
            uint32_t wy = edgeWeight(y, y0, y1, v, int32_t(vEnd));
            bool edgeRow = y == y0 || y == y1;
            for (int32_t x = x0; x <= x1; ++x) {
                uint32_t wx = edgeWeight(x, x0, x1, u, int32_t(uEnd));
                uint32_t weight = edgeRow ? (wx * wy) >> 8 : wx * wy;
                // Clamped or wrapped, read by format.
                uint32_t word = sourceWord(s, place(x, s.width, s.repeat), place(y, s.height, s.repeat));
                // An opaque owner leaves out pixels of alpha 0.
                if (opaqueOwner && (word >> 24) == 0)
                    continue;
                for (int c = 0; c < 4; ++c)
                    sum[c] += uint64_t((word >> (8 * c)) & 255) * weight;
                total += weight;
            }
        }
        // The averages.
        if (sum[3] != 0) {
            auto average = [&](uint64_t channel) {
                return uint16_t(total >= 0x10000 ? channel / total : ((0x1000000 / total) * channel) >> 24);
            };
            out[k] = { average(sum[0]), average(sum[1]), average(sum[2]), average(sum[3]) };
        } else if (opaqueOwner || total == 0) {
            int32_t x = std::clamp(x0, 0, s.width - 1), y = std::clamp(y0, 0, s.height - 1);
            out[k] = RPixel::fromWord(sourceWord(s, x, y));
        } else {
            out[k] = {};
        }
    }
}

} // namespace render
