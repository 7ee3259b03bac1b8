#pragma once
// Grey glyph runs in GPU rendering: images become coloured quads of the
// renderer's quad atlas, outline glyphs are handed to the renderer. The GPU
// renderer of render/gpu implements it.

#include <cstdint>

namespace render {

class GlyphImageRun;
class GlyphRasterContext;
struct GlyphImage;
struct OutlineGlyph;

struct GlyphQuadBounds {
    int32_t xmin, xmax, ymin, ymax;
};

class GpuQuadAtlas {
public:
    virtual ~GpuQuadAtlas() = default;
    // Queues the image as a quad in 'argb'; the atlas takes its own
    // reference on an image it has not seen, through 'owner' (the glyph
    // renderer that made it) or, without one, on the image's own count.
    virtual void addQuad(GlyphImage* image, GlyphRasterContext* owner, const GlyphQuadBounds& bounds, uint32_t argb) = 0;
};

class GlyphGpuRenderer {
public:
    virtual ~GlyphGpuRenderer() = default;
    // Made on first use; null when it cannot be made.
    virtual GpuQuadAtlas* quadAtlas() = 0;
    // Builds (or finds) the glyph's shape and draws it filled in its colour
    // through its matrix.
    virtual void drawOutlineGlyph(const OutlineGlyph& glyph) = 0;
};

// The run's images as quads (rendering missing ones first), then its
// outline glyphs. Without a renderer, or without an atlas when the run has
// glyphs, nothing is drawn. The caller flushes the atlas. A run made for a
// software target holds premultiplied colours ('premultiplied'): the
// quads get the colours back as they were.
void drawGlyphsOnGpu(GlyphImageRun& run, GlyphGpuRenderer* renderer, bool premultiplied = false);

} // namespace render
