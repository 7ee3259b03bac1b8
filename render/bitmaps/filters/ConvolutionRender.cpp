// The convolution kernel and its application: straight-alpha sums of the
// weighted neighbourhood, divided, biased and rounded.

#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/filters/ConvolutionEffect.h"
#include "render/bitmaps/filters/FilterBands.h"
#include "render/bitmaps/filters/FilterHost.h"
#include "render/bitmaps/pixelops/PixelAddress.h"
#include "render/bitmaps/pixelops/StoreBlit.h"
#include "render/raster/primitives/FixedPoint.h"
#include "render/raster/primitives/PixelOps.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace render {

namespace {

// Pixels of the straight-alpha copy a band makes of its neighbourhoods.
constexpr int64_t kMaxConvolutionArea = int64_t(1) << 24;

bool isThirtyTwoBit(const LockablePixelStore& s) { return s.format() == kStoreArgbOpaque || s.format() == kStoreArgb; }

// Neither coordinate is checked, so callers clamp or test them first. The row offset is computed
// in 64 bits, and memcpy makes the read valid at any address alignment.
uint32_t load(const uint8_t* base, int32_t stride, int32_t x, int32_t y)
{
    uint32_t v;
    memcpy(&v, base + int64_t(y) * stride + 4 * int64_t(x), 4);
    return v;
}

// sum * inv + adj, rounded to nearest (ties to even) and limited to a byte.
uint32_t channelOf(float sum, float inv, float adj)
{
    // The same inverse and adjustment serve the colour sums and the alpha sum. Clamping comes
    // after rounding, so negative sums end at 0 and sums past the top at 255.
    float v = sum * inv;
    v = v + adj;
    return uint32_t(std::clamp(roundToInt(v), 0, 255));
}

} // namespace

// Applies the matrix to one rectangle whose stores the caller has already locked. An empty
// rectangle counts as success; false means that a store gave no pixel address.
bool convolveRect(const ConvolutionEffect& e, LockablePixelStore& source, const SRECT& sourceRect,
                  LockablePixelStore& destination, const SRECT& destinationRect, const SRECT& sourceBounds)
{
    // Reads stay inside both the bounds and the store.
    int32_t W = std::min(sourceBounds.xmax - sourceBounds.xmin, source.width());
    int32_t H = std::min(sourceBounds.ymax - sourceBounds.ymin, source.height());
    int32_t width = destinationRect.xmax - destinationRect.xmin, height = destinationRect.ymax - destinationRect.ymin;
    if (width <= 0 || height <= 0)
        return true;
    int32_t srcStride, dstStride;
    // The source address is that of pixel (0, 0), so source coordinates below are absolute. The
    // destination address is the rectangle's corner, so its loops count from 0.
    const uint8_t* src = pixelAddress(source, { 0, 0, 0, 0 }, &srcStride);
    uint8_t* dst = pixelAddress(destination, destinationRect, &dstStride);
    if (!src || !dst)
        return false;
    // The divisor's inverse, the rounding bias and the matrix.
    float inv = e.divisor == 0 ? 1.0f : 1.0f / e.divisor;
    // Nearly half a step is taken off before rounding to nearest, so fractions are mostly dropped:
    // with bias 0, 128.9 becomes 128.401 and gives 128, while 129.0 becomes 128.501 and gives 129.
    float adj = e.bias + -0.49900001f;
    bool premultiplied = source.format() == kStoreArgb;
    bool opaqueOut = destination.format() == kStoreArgbOpaque;
    int32_t mx = e.matrixX(), my = e.matrixY();
    const float* matrix = e.matrix();
    // The edge rule for one neighbour: clamp repeats the nearest border pixel, otherwise the
    // effect's colour stands in. That colour is already straight, so it skips the unpremultiply
    // step.
    auto pixelAt = [&](int32_t x, int32_t y) {
        if (e.clamp) {
            x = std::clamp(x, 0, W - 1);
            y = std::clamp(y, 0, H - 1);
        } else if (x < 0 || x >= W || y < 0 || y >= H) {
            return e.color;
        }
        uint32_t p = load(src, srcStride, x, y);
        return premultiplied ? unpremultiplyPixel(p) : p;
    };
    // The neighbourhoods read a straight-alpha copy of the area they
    // cover, the edge rule applied once per pixel of it; an area too large
    // to copy is read in place.
    int32_t ox = sourceRect.xmin - mx / 2, oy = sourceRect.ymin - my / 2;
    // A row of output needs mx - 1 extra columns: 100 pixels under a 3-wide matrix read 102, the
    // last at i 99 plus kx 2.
    int64_t pw = int64_t(width) + mx - 1, ph = int64_t(height) + my - 1;
    std::vector<uint32_t> area;
    // An empty vector doubles as the signal, tested in the kernel loop, that the area was too
    // large. The limit of 2^24 pixels keeps the copy within 64 MiB.
    if (pw * ph <= kMaxConvolutionArea) {
        area.resize(size_t(pw * ph));
        for (int64_t v = 0; v < ph; ++v)
            for (int64_t u = 0; u < pw; ++u)
                area[size_t(v * pw + u)] = pixelAt(ox + int32_t(u), oy + int32_t(v));
    }
    for (int32_t j = 0; j < height; ++j) {
        uint8_t* out = dst + int64_t(j) * dstStride;
        int32_t sy0 = sourceRect.ymin + j;
        for (int32_t i = 0; i < width; ++i) {
            int32_t sx0 = sourceRect.xmin + i;
            float r = 0, g = 0, b = 0, a = 0;
            auto add = [&](uint32_t p, float w) {
                r += float((p >> 16) & 0xff) * w;
                g += float((p >> 8) & 0xff) * w;
                b += float(p & 0xff) * w;
                // Alpha is summed like a colour, though the result is used only when alpha is not
                // preserved.
                a += float(p >> 24) * w;
            };
            for (int32_t ky = 0; ky < my; ++ky) {
                const float* weights = matrix + ky * mx;
                // The slow path applies the edge rule again for each non-zero weight, but visits
                // the same pixels in the same order as the copy, so both paths give the same sums.
                if (area.empty()) {
                    for (int32_t kx = 0; kx < mx; ++kx)
                        if (weights[kx] != 0)
                            add(pixelAt(ox + i + kx, oy + j + ky), weights[kx]);
                    continue;
                }
                // Column i of the copy is the matrix's left column for output pixel i. With pw
                // 102, j 2, ky 1 and i 5 the row starts at index 311.
                const uint32_t* row = area.data() + (int64_t(j) + ky) * pw + i;
                for (int32_t kx = 0; kx < mx; ++kx)
                    if (weights[kx] != 0)
                        add(row[kx], weights[kx]);
            }
            // The colours are built at full alpha first, because scaling by the final alpha below
            // is what premultiplies them.
            uint32_t opaque = 0xff000000u | channelOf(r, inv, adj) << 16 | channelOf(g, inv, adj) << 8
                              | channelOf(b, inv, adj);
            uint32_t pixel = opaque;
            if (!opaqueOut) {
                uint32_t alpha;
                // Preserved alpha comes from the source pixel under the matrix cell (mx / 2, my /
                // 2), under the same edge rule as the neighbours. It is read from the stored pixel
                // directly, as unpremultiplying matters to the colours alone.
                if (!e.preserveAlpha) {
                    alpha = channelOf(a, inv, adj);
                } else if (e.clamp) {
                    alpha = load(src, srcStride, std::clamp(sx0, 0, W - 1), std::clamp(sy0, 0, H - 1)) >> 24;
                } else {
                    bool outside = sx0 < 0 || sx0 >= W || sy0 < 0 || sy0 >= H;
                    alpha = (outside ? e.color : load(src, srcStride, sx0, sy0)) >> 24;
                }
                if (alpha != 255)
                    pixel = scalePixelByAlpha(opaque, alpha);
            }
            memcpy(out + 4 * int64_t(i), &pixel, 4);
        }
    }
    return true;
}

