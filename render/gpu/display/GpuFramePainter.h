#pragma once
// The painter of a "gpu" frame: the display list's own painter (the
// software rasteriser into the frame layer) with the shapes the GPU
// renderer draws as well as the rasteriser taken out of it. Those are
// whole bitmaps drawn through their own rectangle, scaled along the axes
// onto whole pixels (under any colour transform, smoothed or not), and
// opaque solid rectangles on whole pixels, outside clips and blend
// groups: the frame is single-sample, so a side through a pixel would
// lose the rasteriser's partial coverage. Before such
// a shape the rasteriser paints what it holds and the layer goes onto the
// screen; the renderer draws the shape into the screen, clipped to the
// dirty rectangles, and what it drew is read back into the layer, so that
// the rasteriser paints what comes later over it and the layer stays the
// whole frame. Shape and morph definitions the render walk offers outside
// clips and blend groups are drawn by the renderer from their tessellated
// records in the same way, and so are the nodes' drawing lists, from
// their commands, and static texts' outline glyphs, from their fonts'
// records. Grey glyph runs (distance-field text) whose
// glyphs are all images go to the renderer's quad atlas, each image
// uploaded once to a page and drawn as a quad in the run's colour.
// Device-font runs go to the run texture cache: each run rendered once
// into coverage and drawn from its texture while it is unchanged.

#include "player/display/list/DisplayPainter.h"
#include "player/display/renderpass/DeviceTextRuns.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace render {

class GLTexture;
class GpuFilterRunner;
class GpuModeDisplayContext;
struct REdge;

namespace gpu {
class GpuDisplayRenderer;
class TextRunTextureCache;
}

// Bitmap pixels to target pixels for a bitmap the GPU draws: the inverse
// of its fill's fixed inverse (target pixel to bitmap 16.16).
struct GpuBitmapPlacement {
    double a, b, c, d, tx, ty; // x' = a x + c y + tx, y' = b x + d y + ty
    bool valid = false;
};

class GpuFramePainter final : public coreplayer::DisplayPainter, private coreplayer::DeviceTextRuns {
public:
    explicit GpuFramePainter(GpuModeDisplayContext& context);
    ~GpuFramePainter() override;

    // The painter the shapes the GPU does not draw go to.
    void wrap(coreplayer::DisplayPainter& inner) { m_inner = &inner; }

    void attach(LockablePixelStore& store, const SRECT& bounds, const SRECT* rects, int32_t count, int32_t antialias) override;
    void detach() override;
    int32_t antialias() const override { return m_inner->antialias(); }
    bool intersectsDirtyRects(const coreplayer::SubsampleRect& rect) const override { return m_inner->intersectsDirtyRects(rect); }
    bool addShape(REdge* edges, RColor* colors, uintptr_t clip, const coreplayer::BlendStack* blend) override;
    void addClipEdges(REdge* edges) override;
    void nextLayer(const coreplayer::BlendStack& blend) override;
    bool drawsThroughDisplay() const override { return m_inner->drawsThroughDisplay(); }
    void paint() override
    {
        finishGpuDraws();
        m_inner->paint();
    }
    // Whoever asks for the context may write into the layer through it.
    RasterContext* rasterContext() override
    {
        finishGpuDraws();
        m_layerAhead = true;
        return m_inner->rasterContext();
    }

    // Colour sources are built against the rasteriser's context without
    // touching the layer.
    RasterContext* colourContext() override { return m_inner->colourContext(); }

    // A definition's tessellated entry under the node's state, clipped to
    // the dirty rectangles and read back; false leaves it to the edges.
    bool drawDefinition(const coreplayer::DefinitionDraw& draw) override;
    bool takesDefinitions() const override { return m_drawsDefinitions && m_layer; }

    // A filtered node's pixels uploaded into a layer and its chain run onto
    // the screen over the dirty rectangles it reaches, read back with the
    // draws after it; false leaves the
    // node to its filter store.
    GpuFilterRunner* gpuFilterRunner() override;
    bool drawFiltered(LockablePixelStore& pixels, int32_t width, int32_t height, const coreplayer::SubsampleRect& area,
        coreplayer::GpuFilteredDraw& draw) override;
    // Device-font runs onto the screen from their textures, each read back
    // into the layer at once (the field's rectangles and lines that follow
    // are painted into the layer).
    coreplayer::DeviceTextRuns* deviceTextRuns() override { return m_layer ? this : nullptr; }
    // Before the renderer goes: the run textures are its.
    void dropTextRuns();

    // Whether definitions are offered to the renderer (off: the edges
    // paint them). On by default. The renderer's shapes are drawn through a
    // four-sample layer (the most the platform offers), the rasteriser's
    // with sixteen sub-samples, so high-contrast edge pixels differ by up
    // to about half the contrast; the layer's resolve and read-back cost
    // more than the rasteriser's paint on a software GL.
    void setDrawsDefinitions(bool on) { m_drawsDefinitions = on; }
    bool drawsDefinitions() const { return m_drawsDefinitions; }
    // Whether drawing lists are among them (off: their edges paint them).
    // On by default.
    void setDrawsDrawingLists(bool on) { m_drawsDrawingLists = on; }

