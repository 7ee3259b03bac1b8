// Set-up, build and release of bitmap fills (kind 1).

#include "render/raster/bitmap/BitmapFill.h"

#include "render/bitmaps/core/BitmapCacheItem.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/raster/bitmap/BitmapFillSpans.h"
#include "render/raster/color/RColor.h"
#include "render/raster/kernels/ColorTable.h"
#include "render/raster/rows/RasterRow.h"
#include "render/raster/primitives/RasterVersionRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace render {

namespace {

// nearest(), ties to even.
int32_t nearest(double v) { return int32_t(std::nearbyint(v)); }

// Converts to double before multiplying, as the product of two 16.16 values can overflow 32 bits.
double norm(int32_t p, int32_t q) { return std::sqrt(double(p) * p + double(q) * q); }

bool nearIdentity(const MATRIX& m)
{
    // Rounds the scale, so sizes of a from 0xfff1 to 0x10010 count as one, with either sign. Any b
    // or c other than zero fails.
    return ((std::abs(m.fx.a) + 15) & ~0x1f) == 0x10000 && m.fx.b == 0 && m.fx.c == 0;
}

// Reads half-size copies while the fill shrinks the bitmap by two or
// more in every direction.
SBitmapCore* halve(BitmapFillData& d, SBitmapCore* read, BitmapCache* cache)
{
    int32_t format = read->format();
    // Only formats 3 to 5 are halved; others are read at full size with the matrix untouched.
    if (format < 3 || format > 5)
        return read;
    MATRIX& m = d.walkInverse;
    // The smallest of the row and column lengths decides, so a fill that shrinks strongly in just
    // one direction is not halved.
    int64_t l = int64_t(std::min({ norm(m.fx.a, m.fx.c), norm(m.fx.b, m.fx.d), norm(m.fx.a, m.fx.b), norm(m.fx.c, m.fx.d) }));
    // A shrink of five, l = 0x50000, halves to 0x28000 and then 0x14000, where the loop ends after
    // two steps. Without a cache nothing is halved.
    while (l >= 0x20000 && cache) {
        SBitmapCore* half = read->makeNextLevel(cache);
        if (!half)
            break;
        if (!half->hasBits())
            half->buildLevel(nullptr);
        // Leaving before the matrix changes keeps the matrix matched to the bitmap returned, which
        // is then the last level that had pixels.
        if (!half->hasBits())
            break;
        read = half;
        // Positions in the copy are half as large, so steps and translation shrink together. This
        // changes walkInverse only; the owner's inverse stays whole for the next build.
        m.fx = { m.fx.a / 2, m.fx.b / 2, m.fx.c / 2, m.fx.d / 2 };
        m.tx /= 2;
        m.ty /= 2;
        ++d.halvings;
        l /= 2;
    }
    return read;
}

} // namespace

// An unchecked cast: the source must already be of the bitmap kind.
BitmapFillData& bitmapDataOf(RColor& source) { return *static_cast<BitmapFillData*>(source.kindData); }

// Stores the fill's parameters but neither locks the bitmap nor sets the inverse. The owner must
// store the inverse before buildBitmap runs.
void setupBitmap(RColor& source, const ColorTransform* transform, SBitmapCore* bitmap, const MATRIX& fillMatrix,
    bool clipped, bool smoothed)
{
    // No colour, and see-through until the bitmap says otherwise.
    source.color = {};
    source.seeThrough = 1;
    // Without pixels the fill is an empty solid.
    if (!bitmap || bitmap->width() == 0 || bitmap->height() == 0) {
        RColor::setKind(source, ColorKind::Solid);
        return;
    }
    // The kind must be set before the data block is fetched, because bitmapDataOf casts whatever
    // kindData points to.
    RColor::setKind(source, ColorKind::Bitmap);
    BitmapFillData& d = bitmapDataOf(source);
    d.fillMatrix = fillMatrix;
    d.bitmap = bitmap;
    d.style = uint8_t(BitmapFillData::kStyleBase | (clipped ? BitmapFillData::kClipped : 0)
        | (smoothed ? 0 : BitmapFillData::kNotSmoothed));
    d.transform = transform ? *transform : ColorTransform {};
    // Opaque only for a bitmap without alpha under a transform that keeps
    // alpha whole.
    if (bitmap->hasAlpha()) {
        source.seeThrough = 1;
    } else {
        const ColorTransform& t = d.transform;
        // Full alpha can only drop through a multiplier below 256 or a negative addend. So aMul =
        // 128 makes the fill see-through, while aMul = 256 with aAdd = 10 leaves it opaque.
        source.seeThrough = t.kind != ColorTransform::kIdentity && (t.terms.aMul < 256 || t.terms.aAdd < 0) ? 1 : 0;
    }
}

