// The shader filter's application: a bordered copy of the source as the
// program's first input, the destination rectangle in bands, and per band
// one interpreter instance run four pixels a step, then over the columns
// left at the right edge.

#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/filters/FilterBands.h"
#include "render/bitmaps/filters/FilterHost.h"
#include "render/bitmaps/filters/ShaderEffect.h"
#include "render/bitmaps/pixelops/PixelAddress.h"
#include "render/bitmaps/pixelops/StoreBlit.h"

namespace render {

namespace {

bool isThirtyTwoBit(const LockablePixelStore& s) { return s.format() == kStoreArgbOpaque || s.format() == kStoreArgb; }

} // namespace

bool ShaderEffect::applyToStores(FilterHost& host, LockablePixelStore* source, const SRECT& sourceRect,
                                 LockablePixelStore* destination, const SRECT& destinationRect,
                                 const SRECT& sourceBounds, const FilterScale& scale)
{
    if (!source || !destination)
        return false;
    // The source inside a transparent one-pixel frame.
    int32_t w = source->width(), h = source->height();
    std::unique_ptr<LockablePixelStore> copy =
        host.createBitmapSurface(w + 2, h + 2, source->format(), FilterHost::kTemporarySurface);
    if (!copy || !copy->lock(nullptr, 0))
        return false;
    const PixelRect frame[4] = { { 0, w + 2, 0, 1 }, { 0, 1, 0, h + 2 }, { 0, w + 2, h + 1, h + 2 },
                                 { w + 1, w + 2, 0, h + 2 } };
    for (const PixelRect& side : frame)
        copy->clearRect(&side);
    copy->unlock(false);
    copyPixels(*source, storeBounds(*source), *copy, { 1, 1 });
    // The framed copy feeds the bands.
    if (!lockFilterStores(*copy, *destination, destinationRect))
        return false;
    renderFilterBands(host, *this,
                      { copy.get(), sourceRect, destination, destinationRect, sourceBounds, scale, {}, nullptr });
    destination->unlock(false);
    copy->unlock(false);
    return true;
}

bool ShaderEffect::renderPixels(FilterHost&, const FilterBand& band)
{
    // The working region (the program reads its input by coordinate).
    if (!band.source || !band.destination)
        return false;
    const SRECT& r = band.destinationRect;
    SRECT moved { r.xmin + leftExtension, r.xmax + leftExtension, r.ymin + topExtension, r.ymax + topExtension };
    SRECT p;
    SRECT::intersect(p, moved, storeBounds(*band.destination));
    if (p.isEmpty())
        return true;
    // 32-bit stores with a program; a band outside memory is left as it is.
    if (!isThirtyTwoBit(*band.source) || !isThirtyTwoBit(*band.destination) || !m_program)
        return false;
    if (!isCpuStore(*band.source) || !isCpuStore(*band.destination))
        return true;
    // A fresh interpreter instance for the band.
    std::unique_ptr<ShaderInstance> instance = m_program->createInstance(m_owner);
    if (!instance)
        return false;
    // The source is the framed copy's inside, so one pixel beyond each
    // edge reads transparent.
    ShaderImage input;
    input.pixels = pixelAddress(*band.source, { 1, 1, 1, 1 }, &input.pitch);
    input.width = band.source->width() - 2;
    input.height = band.source->height() - 2;
    input.format = band.source->format();
    // The destination pixels of the working region.
    ShaderImage output;
    output.pixels = pixelAddress(*band.destination, p, &output.pitch);
    output.width = band.destination->width();
    output.height = band.destination->height();
    output.format = band.destination->format();
    if (!input.pixels || !output.pixels)
        return false;
    instance->setInputImage(0, input);
    // Four pixels a step, then the one to three columns left.
    int32_t width = p.xmax - p.xmin, rows = p.ymax - p.ymin, whole = width & ~3;
    float x = float(p.xmin - leftExtension) + 0.5f, y = float(p.ymin - topExtension) + 0.5f;
    auto span = [&](int32_t from, int32_t columns, int32_t lanes) {
        ShaderImage at = output;
        at.pixels += 4 * int64_t(from);
        instance->setOutputImage(at);
        instance->setCoordinates(0, x + float(from), y);
        instance->setCoordinates(1, -0.5f + float(from), -0.5f);
        instance->runSpan(columns, rows, lanes);
    };
    if (whole > 0)
        span(0, whole, 4);
    if (width > whole)
        span(whole, width - whole, width - whole);
    return true;
}

} // namespace render
