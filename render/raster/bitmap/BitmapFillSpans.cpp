// The procedures of bitmap fills: the run walk over the bitmap (edge pixels
// of clipped fills one by one, interior runs through the fetchers, repeated
// fills wrapped), the opaque, transparent and fast unscaled spans, the fill
// straight into the target row, and the pixel procedure.

#include "render/raster/bitmap/BitmapFillSpans.h"

#include "render/bitmaps/core/SBitmapCore.h"
#include "render/raster/blend/BlendSpan.h"
#include "render/raster/blend/FilterList.h"
#include "render/raster/color/RColor.h"
#include "render/raster/kernels/ColorTable.h"
#include "render/raster/rows/RowProcs.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace render {

namespace {

const BitmapFillData& dataOf(const RColor& source) { return *static_cast<const BitmapFillData*>(source.kindData); }

int32_t saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The point transform of (x * 65536, y * 65536), plus the biases when the
// sampling takes pixel centres.
void startOf(const BitmapFillData& d, int32_t x, int32_t y, int32_t& u, int32_t& v)
{
    const MATRIX& m = d.walkInverse;
    u = saturate(int64_t(m.fx.a) * x + int64_t(m.fx.c) * y + m.tx);
    v = saturate(int64_t(m.fx.b) * x + int64_t(m.fx.d) * y + m.ty);
    if (d.sampling & BitmapFillData::kCentreOffsets) {
        u = saturate(int64_t(u) + d.biasX);
        v = saturate(int64_t(v) + d.biasY);
    }
}

// The largest position of the walk, which is also its repeat period.
int32_t periodOf(int32_t size) { return size > 0x7ffe ? 0x7ffdffff : size * 65536 - 1; }

int32_t wrap(int64_t p, int64_t period)
{
    int64_t q = p / period;
    if (p % period != 0 && p < 0)
        --q;
    int64_t r = p - period * q;
    return int32_t(r == period ? 0 : r);
}

bool bilinear(const BitmapFillData& d) { return d.sampling & BitmapFillData::kBilinear; }

// Whether the clipped walk may hand (u, v) to a fetcher.
bool interior(const BitmapFillData& d, int32_t u, int32_t v)
{
    int32_t w = d.fetch.width, h = d.fetch.height;
    if (d.sampling & BitmapFillData::kCentreOffsets) {
        if (bilinear(d))
            return u >= 0x10000 && v >= 0x10000 && (u >> 16) < w - 1 && (v >> 16) < h - 1;
        return u >= 0 && v >= 0 && (u >> 16) < w && (v >> 16) < h;
    }
    int32_t s = bilinear(d) ? 1 : 0;
    return !((v >> 16) >= h - s || (u >> 16) >= w - s || v < 0 || u < 0);
}

// An edge pixel of a clipped fill: the bitmap's clamped samplers.
RPixel edgePixel(const BitmapFillData& d, int32_t u, int32_t v)
{
    PixelSample sample;
    SBitmapCore& bitmap = *d.fetch.bitmap;
    if (bilinear(d)) {
        SmoothFill fill { d.fetch.a, d.fetch.b, d.fetch.c, d.fetch.d, d.fetch.owner && d.fetch.owner->seeThrough != 0 };
        bitmap.sampleSmooth(u, v, sample, fill);
    } else {
        bitmap.read(u >> 16, v >> 16, sample);
    }
    RPixel p { sample.blue, sample.green, sample.red, sample.alpha };
    if (d.colorTable)
        applyColorTable(*d.colorTable, &p, 1);
    return p;
}

// The run walk of x0..x1-1 on 'row': edge(x, pixel) for each clipped edge
// pixel, run(x, m, u, v) for each interior run (which must fetch m pixels
// from (u, v)). A walk that cannot make progress stops.
template <typename Edge, typename Run>
void walk(const BitmapFillData& d, int32_t x0, int32_t x1, int32_t row, Edge&& edge, Run&& run)
{
    int32_t w = d.fetch.width, h = d.fetch.height;
    if (w < 1 || h < 1 || x0 >= x1)
        return;
    // The bitmap point of the span's first pixel.
    int32_t u, v;
    startOf(d, x0, row, u, v);
    int32_t a = d.fetch.a, b = d.fetch.b;
    int64_t W = periodOf(w), H = periodOf(h);
    if (d.clipped()) {
        // Edge pixels from the left end, then from the right end.
        while (x0 < x1 && !interior(d, u, v)) {
            edge(x0, edgePixel(d, u, v));
            ++x0;
            u = saturate(int64_t(u) + a);
            v = saturate(int64_t(v) + b);
        }
        int64_t ru = int64_t(u) + int64_t(a) * (x1 - x0 - 1), rv = int64_t(v) + int64_t(b) * (x1 - x0 - 1);
        while (x1 > x0 && !interior(d, saturate(ru), saturate(rv))) {
            edge(x1 - 1, edgePixel(d, saturate(ru), saturate(rv)));
            --x1;
            ru -= a;
            rv -= b;
        }
    } else {
        // An unclipped fill repeats: start inside the first period.
        u = wrap(u, W);
        v = wrap(v, H);
    }
    // Interior runs. A run of m pixels keeps each coordinate p, stepped
    // by 'step', inside 0..period (p wrapped into it first).
    auto limit = [](int64_t& m, int64_t& p, int32_t step, int64_t period) {
        if (step > 0) {
            while (p >= period)
                p -= period;
            if (step > 0x20000 || p >= period - int64_t(step) * m)
                m = std::min<int64_t>(m, (step + period - 1 - p) / step);
        } else if (step < 0) {
            while (p < 1)
                p += period;
            if (step < -0x20000 || p + int64_t(step) * m < 0)
                m = std::min<int64_t>(m, (p - step - 1) / -int64_t(step));
        }
    };
    while (x0 < x1) {
        int64_t m = x1 - x0;
        int64_t uu = u, vv = v;
        limit(m, uu, a, W);
        limit(m, vv, b, H);
        if (m < 1)
            return;
        u = int32_t(uu);
        v = int32_t(vv);
        run(x0, int32_t(m), u, v);
        x0 += int32_t(m);
    }
}

// The opaque span's pixels of x0..x1-1 into out[0..]: pixels the walk
// leaves are left as they are.
void generate(const RColor& source, int32_t x0, int32_t x1, RPixel* out)
{
    const BitmapFillData& d = dataOf(source);
    walk(d, x0, x1, source.row->y,
        [&](int32_t x, const RPixel& p) { out[x - x0] = p; },
        [&](int32_t x, int32_t m, int32_t& u, int32_t& v) {
            d.wide(d.fetch, u, v, m, out + (x - x0));
            if (d.colorTable)
                applyColorTable(*d.colorTable, out + (x - x0), m);
        });
}

} // namespace

