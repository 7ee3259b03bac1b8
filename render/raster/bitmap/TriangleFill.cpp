/*
 * Paints runs of target pixels with a bitmap seen through a projective map. buildTriangleBitmap
 * has to run first: it locks the bitmap, fills the source's data block and points the source at
 * the fill, span and pixel procedures here. Those procedures get their pixels from generate and
 * differ in where the result goes: a row writer, a buffer or the source's own colour.
 * releaseTriangleBitmap hands the lock back.
 */
#include "render/raster/bitmap/TriangleFill.h"

#include "render/bitmaps/core/SBitmapCore.h"
#include "render/raster/color/RColor.h"
#include "render/raster/kernels/ColorTable.h"
#include "render/raster/primitives/RasterVersionRules.h"
#include "render/raster/rows/RowProcs.h"

#include <algorithm>

namespace render {

namespace {

const TriangleBitmapData& dataOf(const RColor& source)
{
    return *static_cast<const TriangleBitmapData*>(source.kindData);
}

// The run's source pixels into 'out'; false when the bitmap's format has
// no triangle sampler.
bool generate(const RColor& source, int32_t x0, int32_t x1, RPixel* out)
{
    const TriangleBitmapData& d = dataOf(source);
    const BitmapFetchState& f = d.fetch;
    const int32_t n = x1 - x0;
    if (f.height >= 2 && (f.format == 4 || f.format == 5)) {
        PerspectiveSpanState state;
        // The walk starts afresh from the map at this run's x0, so a row cut into several runs
        // carries nothing from one to the next.
        perspectiveSpanStart(d.map, float(source.row->y), float(x0), state);
        bool repeat = perspectiveRepeats(d.map);
        if (f.format == 4)
            perspectiveSpan16(state, f.bits, f.rowBytes, n, out, repeat);
        else
            perspectiveSpan32(state, f.bits, f.rowBytes, n, out, d.sampling & BitmapFillData::kBilinear, repeat);
    } else if (f.height == 1) {
        int32_t u = x0, v = 0;
        d.wide(f, u, v, n, out);
    } else {
        // 'out' is left as it was: triangleSpanOpaque then leaves its buffer unchanged, and
        // trianglePixel keeps the empty colour it set beforehand.
        return false;
    }
    if (d.colorTable)
        applyColorTable(*d.colorTable, out, n);
    return true;
}

} // namespace

TriangleBitmapData& triangleDataOf(RColor& source) { return *static_cast<TriangleBitmapData*>(source.kindData); }

bool buildTriangleBitmap(RColor& source, int32_t targetFormat, const RasterSettings& settings)
{
    TriangleBitmapData& d = triangleDataOf(source);
    SBitmapCore* bitmap = d.bitmap;
    if (!bitmapUsable(bitmap))
        return false;
    int32_t format = bitmap->format();
    source.fill = triangleFill;
    source.span = source.seeThrough ? triangleSpanTransparent : triangleSpanOpaque;
    source.pixel = trianglePixel;
    BitmapFetchState& f = d.fetch;
    if (!lockForFetch(source, bitmap, !(d.style & BitmapFillData::kClipped), f, d.locked, d.handle))
        return false;
    d.biasX = d.biasY = 0;
    delete d.colorTable;
    d.colorTable = makeColorTable(settings.contentVersion, d.transform, source.seeThrough != 0);
    // The best-quality bit is kept only for versions that sample at pixel centres; otherwise
    // sampling is 0 and f.bestQuality below comes out clear.
    d.sampling = versions::samplesAtPixelCentres(settings.contentVersion)
        ? uint8_t(BitmapFillData::kCentreOffsets | (settings.qualityFlags & kQualityBest))
        : 0;
    f.bestQuality = d.sampling & BitmapFillData::kBestQuality;
    d.direct = nullptr;
    // Any one of the three conditions forces nearest sampling. Only the other branch sets
    // kBilinear, which generate hands to the 32-bit kernel.
    if (format == 6 || !(settings.qualityFlags & kQualitySmoothing) || (d.style & BitmapFillData::kNotSmoothed)) {
        d.wide = wideNearestFetcher(format);
        if (!d.colorTable)
            d.direct = directFetcher(targetFormat, format);
    } else {
        d.sampling |= BitmapFillData::kBilinear;
        d.wide = wideBilinearFetcher(format);
    }
    return true;
}

void releaseTriangleBitmap(RColor& source)
{
    TriangleBitmapData& d = triangleDataOf(source);
    unlockFetch(d.locked, d.handle, d.colorTable, d.fetch);
}

void triangleSpanOpaque(RColor& source, int32_t x0, int32_t x1, RPixel* buffer) { generate(source, x0, x1, buffer); }

void triangleSpanTransparent(RColor& source, int32_t x0, int32_t x1, RPixel* buffer)
{
    // The run is not split here, so x1 - x0 must fit in SpanPixels.
    SpanPixels local;
    if (generate(source, x0, x1, local))
        RColor::mixSpan(source, local, buffer, x1 - x0);
}

void triangleFill(RColor& source, int32_t x0, int32_t x1, bool opaque)
{
    const RasterRow& row = *source.row;
    SpanPixels local;
    // Long runs go out in pieces of at most kMaxSpan: kMaxSpan + 1 pixels make one full piece and
    // one of a single pixel.
    for (int32_t at = x0; at < x1; at += kMaxSpan) {
        int32_t end = std::min(x1, at + kMaxSpan);
        if (generate(source, at, end, local))
            row.writer(row, at, end, local, opaque);
    }
}

void trianglePixel(RColor& source, int32_t x)
{
    source.color = {};
    generate(source, x, x + 1, &source.color);
}

} // namespace render
