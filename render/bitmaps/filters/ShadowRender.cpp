// The shared renderer of the shadow family: an 8-bit mask of the source's
// alpha, blurred with the box blur, sampled at the offset with sub-pixel
// weights, turned into colours and composited with the object's pixels.

#include "base/vmpi/VMPIAlloc.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/filters/BlurEffect.h"
#include "render/bitmaps/filters/BoxBlur.h"
#include "render/bitmaps/filters/FilterBands.h"
#include "render/bitmaps/filters/FilterHost.h"
#include "render/bitmaps/filters/FilterVersionRules.h"
#include "render/bitmaps/filters/ShadowEffects.h"
#include "render/bitmaps/pixelops/PixelAddress.h"
#include "render/bitmaps/pixelops/PixelRowProcs.h"
#include "render/bitmaps/pixelops/PixelSource.h"
#include "render/bitmaps/pixelops/StoreBlit.h"
#include "render/raster/primitives/FixedPoint.h"
#include "render/raster/primitives/PixelOps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace render {

namespace {

constexpr double kQuarterTurn = 1.57079632;
constexpr double kNoBlur = 1.00001;

// The offset (distance, angle) in 8.8 fixed point: u and v are dx + 256
// and dy + 256 pixels, split into whole parts and 8-bit fractions.
struct ShadowOffset {
    int32_t u, v;
    int32_t ix, iy, fx, fy;
};

ShadowOffset shadowOffset(const ShadowParams& p, const FilterScale& scale, bool forKernel)
{
    double a = p.angle + kQuarterTurn;
    double distance = p.distance;
    if (forKernel) {
        if (std::isnan(p.angle))
            a = kQuarterTurn;
        if (std::isnan(distance))
            distance = 0;
    }
    double x = distance * std::sin(a) * scale.x;
    double y = distance * std::cos(a) * scale.y;
    double length = std::sqrt(x * x + y * y);
    double t = std::atan2(x, y);
    ShadowOffset o;
    o.u = roundToInt(length * std::sin(t) * 256 + 65536);
    o.v = roundToInt(65536 - length * std::cos(t) * 256);
    o.ix = o.u / 256 - 256;
    o.iy = o.v / 256 - 256;
    o.fx = o.u % 256;
    o.fy = o.v % 256;
    return o;
}

// The mask margin: note the halving before the rounding.
int32_t maskMargin(double effectiveSize, int32_t quality)
{
    return roundToInt((std::max(effectiveSize, 1.0) * double(blurQualityFactor(quality)) + 1) * 0.5);
}

SRECT moved(const SRECT& r, int32_t dx, int32_t dy)
{
    if (r.isEmpty())
        return r;
    return { r.xmin + dx, r.xmax + dx, r.ymin + dy, r.ymax + dy };
}


bool hasArea(const SRECT& r) { return !r.isEmpty() && r.xmin < r.xmax && r.ymin < r.ymax; }

uint32_t premultipliedColour(uint32_t colour) { return scalePixelByAlpha(colour | 0xff000000u, colour >> 24); }

// Copies the alpha bytes (or 255 minus them) of 'rect' of the store into
// the mask, one mask row of maskRowBytes per row of rect.
void extractAlpha(LockablePixelStore& store, uint8_t* mask, const SRECT& rect, int32_t maskRowBytes, bool invert)
{
    if (!isCpuStore(store))
        return;
    PixelRect lockRect = toPixelRect(rect);
    if (!store.lock(&lockRect, 0))
        return;
    int32_t stride;
    const uint8_t* row = pixelAddress(store, rect, &stride);
    for (int32_t y = rect.ymin; row && y < rect.ymax; ++y, row += stride, mask += maskRowBytes)
        for (int32_t x = 0; x < rect.xmax - rect.xmin; ++x) {
            uint8_t a = row[4 * x + 3];
            mask[x] = invert ? uint8_t(255 - a) : a;
        }
    store.unlock(false);
}

// The blurred mask of one kernel call, in source coordinates.
class ShadowMask {
public:
    ShadowMask(int32_t x0, int32_t y0, int32_t width, int32_t height)
        : m_x0(x0), m_y0(y0), m_width(width), m_height(height),
          m_bytes(static_cast<uint8_t*>(VMPI_alloc(size_t(width) * size_t(height), base::kAllocCanFail)))
    {
    }
    ~ShadowMask() { VMPI_free(m_bytes); }
    ShadowMask(const ShadowMask&) = delete;
    ShadowMask& operator=(const ShadowMask&) = delete;

