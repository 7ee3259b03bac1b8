// Compositing a stack of colours over a span: solids at the bottom are
// combined once (once for every use of a stack record, which holds them
// combined), the other colours composite upward through their span
// procedures (layered colours through their layer stack; gradients over one
// pixel through their pixel entries); the partial pixels' stacks summed.

#include "render/raster/color/Gradient.h"
#include "render/raster/context/PixelRun.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/walk/PlainSolids.h"

#include <algorithm>

namespace render {

void presetOpaqueWhite(const RasterRow&, int32_t x0, int32_t x1, RPixel* out)
{
    fillPixels(out, x1 - x0, RPixel { 255, 255, 255, 255 });
}

void presetTransparent(const RasterRow&, int32_t x0, int32_t x1, RPixel* out) { fillPixels(out, x1 - x0, RPixel {}); }

// Colours next, next - 1, ..., 0 of the stack over 'out'.
[[gnu::always_inline]] inline void RasterContext::compositeAbove(RColor* const* colors, int32_t next, int32_t x0, int32_t x1,
    RPixel* out)
{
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
        next = foldPlainSolids(colors, n - 2, value);
        fillPixels(out, x1 - x0, value);
    } else {
        // An opaque colour that cannot draw (a gradient without its ramp)
        // leaves the span clear.
        fillPixels(out, x1 - x0, RPixel {});
    }
    compositeAbove(colors, next, x0, x1, out);
}

// The records live in the record pool, written by their context alone:
// what a record's fold is is learnt on its first composite.
void RasterContext::compositeRecord(const StackRecord& record, int32_t x0, int32_t x1, RPixel* out)
{
    learnBottomFold(const_cast<StackRecord&>(record));
    if (!(record.flags & StackRecord::kFoldsBottom)) {
        compositeStack(record.colors, record.count, x0, x1, out, !(record.flags & StackRecord::kNeedsBackdrop));
        return;
    }
    fillPixels(out, x1 - x0, record.solid);
    compositeAbove(record.colors, record.above - 1, x0, x1, out);
}

[[gnu::always_inline]] inline RPixel RasterContext::compositeRecordPixel(const StackRecord& record, int32_t x)
{
    learnBottomFold(const_cast<StackRecord&>(record));
    RPixel pixel;
    if (!(record.flags & StackRecord::kFoldsBottom)) {
        compositeStack(record.colors, record.count, x, x + 1, &pixel, !(record.flags & StackRecord::kNeedsBackdrop));
        return pixel;
    }
    pixel = record.solid;
    compositeAbove(record.colors, record.above - 1, x, x + 1, &pixel);
    return pixel;
}

// The partial pixel's stacks, each composited once and added with the
// sub-samples it covers.
void RasterContext::compositePixelStacks()
{
    int32_t x = accumulatorX;
    const bool vector = simdAvailable();
    for (int32_t i = 0; i < pixelStackCount; ++i)
        addWeightedLanes(accumulator, compositeRecordPixel(*pixelStacks[i].record, x), pixelStacks[i].weight, vector);
    pixelStackCount = 0;
}

void RasterContext::paintSpanStack(int32_t x0, int32_t x1, RColor* const* colors, int32_t n)
{
    const RColor& bottom = *colors[n - 1];
    if (bottom.seeThrough == 0 && isPlainSolid(bottom)) {
        // Plain solids all the way down to an opaque one: compositeStack's
        // value for every pixel, written at once.
        RPixel value = bottom.color;
        if (foldPlainSolids(colors, n - 2, value) < 0) {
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

void RasterContext::paintRecordSpan(int32_t x0, int32_t x1, const StackRecord& record)
{
    learnBottomFold(const_cast<StackRecord&>(record));
    if ((record.flags & StackRecord::kFoldsBottom) && record.above == 0) {
        paintConstant(x0, x1, record.solid);
        return;
    }
    if (!(record.flags & StackRecord::kFoldsBottom)) {
        paintSpanStack(x0, x1, record.colors, record.count);
        return;
    }
    SpanPixels pixels;
    for (int32_t at = x0; at < x1; at += kMaxSpan) {
        int32_t end = std::min(x1, at + kMaxSpan);
        compositeRecord(record, at, end, pixels);
        m_row.writer(m_row, at, end, pixels, false);
    }
}

} // namespace render
