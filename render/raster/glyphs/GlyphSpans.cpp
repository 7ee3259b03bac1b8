/*
 * Drives the GlyphImageRun composite loops for a span or for one pixel, which is the span x to x +
 * 1 laid into a cleared source.color.
 */
#include "render/raster/glyphs/GlyphSpans.h"

#include "render/raster/color/RColor.h"
#include "render/raster/glyphs/GlyphImageRun.h"

#include <algorithm>

namespace render {

void subpixelGlyphSpan(RColor& source, int32_t x0, int32_t x1, RPixel* buffer)
{
    GlyphImageRun::compositeSubpixelSpan(source, x0, x1, buffer);
}

void subpixelGlyphPixel(RColor& source, int32_t x)
{
    source.color = {};
    GlyphImageRun::compositeSubpixelSpan(source, x, x + 1, &source.color);
}

void greyGlyphSpan(RColor& source, int32_t x0, int32_t x1, RPixel* buffer)
{
    if (source.seeThrough < 2) {
        GlyphImageRun::compositeGreySpan(source, x0, x1, buffer);
        return;
    }
    // Starts clear so mixSpan receives the glyphs alone. It holds kMaxSpan pixels, so x1 - x0 must
    // not exceed that.
    RPixel local[kMaxSpan] = {};
    GlyphImageRun::compositeGreySpan(source, x0, x1, local);
    RColor::mixSpan(source, local, buffer, x1 - x0);
}

void greyGlyphPixel(RColor& source, int32_t x)
{
    source.color = {};
    GlyphImageRun::compositeGreySpan(source, x, x + 1, &source.color);
}

} // namespace render
