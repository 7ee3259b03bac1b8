// The colour matrix kernel: the alpha-only form on packed pixels, the
// 11-bit fixed-point form and the double form on straight pixels.

#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/filters/ColorMatrixEffect.h"
#include "render/bitmaps/filters/FilterBands.h"
#include "render/bitmaps/pixelops/PixelAddress.h"
#include "render/bitmaps/pixelops/StoreBlit.h"
#include "render/raster/primitives/FixedPoint.h"
#include "render/raster/primitives/PixelOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace render {

namespace {

bool isThirtyTwoBit(const LockablePixelStore& s) { return s.format() == kStoreArgbOpaque || s.format() == kStoreArgb; }

// Takes 64 bits so that fixed-point results are clamped before they are narrowed.
uint32_t byteOf(int64_t v) { return uint32_t(std::clamp<int64_t>(v, 0, 255)); }

// lrint of the double, limited to a byte.
uint32_t roundedByte(double v) { return uint32_t(std::clamp(roundToInt(v), 0, 255)); }

// The destination pixel of opaque channels and an alpha (below 0 is 0).
uint32_t outputPixel(uint32_t r, uint32_t g, uint32_t b, int64_t alpha, bool opaqueOut)
{
    // Builds the opaque colour first and then scales it by alpha, which turns straight channels
    // into a premultiplied pixel. An opaque destination ignores the alpha altogether.
    uint32_t opaque = 0xff000000u | r << 16 | g << 8 | b;
    if (opaqueOut || alpha >= 255)
        return opaque;
    return scalePixelByAlpha(opaque, uint32_t(std::max<int64_t>(alpha, 0)));
}

} // namespace