    bool valid() const { return m_bytes != nullptr; }
    uint8_t* bytes() { return m_bytes; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    SRECT area() const { return { m_x0, m_x0 + m_width, m_y0, m_y0 + m_height }; }
    uint8_t* at(int32_t x, int32_t y) { return m_bytes + int64_t(y - m_y0) * m_width + (x - m_x0); }
    // Whether (x, y) and (x + dx, y + dy) with dx, dy in {0, 1} or {-1, 0} all lie inside.
    bool holdsQuad(int32_t x, int32_t y, int32_t step) const
    {
        int32_t x1 = x + step, y1 = y + step;
        return std::min(x, x1) >= m_x0 && std::max(x, x1) < m_x0 + m_width && std::min(y, y1) >= m_y0
               && std::max(y, y1) < m_y0 + m_height;
    }
    // The four bytes around (x, y) toward -1 (back) or +1 (ahead),
    // weighted; four equal bytes give the byte itself.
    int32_t sample(int32_t x, int32_t y, int32_t step, const int32_t w[4])
    {
        const uint8_t* p = at(x, y);
        int32_t m0 = p[0], m1 = p[step], m2 = p[int64_t(step) * m_width], m3 = p[int64_t(step) * m_width + step];
        if (m0 == m1 && m0 == m2 && m0 == m3)
            return m0;
        return (m0 * w[0] + m1 * w[1] + m2 * w[2] + m3 * w[3]) >> 8;
    }

private:
    int32_t m_x0, m_y0, m_width, m_height;
    uint8_t* m_bytes;
};

uint32_t readPixel(const uint8_t* row, int32_t x)
{
    uint32_t v;
    memcpy(&v, row + 4 * int64_t(x), 4);
    return v;
}

} // namespace

void ShadowEffectBase::computeBounds(const SRECT& sourceBounds, const SRECT& inRect, SRECT& outRect,
                                     int32_t unitsPerPixel, const FilterScale& scale)
{
    if (inRect.isEmpty()) {
        outRect = inRect;
        return;
    }
    // Blur margins and the whole-pixel offset.
    int32_t wx = maskMargin(effectiveBlurSize(m_params.blurX, scale.x), m_params.quality) * unitsPerPixel;
    int32_t wy = maskMargin(effectiveBlurSize(m_params.blurY, scale.y), m_params.quality) * unitsPerPixel;
    ShadowOffset o = shadowOffset(m_params, scale, false);
    int32_t ox = unitsPerPixel * (o.u / 256 - 256);
    int32_t oy = unitsPerPixel * (o.v / 256 - 256);
    outRect = inRect;
    if (m_params.isBevel) {
        // Both sides.
        outRect = { inRect.xmin - wx - std::abs(ox), inRect.xmax + wx + std::abs(ox), inRect.ymin - wy - std::abs(oy),
                    inRect.ymax + wy + std::abs(oy) };
    } else {
        // Only where the shifted, blurred copy reaches beyond.
        if (ox - wx < 0)
            outRect.xmin += ox - wx;
        if (ox + wx > 0)
            outRect.xmax += ox + wx;
        if (oy - wy < 0)
            outRect.ymin += oy - wy;
        if (oy + wy > 0)
            outRect.ymax += oy + wy;
    }
    // An inner shadow stays inside the object.
    if (m_params.inner)
        SRECT::intersect(outRect, outRect, sourceBounds);
}

bool ShadowEffectBase::applyToStores(FilterHost& host, LockablePixelStore* source, const SRECT& sourceRect,
                                     LockablePixelStore* destination, const SRECT& destinationRect,
                                     const SRECT& sourceBounds, const FilterScale& scale)
{
    // Only 32-bit premultiplied destinations.
    if (!source || !destination || destination->format() != kStoreArgb)
        return false;
    const ShadowParams& p = m_params;
    // The object is drawn over its own shadow: read it from a copy.
    std::unique_ptr<LockablePixelStore> copy;
    if (!p.knockout && !p.inner && !p.fullType && p.drawObject && source == destination) {
        copy = copyForReading(host, *source, storeBounds(*source));
        if (!copy)
            return false;
        source = copy.get();
    }
    // The origin shift of the destination.
    int32_t sx = 0, sy = 0;
    if (!p.inner) {
        SRECT b;
        computeBounds(sourceBounds, { 0, 100, 0, 100 }, b, 1, scale);
        sx = -b.xmin;
        sy = -b.ymin;
    }
    // The source rectangle that feeds destinationRect.
    SRECT o;
    computeBounds(sourceBounds, sourceRect, o, 1, scale);
    if (o.isEmpty() || destinationRect.isEmpty())
        return true;
    SRECT feeding { o.xmin, o.xmin + (destinationRect.xmax - destinationRect.xmin), o.ymin,
                    o.ymin + (destinationRect.ymax - destinationRect.ymin) };
    // The destination region.
    SRECT shifted = moved(destinationRect, sx, sy);
    SRECT d;
    SRECT::intersect(d, shifted, storeBounds(*destination));
    if (d.isEmpty())
        return true;
    // The source sides move with the clipped destination.
    SRECT before = feeding;
    SRECT::remapSides(feeding, shifted, d);
    SRECT aux = versions::shadowAuxiliaryFollowsClip(host.contentVersion()) ? feeding : before;
    if (!hasArea(feeding))
        return true;
    if (!lockFilterStores(*source, *destination, d))
        return false;
    bool ok = renderFilterBands(host, *this, { source, feeding, destination, d, sourceBounds, scale, aux, nullptr });
    destination->unlock(false);
    source->unlock(false);
    return ok;
}

bool ShadowEffectBase::renderPixels(FilterHost& host, const FilterBand& band)
{
    if (!band.source || !band.destination)
        return false;
    const ShadowParams& p = m_params;
    LockablePixelStore& source = *band.source;
    LockablePixelStore& destination = *band.destination;
    const SRECT& srcRect = band.sourceRect;
    const SRECT& dstRect = band.destinationRect;
    SPOINT dstCorner { dstRect.xmin, dstRect.ymin };

    // The offset and the source region the mask must cover.
    ShadowOffset o = shadowOffset(p, band.scale, true);
    SRECT region = p.isBevel ? SRECT { srcRect.xmin - std::abs(o.ix), srcRect.xmax + std::abs(o.ix),
                                       srcRect.ymin - std::abs(o.iy), srcRect.ymax + std::abs(o.iy) }
                             : moved(srcRect, -o.ix, -o.iy);
    // Inner and full effects draw over an unchanged copy of the object.
    if ((p.inner || p.fullType) && !p.knockout && p.drawObject)
        copyPixels(source, srcRect, destination, dstCorner);
    // The shadow itself, on pixels in memory only.
    if (isCpuStore(source) && isCpuStore(destination)) {
        // The mask's size.
        double bx = effectiveBlurSize(p.blurX, band.scale.x), by = effectiveBlurSize(p.blurY, band.scale.y);
        int32_t mxh = maskMargin(bx, p.quality), myh = maskMargin(by, p.quality);
        int64_t w = int64_t(region.xmax - region.xmin) + 2 * (int64_t(mxh) + 1) + 1;
        int64_t h = int64_t(region.ymax - region.ymin) + 1 + 2 * (int64_t(myh) + 1);
        int64_t e = h / 2 < by ? roundToInt(by - double(h / 2)) : 0;
        h += 2 * e;
        if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX || !host.isBitmapSizeAllowed(int32_t(w), int32_t(h)))
            return false;
        // The mask, filled with what lies outside the object.
        bool invert = invertsMask();
        ShadowMask mask(region.xmin - mxh - 2, region.ymin - myh - 2 - int32_t(e), int32_t(w), int32_t(h));
        if (!mask.valid())
            return false;
        memset(mask.bytes(), invert ? 255 : 0, size_t(w) * size_t(h));
        // The source's alpha where the mask lies over the object.
        SRECT covered;
        SRECT::intersect(covered, mask.area(), band.sourceBounds);
        SRECT::intersect(covered, covered, storeBounds(source));
        if (!covered.isEmpty()) {
            if (source.format() == kStoreArgb) {
                extractAlpha(source, mask.at(covered.xmin, covered.ymin), covered, mask.width(), invert);
            } else {
                for (int32_t y = covered.ymin; y < covered.ymax; ++y)
                    memset(mask.at(covered.xmin, y), invert ? 0 : 255, size_t(covered.xmax - covered.xmin));
            }
        }
        // Blur both axes through a transposed scratch block.
        if (p.quality > 0 && (bx > kNoBlur || by > kNoBlur)) {
            auto* scratch = static_cast<uint8_t*>(VMPI_alloc(size_t(w) * size_t(h), base::kAllocCanFail));
            if (!scratch)
                return false;
            blurAlphaRows(mask.bytes(), mask.width(), scratch, mask.height(), mask.width(), mask.height(), p.quality,
                          std::max(bx, 1.0));
            blurAlphaRows(scratch, mask.height(), mask.bytes(), mask.width(), mask.height(), mask.width(), p.quality,
                          std::max(by, 1.0));
            VMPI_free(scratch);
        }
        // Bilinear weights of the fraction.
        const int32_t weights[4] = { ((256 - o.fx) * (256 - o.fy)) >> 8, ((256 - o.fy) * o.fx) >> 8,
                                     ((256 - o.fx) * o.fy) >> 8, 0 };
        int32_t wd = 256 - weights[0] - weights[1] - weights[2];
        const int32_t sampleWeights[4] = { weights[0], weights[1], weights[2], wd };
        int32_t outsideValue = invert ? 255 : 0;

        int32_t dstStride, srcStride;
        uint8_t* dstRow = pixelAddress(destination, dstRect, &dstStride);
        const uint8_t* srcBase = pixelAddress(source, { 0, 0, 0, 0 }, &srcStride);
        if (!dstRow || !srcBase)
            return false;
        uint32_t pc1 = premultipliedColour(p.color), pc2 = premultipliedColour(p.secondColor);
        int32_t boundsWidth = band.sourceBounds.xmax - band.sourceBounds.xmin;
        int32_t boundsHeight = band.sourceBounds.ymax - band.sourceBounds.ymin;
        int32_t width = dstRect.xmax - dstRect.xmin;
        for (int32_t j = 0; j < dstRect.ymax - dstRect.ymin; ++j, dstRow += dstStride) {
            auto* out = reinterpret_cast<uint32_t*>(dstRow);
            int32_t y = srcRect.ymin + j;
            int32_t ay = band.auxRect.ymin + j;
            bool rowInSource = ay >= 0 && ay < source.height();
            const uint8_t* srcRow = rowInSource ? srcBase + int64_t(ay) * srcStride : nullptr;
            int32_t lastS = INT32_MIN;
            uint32_t c = 0;
            for (int32_t i = 0; i < width; ++i) {
                int32_t x = srcRect.xmin + i;
                // The mask value.
                int32_t s;
                if (p.isBevel) {
                    int32_t ahead = mask.holdsQuad(x + o.ix, y + o.iy, 1) ? mask.sample(x + o.ix, y + o.iy, 1, sampleWeights) : 0;
                    int32_t back = mask.holdsQuad(x - o.ix, y - o.iy, -1) ? mask.sample(x - o.ix, y - o.iy, -1, sampleWeights) : 0;
                    s = ahead - back;
                } else {
                    s = mask.holdsQuad(x - o.ix, y - o.iy, -1) ? mask.sample(x - o.ix, y - o.iy, -1, sampleWeights)
                                                              : outsideValue;
                }
                // Its colour, recomputed only when s changes.
                if (s != lastS) {
                    c = colourOf(s, pc1, pc2);
                    lastS = s;
                }
                // Compositing with the object's pixel S.
                int32_t ax = band.auxRect.xmin + i;
                bool inSource = srcRow && ax >= 0 && ax < source.width();
                uint32_t object = inSource ? readPixel(srcRow, ax) : 0;
                bool inBounds = ax >= 0 && ax < boundsWidth && ay >= 0 && ay < boundsHeight;
                uint32_t& dst = out[i];
                if (!p.inner && !p.knockout) {
                    dst = p.fullType && inBounds ? blendPixelOver(c, dst) : c;
                } else if (!p.inner) {
                    dst = !p.fullType && inBounds ? scalePixelByAlpha(c, 255 - (object >> 24)) : c;
                } else if (!inSource) {
                    dst = 0;
                } else if (!p.drawObject || p.knockout) {
                    dst = scalePixelByAlpha(c, object >> 24);
                } else if ((dst >> 24) == 255) {
                    dst = blendPixelOver(c, dst);
                } else {
                    uint32_t under = unpremultiplyPixel(dst) | 0xff000000u;
                    dst = scalePixelByAlpha(blendPixelOver(c, under), dst >> 24);
                }
            }
        }
    }
    // The object over its shadow or glow.
    if (!p.knockout && !p.inner && p.drawObject && !p.fullType) {
        PixelSource from = PixelSource::fromStore(source);
        blitPixelStores(from, destination, srcRect, dstCorner, nullptr, nullptr, false, nullptr);
    }
    return true;
}

} // namespace render