// The order matters: halving settles which bitmap is read and its matrix, locking fills the fetch
// state, and only then can steps, colour table, biases and fetchers be chosen. Success leaves the
// bitmap locked until releaseBitmap.
bool buildBitmap(RColor& source, int32_t targetFormat, const RasterSettings& settings, BitmapCache* cache)
{
    BitmapFillData& d = bitmapDataOf(source);
    SBitmapCore* bitmap = d.bitmap;
    if (!bitmapUsable(bitmap))
        return false;
    source.fill = bitmapFill;
    source.span = source.seeThrough ? bitmapSpanTransparent : bitmapSpanOpaque;
    source.pixel = bitmapPixel;
    // Starts from the owner's inverse on each build, so halvings of an earlier build do not add
    // up.
    d.walkInverse = d.inverse;
    d.halvings = 0;
    SBitmapCore* read = halve(d, bitmap, cache);
    // A bitmap that cannot be locked for reading paints nothing.
    BitmapFetchState& f = d.fetch;
    // A fill that is not clipped repeats, hence the negated flag.
    if (!lockForFetch(source, read, !d.clipped(), f, d.locked, d.handle)) {
        source.seeThrough = 1;
        return false;
    }
    // The walk's steps and the colour table; the fetchers follow.
    const MATRIX& m = d.walkInverse;
    // Must follow lockForFetch, which resets the steps to zero, and halve, which may have scaled
    // them.
    f.a = m.fx.a;
    f.b = m.fx.b;
    f.c = m.fx.c;
    f.d = m.fx.d;
    // Frees the table of an earlier build. The new one may be null, which the tests below take as
    // no colour change.
    delete d.colorTable;
    d.colorTable = makeColorTable(settings.contentVersion, d.transform, source.seeThrough != 0);
    d.direct = nullptr;
    d.sampling = 0;
    d.biasX = d.biasY = 0;
    bool version8 = versions::samplesAtPixelCentres(settings.contentVersion);
    // From version 8 on samples are taken at pixel centres.
    if (version8) {
        // The quality flag and the sampling bit share the value 4, so masking is enough to carry
        // it over.
        d.sampling = uint8_t(BitmapFillData::kCentreOffsets | (settings.qualityFlags & kQualityBest));
        // Takes the most negative step, or 0. With a = -0x10000 the bias starts at -0x10000, and
        // the half step added later brings it to -0x8000, the centre of the mirrored pixel.
        d.biasX = std::min({ f.a, f.c, 0 });
        d.biasY = std::min({ f.b, f.d, 0 });
    }
    f.bestQuality = d.sampling & BitmapFillData::kBestQuality;
    auto growBiases = [&] {
        if (version8) {
            d.biasX += nearest(norm(f.a, f.c) * 0.5);
            d.biasY += nearest(norm(f.b, f.d) * 0.5);
        }
    };
    if (f.format == 6) {
        // External bitmaps are sampled nearest.
        d.sampling = 0;
        d.wide = wideNearestFetcher(6);
        // Direct fetchers write straight into the row and apply no colour table, so they are
        // chosen only when there is none.
        if (!d.colorTable)
            d.direct = directFetcher(targetFormat, 6);
        growBiases();
    } else {
        // Other formats are smoothed when the quality and the fill allow it and
        // the matrix is more than a whole-pixel translation.
        bool smooth = (settings.qualityFlags & kQualitySmoothing) && !(d.style & BitmapFillData::kNotSmoothed)
            && (!nearIdentity(m) || (version8 && ((m.tx & 0xffff) || (m.ty & 0xffff))));
        // From version 8 on a fraction in the translation alone is enough: an unscaled matrix with
        // tx = 0x8000 is smoothed, but with tx = 0x20000 it is not.
        if (smooth) {
            d.sampling |= BitmapFillData::kBilinear;
            d.wide = wideBilinearFetcher(f.format);
            if (version8) {
                // Half a step forward and half a bitmap pixel back, since blending starts from the
                // upper-left neighbour. A step of 0x20000 adds 0x8000, one of 0x8000 subtracts
                // 0x4000, and 0x10000 changes nothing.
                d.biasX -= nearest((65536.0 - norm(f.a, f.c)) * 0.5);
                d.biasY -= nearest((65536.0 - norm(f.b, f.d)) * 0.5);
            }
            // Best quality is excluded because the direct bilinear fetcher never switches to the
            // area sampler.
            if (targetFormat != kRasterFormat16 && directBilinearFetcher(f.format)
                && !(settings.qualityFlags & kQualityBest) && !d.colorTable)
                d.direct = directBilinearFetcher(f.format);
        } else {
            d.wide = wideNearestFetcher(f.format);
            if (!d.colorTable)
                d.direct = directFetcher(targetFormat, f.format);
            growBiases();
        }
    }
    // A 32-bit row read one pixel a step, unsmoothed and without colour
    // table, is composited straight from the bitmap.
    if (source.span == bitmapSpanTransparent && f.a == 0x10000 && f.b == 0 && !(d.sampling & BitmapFillData::kBilinear)
        && !d.colorTable && f.format == 5)
        source.span = bitmapSpanUnscaled;
    return true;
}