    // Shapes the renderer drew since the context was made, and the glyph
    // runs, drawing lists and static texts among them.
    int64_t gpuDraws() const { return m_gpuDraws; }
    int64_t gpuGlyphRuns() const { return m_gpuGlyphRuns; }
    int64_t gpuDrawings() const { return m_gpuDrawings; }
    int64_t gpuTexts() const { return m_gpuTexts; }
    int64_t gpuFilteredNodes() const { return m_gpuFiltered; }
    int64_t gpuTextRuns() const { return m_gpuTextRuns; }
    uint64_t textRunUploads() const;

private:
    bool drawRun(const coreplayer::DeviceTextRun& run, int32_t x, int32_t y, uint32_t argb, const SRECT& clip,
        const Render& render) override;

    enum class GpuShape { None,
        Bitmap,
        Rectangle };
    // A bitmap's placement comes back in 'placement'.
    GpuShape classify(REdge* edges, RColor* colors, uintptr_t clip, const coreplayer::BlendStack* blend, SRECT& area,
        GpuBitmapPlacement& placement) const;
    // The renderer's frame on the screen with the layer under it.
    gpu::GpuDisplayRenderer* startGpuDraw();
    bool drawBitmap(gpu::GpuDisplayRenderer& renderer, RColor& colors, const GpuBitmapPlacement& p);
    // The shape's grey glyph run when the renderer can draw it: one run of
    // images, over everything else of the shape, outside clips and blends.
    RColor* topGlyphRun(REdge* edges, RColor* colors, uintptr_t clip, const coreplayer::BlendStack* blend) const;
    // The rest of the shape to the rasteriser, then the run's glyphs
    // through the atlas (by the rasteriser when the renderer cannot).
    bool addGlyphShape(REdge* edges, RColor* colors, uintptr_t clip, const coreplayer::BlendStack* blend, RColor& glyphs);
    // Hands the rasteriser the edges of the shape that belong to 'glyphs'
    // (ofGlyphs) or the others; the edge list is left as it was.
    bool addWithEdges(REdge* edges, RColor* colors, uintptr_t clip, const coreplayer::BlendStack* blend, const RColor* glyphs,
        bool ofGlyphs);
    // The run's glyphs as atlas quads over each dirty rectangle within the
    // run's 'area' (sub-samples); false when the renderer has no atlas.
    bool drawGlyphs(gpu::GpuDisplayRenderer& renderer, RColor& colors, const SRECT& area);
    // Reads 'area' (sub-samples) of the screen back into the layer; false
    // when it cannot be read.
    bool readBack(const SRECT& area);
    // Consecutive definitions are drawn into one multisampled layer (the
    // screen has one sample a pixel) over the dirty rectangles; before
    // anything else is drawn it goes onto the screen and what it covered is
    // read back. False when the read-back failed: those shapes are missing
    // from this frame's layer.
    bool finishDefinitions();
    // Consecutive glyph runs and filtered nodes are drawn onto the screen
    // and what they cover is read back once, before the rasteriser paints
    // again; false when the read-back failed (those draws are missing from
    // the layer).
    bool finishReadBack();
    bool finishGpuDraws()
    {
        const bool definitions = finishDefinitions();
        return finishReadBack() && definitions;
    }

    GpuModeDisplayContext& m_context;
    coreplayer::DisplayPainter* m_inner = nullptr;
    GLTexture* m_layer = nullptr;
    SRECT m_bounds;
    SRECT m_rects[3];
    int32_t m_rectCount = 0;
    // The dirty rectangles as pieces that do not overlap.
    std::vector<SRECT> m_pieces;
    int32_t m_antialias = 1;
    bool m_inFrame = false;
    // The layer holds what the screen does not: the rasteriser painted
    // since the layer last went onto the screen.
    bool m_layerAhead = true;
    // The definitions' layer is open; what they cover (sub-samples).
    bool m_drawsDefinitions = true;
    bool m_drawsDrawingLists = true;
    bool m_definitionLayer = false;
    SRECT m_definitionArea;
    bool m_readBackPending = false;
    SRECT m_readBackArea;
    int64_t m_gpuDraws = 0;
    int64_t m_gpuGlyphRuns = 0;
    int64_t m_gpuDrawings = 0;
    int64_t m_gpuTexts = 0;
    int64_t m_gpuFiltered = 0;
    // The run cache's scratch store, whose pixels are its budget.
    static constexpr int32_t kTextRunStoreWidth = 2048;
    static constexpr int32_t kTextRunStoreHeight = 512;
    int64_t m_gpuTextRuns = 0;
    std::unique_ptr<gpu::TextRunTextureCache> m_textRuns;
    gpu::GpuDisplayRenderer* m_textRunsRenderer = nullptr;
    uint64_t m_droppedUploads = 0;
};

} // namespace render