// Picks one of three forms per pixel from the effect's flags. Each pixel is read whole before its
// result is written, so one store with identical rectangles can serve as both source and
// destination.
bool colorMatrixRect(const ColorMatrixEffect& e, LockablePixelStore* source, const SRECT& sourceRect,
                     LockablePixelStore* destination, const SRECT& destinationRect)
{
    if (!source || !destination)
        return false;
    SRECT src = sourceRect, dst = destinationRect;
    // Nothing left after clipping counts as success, and this is decided before the formats are
    // looked at.
    if (!clipRectPair(source->width(), source->height(), *destination, src, dst))
        return true;
    if (!isThirtyTwoBit(*source) || !isThirtyTwoBit(*destination))
        return false;
    const float* m = e.matrix;
    bool opaqueOut = destination->format() == kStoreArgbOpaque;
    // The colour of a transparent input.
    uint32_t transparent = outputPixel(roundedByte(m[4]), roundedByte(m[9]), roundedByte(m[14]),
                                       roundedByte(m[19]), opaqueOut);
    // Stores outside memory are left as they are.
    if (!isCpuStore(*source) || !isCpuStore(*destination))
        return true;
    int32_t srcStride, dstStride;
    const uint8_t* in = pixelAddress(*source, src, &srcStride);
    uint8_t* out = pixelAddress(*destination, dst, &dstStride);
    if (!in || !out)
        return true;
    int32_t width = dst.xmax - dst.xmin, height = dst.ymax - dst.ymin;
    bool premultiplied = source->format() == kStoreArgb;
    // The alpha factor: 0..1 whenever the alpha-only path runs; unused otherwise.
    uint32_t k = e.alphaOnly ? uint32_t(m[18] * 256.0f) : 0;
    const int32_t* f = e.fixedMatrix;
    for (int32_t j = 0; j < height; ++j) {
        const uint8_t* inRow = in + int64_t(j) * srcStride;
        uint8_t* outRow = out + int64_t(j) * dstStride;
        for (int32_t i = 0; i < width; ++i) {
            uint32_t p;
            memcpy(&p, inRow + 4 * int64_t(i), 4);
            uint32_t q;
            // Scaling colour and alpha alike keeps a premultiplied pixel premultiplied, so this
            // form needs no conversion. A lane reaches at most 255 * 256 = 65280 and cannot spill
            // into its neighbour. With k = 128, 0x80402010 becomes 0x40201008.
            if (e.alphaOnly) {
                // Every channel times k / 256, two at a time.
                q = (((p & 0x00ff00ffu) * k) >> 8 & 0x00ff00ffu) | (((p >> 8) & 0x00ff00ffu) * k & 0xff00ff00u);
            } else {
                // The matrix works on unpremultiplied colours.
                if (premultiplied)
                    p = unpremultiplyPixel(p);
                // With all four channels zero only the offsets remain, and their result was worked
                // out once before the loop. Opaque black is not caught here, since its alpha byte
                // is set.
                if (p == 0) {
                    q = transparent;
                } else {
                    // Red, green, blue, alpha, in the order of the matrix columns; o follows the
                    // same order by rows. The 64-bit type also widens the products below.
                    int64_t c[4] = { (p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff, p >> 24 };
                    if (e.fixedReady) {
                        int64_t o[4];
                        for (int row = 0; row < 4; ++row) {
                            const int32_t* w = f + 5 * row;
                            // The offset carries the same 11 fraction bits as the products, so one
                            // shift serves the whole sum. With multiplier 1 (2048) and offset 10
                            // (20480), a channel of 100 gives 225280 >> 11 = 110. The shift rounds
                            // down.
                            o[row] = (w[0] * c[0] + w[1] * c[1] + w[2] * c[2] + w[3] * c[3] + w[4]) >> 11;
                        }
                        // Alpha is passed unclamped because outputPixel handles values below 0 and
                        // above 255 itself.
                        q = outputPixel(byteOf(o[0]), byteOf(o[1]), byteOf(o[2]), o[3], opaqueOut);
                    } else {
                        double o[4];
                        for (int row = 0; row < 4; ++row) {
                            const float* w = m + 5 * row;
                            // The grouping is part of the result: double addition depends on
                            // order, and another order could move a sum across a rounding
                            // boundary.
                            o[row] = (((double(c[0]) * double(w[0]) + double(c[1]) * double(w[1]))
                                       + double(c[2]) * double(w[2]))
                                      + double(c[3]) * double(w[3]))
                                     + double(w[4]);
                        }
                        // Rounded but not limited to a byte, for the same reason as in the fixed
                        // form.
                        int32_t alpha = roundToInt(o[3]);
                        q = outputPixel(roundedByte(o[0]), roundedByte(o[1]), roundedByte(o[2]), alpha, opaqueOut);
                    }
                }
            }
            memcpy(outRow + 4 * int64_t(i), &q, 4);
        }
    }
    return true;
}

bool ColorMatrixEffect::applyToStores(FilterHost& host, LockablePixelStore* source, const SRECT& sourceRect,
                                      LockablePixelStore* destination, const SRECT& destinationRect,
                                      const SRECT& sourceBounds, const FilterScale& scale)
{
    // Checked before the locks, which need both stores.
    if (!source || !destination)
        return false;
    PixelRect srcLock = toPixelRect(sourceRect), dstLock = toPixelRect(destinationRect);
    if (!source->lock(&srcLock, 0))
        return false;
    // If the second lock fails, the first must be released here, as the caller gets only false and
    // cannot tell which lock was held.
    if (!destination->lock(&dstLock, 0)) {
        source->unlock(false);
        return false;
    }
    // Both stores stay locked until this returns, since the kernel addresses their pixels
    // directly. The effect passes itself along so that its renderPixels can draw the bands.
    renderFilterBands(host, *this,
                      { source, sourceRect, destination, destinationRect, sourceBounds, scale, {}, nullptr });
    // Released in the reverse order of locking. The result true says that both locks were
    // obtained.
    destination->unlock(false);
    source->unlock(false);
    return true;
}

bool ColorMatrixEffect::renderPixels(FilterHost&, const FilterBand& band)
{
    // Each band carries its own pair of rectangles, so the kernel clips every band separately.
    return colorMatrixRect(*this, band.source, band.sourceRect, band.destination, band.destinationRect);
}

} // namespace render