void bitmapSpanOpaque(RColor& source, int32_t x0, int32_t x1, RPixel* buffer) { generate(source, x0, x1, buffer); }

void bitmapSpanTransparent(RColor& source, int32_t x0, int32_t x1, RPixel* buffer)
{
    SpanPixels local;
    int32_t n = x1 - x0;
    std::fill(local.data(), local + n, RPixel {});
    generate(source, x0, x1, local);
    RColor::mixSpan(source, local, buffer, n);
}

void bitmapSpanUnscaled(RColor& source, int32_t x0, int32_t x1, RPixel* buffer)
{
    const BitmapFillData& d = dataOf(source);
    int32_t u, v;
    startOf(d, x0, source.row->y, u, v);
    int32_t n = x1 - x0;
    if (source.seeThrough != 1 || u < 0 || v < 0 || (v >> 16) >= d.fetch.height || (u >> 16) + n > d.fetch.width) {
        bitmapSpanTransparent(source, x0, x1, buffer);
        return;
    }
    const uint8_t* row = d.fetch.bits + intptr_t(v >> 16) * d.fetch.rowBytes + intptr_t(u >> 16) * 4;
    for (int32_t k = 0; k < n; ++k) {
        uint32_t word;
        std::memcpy(&word, row + intptr_t(k) * 4, 4);
        uint32_t alpha = word >> 24;
        if (alpha == 0)
            continue;
        RPixel p = RPixel::fromWord(word);
        if (alpha == 255) {
            buffer[k] = p;
            continue;
        }
        RPixel& o = buffer[k];
        uint32_t keep = 256 - alpha;
        o = { uint16_t(p.blue + ((o.blue * keep) >> 8)), uint16_t(p.green + ((o.green * keep) >> 8)),
            uint16_t(p.red + ((o.red * keep) >> 8)), uint16_t(p.alpha + ((o.alpha * keep) >> 8)) };
    }
}

void bitmapFill(RColor& source, int32_t x0, int32_t x1, bool opaque)
{
    const BitmapFillData& d = dataOf(source);
    const RasterRow& row = *source.row;
    int32_t bytes = row.format == kRasterFormat16 ? 2 : 4;
    int32_t chunk = d.fetch.format == 6 ? INT32_MAX : kMaxSpan;
    walk(d, x0, x1, row.y,
        [&](int32_t x, const RPixel& p) { row.writer(row, x, x + 1, &p, opaque); },
        [&](int32_t x, int32_t m, int32_t& u, int32_t& v) {
            for (int32_t at = x; at < x + m;) {
                int32_t count = std::min(x + m - at, d.direct ? chunk : kMaxSpan);
                if (d.direct) {
                    d.direct(d.fetch, u, v, count, row.pixels + intptr_t(at) * bytes);
                } else {
                    SpanPixels local;
                    d.wide(d.fetch, u, v, count, local);
                    if (d.colorTable)
                        applyColorTable(*d.colorTable, local, count);
                    row.writer(row, at, at + count, local, opaque);
                }
                at += count;
            }
        });
}

void bitmapPixel(RColor& source, int32_t x)
{
    const BitmapFillData& d = dataOf(source);
    int32_t w = d.fetch.width, h = d.fetch.height;
    if (w < 1 || h < 1)
        return;
    int32_t u, v;
    startOf(d, x, source.row->y, u, v);
    if (d.clipped()) {
        source.color = edgePixel(d, u, v);
        return;
    }
    int64_t W = w > 0x7ffe ? 0x7ffe0000 : int64_t(w) * 65536;
    int64_t H = h > 0x7ffe ? 0x7ffe0000 : int64_t(h) * 65536;
    u = wrap(u, W);
    v = wrap(v, H);
    RPixel p;
    d.wide(d.fetch, u, v, 1, &p);
    if (d.colorTable)
        applyColorTable(*d.colorTable, &p, 1);
    source.color = p;
}

} // namespace render
