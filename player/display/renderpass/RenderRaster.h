#pragma once
// What the render walk asks of the raster context it draws into: the
// dirty-rectangle test, shapes with their clip and blend stack, clip edges,
// layers, and an early paint. RasterContextPainter (list/) forwards these
// to a RasterContext; tests record them.
//
// Clip values of addShape: 0 none, kClipLevel for a clip at the outermost
// level, otherwise the clip colour source the shape is clipped by.

#include "player/display/renderpass/Units.h"
#include "render/raster/primitives/Matrix.h"

#include <cstdint>
#include <vector>

namespace render { class GpuFilterRunner; class LockablePixelStore; class RColor; class RasterContext; class RasterHost; class TextureSource; struct REdge; }

namespace coreplayer {

class BlendStack;
class DeviceTextRuns;
class DrawingList;
class SCharacter;
class Scale9Mapping;
class ScriptPlayer;
struct TransformState;

// An outline glyph of a static text: its font's records filled in its
// run's colour through the node's colour transform.
struct DefinitionGlyph {
    SCharacter* font = nullptr;         // keeps the glyph's forms by glyph index
    ScriptPlayer* movie = nullptr;      // the font's
    uint32_t index = 0;
    int32_t start = 0, end = 0;         // the glyph's records in the font's data
    render::MATRIX matrix;              // em square to the node's device space
    uint32_t argb = 0;                  // 0xAARRGGBB, not premultiplied
    // The colour record it follows: the glyphs after one record are one
    // fill under one even-odd rule, as the rasteriser paints them.
    int32_t run = 0;
};

// A shape or morph definition of a movie, drawn from its records under a
// A shape or morph definition of a movie, drawn from its records under a
// node's state (through the node's nine-slice mapping when it has one), a
// node's drawing list drawn from its commands, or a static text's glyphs in
// their order: neither clipped, blended nor a mask.
struct DefinitionDraw {
    SCharacter* character = nullptr;    // its data stands at the fill styles (a morph's at its end-edges offset)
    DrawingList* drawing = nullptr;     // set instead of the character for a drawing list
    const std::vector<DefinitionGlyph>* glyphs = nullptr;   // set instead of a drawing for a static text (character: the text)
    const render::RasterHost* host = nullptr;   // the player's, whose rules the edges follow
    ScriptPlayer* movie = nullptr;      // the bitmaps its fills name
    const TransformState* state = nullptr;
    SubsampleRect bounds;               // where the node draws
    bool morph = false;
    uint16_t ratio = 0;                 // a morph's, 0 to 65535
    bool colorsHaveAlpha = false;
    bool extendedLines = false;
    bool nonZeroRule = false;
    // The grid mapping of a shape or morph in a nine-slice grid (its own or
    // its parent's), as the rasteriser maps the records' points; null for
    // drawing lists, whose edges the rasteriser takes unmapped.
    const Scale9Mapping* scale9 = nullptr;
};

// A node's filter chain run by the raster's GPU renderer over the texture
// of its stored (unfiltered) pixels, onto the renderer's current target;
// false when the GPU cannot run it.
class GpuFilteredDraw {
public:
    virtual ~GpuFilteredDraw() = default;
    virtual bool run(render::TextureSource& pixels) = 0;
};

class RenderRaster {
public:
    static constexpr uintptr_t kNoClip = 0;
    static constexpr uintptr_t kClipLevel = 1;

    virtual ~RenderRaster() = default;
    virtual int32_t antialias() const = 0;
    virtual bool intersectsDirtyRects(const SubsampleRect& rect) const = 0;
    // True when the shape was taken. 'blend' is null or not empty.
    virtual bool addShape(render::REdge* edges, render::RColor* colors, uintptr_t clip, const BlendStack* blend) = 0;
    // Edges whose colour sources are clip sources already added.
    virtual void addClipEdges(render::REdge* edges) = 0;
    // Advances to a new layer for content that 'blend' groups.
    virtual void nextLayer(const BlendStack& blend) = 0;
    // The pixel store draws through a drawing interface: shapes are painted
    // early around blends and 3D surfaces.
    virtual bool drawsThroughDisplay() const = 0;
    // Paints what was added so far.
    virtual void paint() = 0;
    // The context colour sources are built for (RColor::buildCache); null
    // when the raster does not paint.
    virtual render::RasterContext* rasterContext() { return nullptr; }
    // The same context for building colour sources alone, nothing written
    // into the target through it: a painter that keeps other pixels beside
    // the context's (the gpu frame) need not bring them up to date for it.
    virtual render::RasterContext* colourContext() { return rasterContext(); }
    // Whether drawDefinition may draw (the walk asks before it builds one).
    virtual bool takesDefinitions() const { return false; }
    // Draws a definition itself instead of taking its edges; false (the
    // default) when the edges must come.
    virtual bool drawDefinition(const DefinitionDraw& draw)
    {
        (void)draw;
        return false;
    }
    // Where device-font runs go instead of the pixel store (gpu mode:
    // textures the frame keeps); null: the store takes them.
    virtual DeviceTextRuns* deviceTextRuns() { return nullptr; }
    // The GPU renderer that runs the filters of nodes outside clips and
    // blend groups when drawFiltered draws them (gpu mode); null: none.
    virtual render::GpuFilterRunner* gpuFilterRunner() { return nullptr; }
    // Runs 'draw' over the 'width' x 'height' pixels of 'pixels' (rows down,
    // premultiplied) where the filtered pixels land over 'area'; false (the
    // default) when nothing was drawn and the node's own pixels must come.
    virtual bool drawFiltered(render::LockablePixelStore& pixels, int32_t width, int32_t height, const SubsampleRect& area,
                              GpuFilteredDraw& draw)
    {
        (void)pixels, (void)width, (void)height, (void)area, (void)draw;
        return false;
    }
};

} // namespace coreplayer
