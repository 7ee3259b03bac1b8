/*
 * Builds raster edges from a text's glyphs, gathers them by run, and turns each run's edges into
 * tessellated shapes held in one cache entry. The build is passed as a callback to the text's
 * definition entry, and the draw step adds back the node translation that the build took out. A
 * failure at any glyph or run gives up the whole entry, so a text is never cached with some of its
 * glyphs missing.
 */
#include "render/gpu/display/TextEdgePaths.h"

#include "player/display/character/SCharacter.h"
#include "player/display/nodedraw/ShapeEdges.h"
#include "player/display/renderpass/RenderRaster.h"
#include "player/display/renderpass/TransformState.h"
#include "player/loading/shapes/ShapeParser.h"
#include "render/gpu/display/DefinitionEntries.h"
#include "render/gpu/display/DrawingEdgePaths.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/shapes/CachedShapes.h"
#include "render/gpu/tess/TessellatedShape.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/RasterHost.h"
#include "render/raster/edges/EdgeBuilder.h"
#include "render/raster/paths/GpuPathSink.h"
#include "render/raster/primitives/RasterPool.h"
#include "render/raster/primitives/RasterVersionRules.h"

#include <climits>

namespace render::gpu {

namespace {

constexpr size_t kPoolBlockBytes = 16384;

// The glyph's matrix less the node's translation; false when it leaves
// 32 bits.
bool untranslated(const MATRIX& glyph, const MATRIX& node, MATRIX& out)
{
    // The difference of two 32-bit values may need 33 bits, so it is taken in 64: 2000000000 less
    // -2000000000 is 4000000000, which is refused. A glyph at 1500 under a node at 1200 gives 300.
    const int64_t tx = int64_t(glyph.tx) - node.tx, ty = int64_t(glyph.ty) - node.ty;
    if (tx < INT32_MIN || tx > INT32_MAX || ty < INT32_MIN || ty > INT32_MAX)
        return false;
    out = glyph;
    out.tx = int32_t(tx);
    out.ty = int32_t(ty);
    return true;
}

} // namespace

std::unique_ptr<CachedShapeEntry> textEdgeShapes(const std::vector<coreplayer::DefinitionGlyph>& glyphs, const MATRIX& node,
    int32_t antialias, const RasterHost* host, GpuPathSink& sink)
{
    RasterPool pool(kPoolBlockBytes);
    EdgeDisplayState display;
    display.antialias = antialias;
    // One colour source a run: the tag its edges carry, kept with the
    // run's own edges (each run's outline reads only its own).
    std::vector<std::unique_ptr<RColor>> runs;
    std::vector<uint32_t> colours;
    // Grows in step with the runs and colours: index k means the same run in all three.
    std::vector<REdge*> edges;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const coreplayer::DefinitionGlyph& g = glyphs[i];
        // Only neighbours are compared, so runs numbered 0, 0, 1 make two entries, and 0, 1, 0
        // would make three.
        if (i == 0 || g.run != glyphs[i - 1].run) {
            // Allocated on its own so that its address, given to the edges as their tag, stays the
            // same when the vector grows.
            runs.push_back(std::make_unique<RColor>(true));
            colours.push_back(g.argb);
            edges.push_back(nullptr);
        }
        MATRIX device;
        if (!g.font || !untranslated(g.matrix, node, device))
            return nullptr;
        coreplayer::ShapeParser parser(g.movie, g.font->data, g.start, g.end, device);
        parser.displayAntialias = antialias;
        coreplayer::ShapeEdgeRequest request;
        request.pool = &pool;
        request.host = host;
        request.display = &display;
        request.styleTables = false;
        request.glyphColor = runs.back().get();
        REdge* made = nullptr;
        const bool read = coreplayer::buildShapeEdges(parser, request, made);
        // The glyphs of one run share a single list, which is what lets the even-odd rule work
        // across them.
        coreplayer::prependEdges(made, edges.back());
        if (!read)
            return nullptr;
    }
    // A glyph filled on both sides of an edge has no one source's outline.
    for (const REdge* list : edges)
        for (const REdge* e = list; e; e = e->next)
            if (e->color2 || e->centreLineWidth != 0)
                return nullptr;
    // Without a host the float stepping is used.
    const bool floatStepping = !host || versions::stepsPaintInFloats(host->contentVersion());
    std::vector<std::unique_ptr<GpuRendererPath>> paths;
    for (size_t k = 0; k < runs.size(); ++k) {
        const uint32_t argb = colours[k];
        if (!sourcePaths(edges[k], runs[k].get(), floatStepping, antialias, sink,
                [argb] {
                    auto fill = std::make_unique<render::GpuFill>();
                    fill->argb = argb;
                    return fill;
                },
                paths))
            return nullptr;
    }
    auto entry = std::make_unique<CachedShapeEntry>();
    for (std::unique_ptr<GpuRendererPath>& path : paths) {
        // The cast is tested while the path still owns the object, so the early return frees it;
        // ownership moves to the entry only after that.
        auto* shape = dynamic_cast<TessellatedShape*>(path.get());
        if (!shape)
            return nullptr;
        path.release();
        entry->addShape(std::unique_ptr<TessellatedShape>(shape));
    }
    return entry;
}

DefinitionEntry* textEdgeEntry(coreplayer::SCharacter& text, const std::vector<coreplayer::DefinitionGlyph>& glyphs,
    const MATRIX& node, int32_t antialias, const RasterHost* host, GpuDisplayRenderer& renderer)
{
    // The lambda captures by reference, so it is valid only while this call runs.
    return DefinitionEntry::ofText(text, node, renderer,
        [&]() -> std::unique_ptr<GpuCacheEntry> { return textEdgeShapes(glyphs, node, antialias, host, renderer.pathSink()); });
}

bool drawTextEdges(DefinitionEntry& entry, GpuDisplayRenderer& renderer, const coreplayer::TransformState& state)
{
    coreplayer::TransformState moved = state;
    // The points already carry the glyphs' scale and rotation, so only the translation is left to
    // apply: a point at 1530 under a node at 1200 was stored as 330 and lands on 1530 again. The
    // copied state keeps its colour transform.
    MATRIX::setTranslation(state.matrix.tx, state.matrix.ty, moved.matrix, true);
    return entry.draw(renderer, moved, 0);
}

} // namespace render::gpu
