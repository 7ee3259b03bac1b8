/*
 * Walks a glyph run for GPU drawing: each record gets its image if it lacks one and is queued as a
 * quad, then the outline glyphs go to the renderer.
 */
#include "render/raster/glyphs/GlyphGpu.h"

#include "render/raster/glyphs/GlyphImage.h"
#include "render/raster/glyphs/GlyphImageRun.h"

namespace render {

void drawGlyphsOnGpu(GlyphImageRun& run, GlyphGpuRenderer* renderer, bool premultiplied)
{
    if (!renderer)
        return;
    if (run.count > 0) {
        GpuQuadAtlas* atlas = renderer->quadAtlas();
        if (!atlas)
            return;
        for (int32_t i = 0; i < run.count; ++i) {
            // Taken through the index, so the quads follow the sorted order once the run is
            // sorted.
            GlyphRecord& r = *run.index[i].record;
            if (run.glyphContext && !r.image)
                run.glyphContext->renderImage(run, r);
            // Rendering may leave a record without an image; such glyphs and empty images make no
            // quad.
            if (r.image && r.image->width && r.image->height)
                atlas->addQuad(r.image, run.glyphContext, { r.xmin, r.xmax, r.ymin, r.ymax },
                    premultiplied ? straightGlyphColour(r.colour) : r.colour);
        }
    }
    for (int32_t i = 0; i < run.outlineCount; ++i)
        renderer->drawOutlineGlyph(run.outlines[i]);
}

} // namespace render
