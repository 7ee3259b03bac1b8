// Compositing a stack of colours over a span: solids at the bottom are
// combined once, the other colours composite upward through their span
// procedures (layered colours through their layer stack; gradients over one
// pixel through their pixel entries).

#include "render/raster/color/Gradient.h"
#include "render/raster/context/RasterContext.h"

#include <algorithm>

namespace render {

namespace {

bool isPlainSolid(const RColor& c) { return c.kind == ColorKind::Solid && !c.layerStack; }

} // namespace

void presetOpaqueWhite(const RasterRow&, int32_t x0, int32_t x1, RPixel* out)
{
    fillPixels(out, x1 - x0, RPixel { 255, 255, 255, 255 });
}

void presetTransparent(const RasterRow&, int32_t x0, int32_t x1, RPixel* out) { fillPixels(out, x1 - x0, RPixel {}); }

void RasterContext::compositeStack(RColor* const* colors, int32_t n, int32_t x0, int32_t x1, RPixel* out,
    bool underTransparent)
{
    const RColor& bottom = *colors[n - 1];
    int32_t next = n - 1;   // the next colour to draw, bottom up
    if (bottom.seeThrough || bottom.layerStack || bottom.kind == ColorKind::SubpixelGlyphs) {
        if (underTransparent || bottom.kind == ColorKind::Clear)
            presetTransparent(m_row, x0, x1, out);
        else
            (underReader ? underReader : presetOpaqueWhite)(m_row, x0, x1, out);
    } else if (isPlainSolid(bottom)) {
        RPixel value = bottom.color;
        for (next = n - 2; next >= 0 && isPlainSolid(*colors[next]); --next)
            value = overPixel(colors[next]->color, value);
        fillPixels(out, x1 - x0, value);
    } else {
        // An opaque colour that cannot draw (a gradient without its ramp)
        // leaves the span clear.
        fillPixels(out, x1 - x0, RPixel {});
    }
    while (next >= 0) {
        RColor& c = *colors[next];
        if (c.layerStack) {
            next = paintLayered(colors, next + 1, x0, x1, out, -1) - 1;
            continue;
        }
        // One pixel (a partial pixel's stack): a gradient without its
        // span procedure's set-up.
        if (!(x1 - x0 == 1 && c.kind == ColorKind::Gradient && gradientSpanPixel(c, x0, *out)))
            c.span(c, x0, x1, out);
        --next;
    }
}

void RasterContext::paintSpanStack(int32_t x0, int32_t x1, RColor* const* colors, int32_t n)
{
    const RColor& bottom = *colors[n - 1];
    if (bottom.seeThrough == 0 && isPlainSolid(bottom)) {
        // Plain solids all the way down to an opaque one: compositeStack's
        // value for every pixel, written at once.
        RPixel value = bottom.color;
        int32_t next = n - 2;
        for (; next >= 0 && isPlainSolid(*colors[next]); --next)
            value = overPixel(colors[next]->color, value);
        if (next < 0) {
            paintConstant(x0, x1, value);
            return;
        }
    }
    SpanPixels pixels;
    for (int32_t at = x0; at < x1; at += kMaxSpan) {
        int32_t end = std::min(x1, at + kMaxSpan);
        compositeStack(colors, n, at, end, pixels, false);
        m_row.writer(m_row, at, end, pixels, false);
    }
}

} // namespace render
