#pragma once
// Helpers of the distance-field tests: outlines built from element lists,
// prepared outlines and images that free themselves, and a rasterizer over
// the C heap.

#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/distance/DistanceFieldRasterizer.h"
#include "text/engine/fonts/distance/GlyphImage.h"

#include <algorithm>
#include <vector>

namespace fontengine::distance::testing {

inline OutlineElement moveTo(float x, float y) { return {ElementType::Move, x, y, 0, 0}; }
inline OutlineElement lineTo(float x, float y) { return {ElementType::Line, x, y, 0, 0}; }
inline OutlineElement quadTo(float cx, float cy, float x, float y) { return {ElementType::Quadratic, x, y, cx, cy}; }

// An outline over its own elements; the box is the points' box unless set.
struct Outline {
    std::vector<OutlineElement> elements;
    GlyphOutline outline;
    explicit Outline(std::vector<OutlineElement> e, float emScale = 1000) : elements(std::move(e))
    {
        outline.emScale = emScale;
        outline.elementCount = int32_t(elements.size());
        outline.elements = elements.data();
        if (elements.empty())
            return;
        outline.xMin = outline.xMax = elements[0].x;
        outline.yMin = outline.yMax = elements[0].y;
        for (const OutlineElement& p : elements) {
            outline.xMin = std::min(outline.xMin, p.x);
            outline.xMax = std::max(outline.xMax, p.x);
            outline.yMin = std::min(outline.yMin, p.y);
            outline.yMax = std::max(outline.yMax, p.y);
        }
    }
};

// A closed rectangle, clockwise or counter-clockwise (y upwards).
inline std::vector<OutlineElement> rectangle(float x0, float y0, float x1, float y1, bool reversed = false)
{
    if (reversed)
        return {moveTo(x0, y0), lineTo(x0, y1), lineTo(x1, y1), lineTo(x1, y0), lineTo(x0, y0)};
    return {moveTo(x0, y0), lineTo(x1, y0), lineTo(x1, y1), lineTo(x0, y1), lineTo(x0, y0)};
}

inline std::vector<OutlineElement> operator+(std::vector<OutlineElement> a, const std::vector<OutlineElement>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Rasterizer {
    DistanceFieldRasterizer* r = DistanceFieldRasterizer::create(systemHeapContext(), nullptr);
    ~Rasterizer() { DistanceFieldRasterizer::destroy(r); }
    DistanceFieldRasterizer* operator->() const { return r; }
};

struct Prepared {
    DistanceFieldRasterizer* r;
    PreparedGlyphOutline* p;
    Prepared(DistanceFieldRasterizer* rasterizer, const GlyphOutline& o) : r(rasterizer), p(rasterizer->prepareOutline(&o)) {}
    ~Prepared() { r->freePrepared(p); }
    const PreparedGlyphOutline* operator->() const { return p; }
};

struct Image {
    GlyphImage* image;
    Image(uint16_t format, uint16_t w, uint16_t h)
        : image(GlyphImage::create(systemHeapContext(), format, w, h, 0)) {}
    ~Image() { GlyphImage::destroy(systemHeapContext(), image); }
    uint8_t grey(int x, int y) const { return image->pixels[size_t(y) * image->width + size_t(x)]; }
    uint32_t argb(int x, int y) const { return image->argbAt(x, y); }
};

// Render parameters mapping normalized space to pixels by 'scale' (y
// downwards when 'flip'), translated by (dx, dy).
inline RenderParameters scaled(double scale, double dx, double dy, int32_t mode = 0, bool flip = false)
{
    RenderParameters p;
    p.xx = scale;
    p.yy = flip ? -scale : scale;
    p.x0 = dx;
    p.y0 = dy;
    p.subPixelMode = mode;
    return p;
}

} // namespace fontengine::distance::testing