void releaseBitmap(RColor& source)
{
    BitmapFillData& d = bitmapDataOf(source);
    unlockFetch(d.locked, d.handle, d.colorTable, d.fetch);
}

bool bitmapUsable(const SBitmapCore* bitmap)
{
    if (!bitmap)
        return false;
    // A format 6 bitmap counts only by its provider. For others a cache entry will do, even while
    // there are no pixels yet.
    return bitmap->format() == 6 ? bitmap->externalSource() != nullptr : (bitmap->hasBits() || bitmap->cacheItem());
}

bool lockForFetch(RColor& source, SBitmapCore* read, bool repeat, BitmapFetchState& f, SBitmapCore*& locked,
    SBitmapCoreHandle*& handle)
{
    if (BitmapCacheItem* item = read->cacheItem(); item && item->cache())
        item->touch();
    read->lockBits(false);
    int32_t format = read->format();
    // Pixels are tested after locking. On failure 'locked' and 'handle' are not written, so the
    // lock has to be undone here.
    if (format != 6 && !read->getBits()) {
        read->unlockBits();
        return false;
    }
    // From here on the caller holds both the lock and the handle, and must give them back through
    // unlockFetch.
    locked = read;
    handle = read->acquireHandle();
    f = {};
    f.owner = &source;
    f.bitmap = read;
    f.provider = read->externalSourceField();
    f.bits = format == 6 ? nullptr : read->getBits();
    f.rowBytes = read->rowBytes();
    f.width = read->width();
    f.height = read->height();
    f.format = format;
    // The colours begin at the table's second entry, so pixel value 0 reads entry 1. Moving the
    // pointer once spares the fetchers the addition.
    f.palette = format == 3 ? read->getColorTable() + 1 : nullptr;
    f.repeat = repeat;
    return true;
}

void unlockFetch(SBitmapCore*& locked, SBitmapCoreHandle*& handle, ColorTable*& table, BitmapFetchState& fetch)
{
    // Each pointer is tested and then cleared, so calling this again, or after a failed lock,
    // releases nothing twice.
    if (locked) {
        locked->unlockBits();
        locked = nullptr;
    }
    if (handle) {
        SBitmapCoreHandle::release(handle, false);
        handle = nullptr;
    }
    delete table;
    table = nullptr;
    // Drops the pixel and palette pointers too, which must not be read once the lock is gone.
    fetch = {};
}

} // namespace render