bool ConvolutionEffect::applyToStores(FilterHost& host, LockablePixelStore* source, const SRECT& sourceRect,
                                      LockablePixelStore* destination, const SRECT& destinationRect,
                                      const SRECT& sourceBounds, const FilterScale& scale)
{
    // Only 32-bit stores.
    if (!source || !destination || !isThirtyTwoBit(*source) || !isThirtyTwoBit(*destination))
        return false;
    // Reading from the store being written: through a copy.
    std::unique_ptr<LockablePixelStore> copy;
    // Each output pixel needs neighbours that writing in place would already have replaced. The
    // copy is owned by this function and must live until the bands are done, since source then
    // points into it.
    if (source == destination) {
        SRECT covered;
        SRECT::intersect(covered, sourceBounds, storeBounds(*source));
        copy = copyForReading(host, *source, covered);
        if (!copy)
            return false;
        source = copy.get();
    }
    // The destination moved by half the matrix, clipped to the store.
    int32_t hx = m_matrixX >> 1, hy = m_matrixY >> 1;
    // SRECT lists xmin, xmax, ymin, ymax. For a 3-wide matrix hx is 1, so a destination starting
    // at 20 is written from 21.
    SRECT moved { destinationRect.xmin + hx, destinationRect.xmax + hx, destinationRect.ymin + hy,
                  destinationRect.ymax + hy };
    SRECT q;
    SRECT::intersect(q, moved, storeBounds(*destination));
    if (q.isEmpty())
        return true;
    // The source rectangle supplies just the corner; the size is the destination's, so the two
    // sides pair up pixel for pixel.
    SRECT feeding { sourceRect.xmin, sourceRect.xmin + (destinationRect.xmax - destinationRect.xmin), sourceRect.ymin,
                    sourceRect.ymin + (destinationRect.ymax - destinationRect.ymin) };
    // An empty matrix copies.
    if (m_matrixX == 0 || m_matrixY == 0) {
        copyPixels(*source, feeding, *destination, { q.xmin, q.ymin });
        return true;
    }
    // The source sides move with the clipped destination.
    SRECT::remapSides(feeding, moved, q);
    // This shift follows the remapping, which needs feeding and moved to still correspond. A
    // source corner at 10 with hx 1 puts the first centre at 9.
    feeding = { feeding.xmin - hx, feeding.xmax - hx, feeding.ymin - hy, feeding.ymax - hy };
    if (!lockFilterStores(*source, *destination, q))
        return false;
    // The auxiliary rectangle and store stay empty, as this kernel has no second input. The result
    // is held in ok so that both stores are unlocked on failure too.
    bool ok = renderFilterBands(host, *this, { source, feeding, destination, q, sourceBounds, scale, {}, nullptr });
    destination->unlock(false);
    source->unlock(false);
    return ok;
}

// The neighbourhood copy is made per band, sized by the band's own rectangle plus the matrix
// margin.
bool ConvolutionEffect::renderPixels(FilterHost&, const FilterBand& band)
{
    if (!band.source || !band.destination)
        return false;
    return convolveRect(*this, *band.source, band.sourceRect, *band.destination, band.destinationRect,
                        band.sourceBounds);
}

} // namespace render
