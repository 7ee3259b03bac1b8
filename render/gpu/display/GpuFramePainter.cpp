#include "render/gpu/display/GpuFramePainter.h"

#include "player/display/renderpass/TransformState.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/gpu/display/DefinitionEntries.h"
#include "render/gpu/display/DrawingListPaths.h"
#include "render/gpu/display/GpuModeDisplayContext.h"
#include "render/gpu/display/NineSliceGrid.h"
#include "render/gpu/display/StoreLayer.h"
#include "render/gpu/display/TextEdgePaths.h"
#include "render/gpu/display/TextGlyphDraws.h"
#include "render/gpu/atlas/TextRunTextureCache.h"
#include "render/gpu/renderer/GpuLayer.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/renderer/GpuFillStyles.h"
#include "render/gpu/renderer/GpuProgramKeys.h"
#include "render/raster/bitmap/BitmapFill.h"
#include "render/raster/blend/BlendMode.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/REdge.h"
#include "render/raster/context/RasterHost.h"
#include "render/raster/glyphs/GlyphGpu.h"
#include "render/raster/glyphs/GlyphImage.h"
#include "render/raster/glyphs/GlyphImageRun.h"
#include "base/SpinLock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

namespace render {

namespace {

// An edge end this close to a corner of the bitmap's placed rectangle
// (sub-samples) is that corner.
constexpr int32_t kCornerTolerance = 2;
// How far (pixels) a placed corner may lie off a pixel's corner for the
// GPU's sampling of pixel centres to cover what the rasteriser covers.
constexpr double kWholePixelTolerance = 0.125;
// The size factor of the layer movie definitions draw into.
constexpr int32_t kDefinitionSupersample = 2;

GpuBitmapPlacement placementOf(const BitmapFillData& data)
{
    const MATRIX& inv = data.inverse;
    const double ia = inv.fx.a / 65536.0, ib = inv.fx.b / 65536.0, ic = inv.fx.c / 65536.0, id = inv.fx.d / 65536.0;
    const double itx = inv.tx / 65536.0, ity = inv.ty / 65536.0;
    const double det = ia * id - ic * ib;
    GpuBitmapPlacement p {};
    if (std::fabs(det) < 1e-12)
        return p;
    p.a = id / det;
    p.c = -ic / det;
    p.b = -ib / det;
    p.d = ia / det;
    p.tx = -(p.a * itx + p.c * ity);
    p.ty = -(p.b * itx + p.d * ity);
    p.valid = true;
    return p;
}

bool nearAnyCorner(const SPOINT& point, const double (&corners)[4][2])
{
    for (const auto& corner : corners)
        if (std::fabs(point.x - corner[0]) <= kCornerTolerance && std::fabs(point.y - corner[1]) <= kCornerTolerance)
            return true;
    return false;
}

// 'rect' less 'cut': at most four pieces into 'out'.
void addPiecesOutside(const SRECT& rect, const SRECT& cut, std::vector<SRECT>& out)
{
    SRECT inside;
    SRECT::intersect(inside, rect, cut);
    if (inside.isEmpty()) {
        out.push_back(rect);
        return;
    }
    const SRECT pieces[] = {{rect.xmin, rect.xmax, rect.ymin, inside.ymin}, {rect.xmin, rect.xmax, inside.ymax, rect.ymax},
        {rect.xmin, inside.xmin, inside.ymin, inside.ymax}, {inside.xmax, rect.xmax, inside.ymin, inside.ymax}};
    for (const SRECT& piece : pieces)
        if (piece.xmin < piece.xmax && piece.ymin < piece.ymax)
            out.push_back(piece);
}

} // namespace

void GpuFramePainter::attach(LockablePixelStore& store, const SRECT& bounds, const SRECT* rects, int32_t count, int32_t antialias)
{
    m_inner->attach(store, bounds, rects, count, antialias);
    m_layer = &store == m_context.frameLayer() ? m_context.frameLayer() : nullptr;
    m_bounds = bounds;
    m_rectCount = std::clamp(count, 0, 3);
    std::copy_n(rects, m_rectCount, m_rects);
    m_antialias = std::max(antialias, 1);
    m_layerAhead = true;
    // Translucent content drawn twice where two rectangles meet would blend
    // twice: the definitions are drawn through pieces that do not overlap.
    m_pieces.clear();
    for (int32_t i = 0; i < m_rectCount; ++i) {
        std::vector<SRECT> pieces {m_rects[i]};
        for (int32_t j = 0; j < i; ++j) {
            std::vector<SRECT> outside;
            for (const SRECT& piece : pieces)
                addPiecesOutside(piece, m_rects[j], outside);
            pieces = std::move(outside);
        }
        m_pieces.insert(m_pieces.end(), pieces.begin(), pieces.end());
    }
}

void GpuFramePainter::detach()
{
    finishGpuDraws();
    if (m_inFrame) {
        if (gpu::GpuDisplayRenderer* renderer = m_context.renderer()) {
            if (gpu::GpuGlyphAtlas* atlas = renderer->glyphAtlas())
                atlas->endFrame();
            renderer->endFrame();
        }
        m_inFrame = false;
    }
    m_inner->detach();
    m_layer = nullptr;
}

void GpuFramePainter::addClipEdges(REdge* edges)
{
    finishGpuDraws();
    m_layerAhead = true;
    m_inner->addClipEdges(edges);
}

void GpuFramePainter::nextLayer(const coreplayer::BlendStack& blend)
{
    finishGpuDraws();
    m_layerAhead = true;
    m_inner->nextLayer(blend);
}

GpuFramePainter::GpuShape GpuFramePainter::classify(REdge* edges, RColor* colors, uintptr_t clip, const coreplayer::BlendStack* blend,
    SRECT& area, GpuBitmapPlacement& placement) const
{
    if (!m_layer || !edges || !colors || colors->next || clip != kNoClip || (blend && !blend->empty()))
        return GpuShape::None;
    int32_t xmin = INT32_MAX, xmax = INT32_MIN, ymin = INT32_MAX, ymax = INT32_MIN;
    for (const REdge* e = edges; e; e = e->next) {
        if (!e->isLine || e->color1 != colors || (e->color2 && e->color2 != colors))
            return GpuShape::None;
        xmin = std::min({xmin, e->anchor1.x, e->anchor2.x});
        xmax = std::max({xmax, e->anchor1.x, e->anchor2.x});
        ymin = std::min(ymin, e->anchor1.y);
        ymax = std::max(ymax, e->anchor2.y);
    }
    if (xmin >= xmax || ymin >= ymax)
        return GpuShape::None;
    area = {xmin, xmax, ymin, ymax};
    if (colors->kind == ColorKind::Solid) {
        // Opaque, on whole pixels, edges only at the two sides and each
        // the whole height.
        if (colors->seeThrough || (colors->color.alpha & 0xff) != 0xff)
            return GpuShape::None;
        for (const int32_t v : {xmin, xmax, ymin, ymax})
            if (v % m_antialias)
                return GpuShape::None;
        for (const REdge* e = edges; e; e = e->next)
            if (e->anchor1.x != e->anchor2.x || (e->anchor1.x != xmin && e->anchor1.x != xmax) || e->anchor1.y != ymin
                || e->anchor2.y != ymax)
                return GpuShape::None;
        return GpuShape::Rectangle;
    }
    if (colors->kind != ColorKind::Bitmap)
        return GpuShape::None;
    BitmapFillData& data = bitmapDataOf(*colors);
    SBitmapCore* bitmap = data.bitmap;
    if (!data.clipped() || !bitmap || !bitmap->hasBits() || bitmap->width() <= 0 || bitmap->height() <= 0)
        return GpuShape::None;
    placement = placementOf(data);
    const GpuBitmapPlacement& p = placement;
    if (!p.valid)
        return GpuShape::None;
    // The edges must run round the bitmap's own rectangle, as placed.
    const double w = bitmap->width(), h = bitmap->height(), s = m_antialias;
    const double corners[4][2] = {{p.tx * s, p.ty * s}, {(p.a * w + p.tx) * s, (p.b * w + p.ty) * s},
        {(p.c * h + p.tx) * s, (p.d * h + p.ty) * s}, {(p.a * w + p.c * h + p.tx) * s, (p.b * w + p.d * h + p.ty) * s}};
    for (const REdge* e = edges; e; e = e->next)
        if (!nearAnyCorner(e->anchor1, corners) || !nearAnyCorner(e->anchor2, corners))
            return GpuShape::None;
    // The frame is single-sample: a side that cuts through pixels would
    // be drawn without the rasteriser's partial coverage. Such bitmaps
    // (rotated, skewed, or ending between pixels) stay the rasteriser's.
    if (std::fabs(p.b) > 1e-9 || std::fabs(p.c) > 1e-9)
        return GpuShape::None;
    for (const REdge* e = edges; e; e = e->next)
        for (const SPOINT& point : {e->anchor1, e->anchor2})
            if (point.x % m_antialias || point.y % m_antialias)
                return GpuShape::None;
    for (const auto& corner : corners)
        for (const double v : corner)
            if (std::fabs(v / s - std::round(v / s)) > kWholePixelTolerance)
                return GpuShape::None;
    return GpuShape::Bitmap;
}

bool GpuFramePainter::addShape(REdge* edges, RColor* colors, uintptr_t clip, const coreplayer::BlendStack* blend)
{
    finishDefinitions();
    if (RColor* glyphs = topGlyphRun(edges, colors, clip, blend))
        return addGlyphShape(edges, colors, clip, blend, *glyphs);
    finishReadBack();
    SRECT area;
    GpuBitmapPlacement placement;
    const GpuShape kind = classify(edges, colors, clip, blend, area, placement);
    gpu::GpuDisplayRenderer* renderer = kind == GpuShape::None ? nullptr : startGpuDraw();
    if (!renderer) {
        m_layerAhead = true;
        return m_inner->addShape(edges, colors, clip, blend);
    }
    bool drawn = true;
    if (kind == GpuShape::Rectangle) {
        SRECT pixels {area.xmin / m_antialias, area.xmax / m_antialias, area.ymin / m_antialias, area.ymax / m_antialias};
        for (int32_t i = 0; i < m_rectCount; ++i) {
            SRECT inside;
            SRECT::intersect(inside, pixels, m_rects[i]);
            if (!inside.isEmpty())
                renderer->fillRect(inside, colors->color.toWord());
        }
    } else {
        drawn = drawBitmap(*renderer, *colors, placement);
    }
    // Not drawn, or not read back into the layer (which the frame shows at
    // its end): the rasteriser paints it.
    if (!drawn || !readBack(area)) {
        m_layerAhead = true;
        return m_inner->addShape(edges, colors, clip, blend);
    }
    ++m_gpuDraws;
    return true;
}

RColor* GpuFramePainter::topGlyphRun(REdge* edges, RColor* colors, uintptr_t clip, const coreplayer::BlendStack* blend) const
{
    if (!m_layer || !edges || !colors || clip != kNoClip || (blend && !blend->empty()))
        return nullptr;
    RColor* glyphs = nullptr;
    for (RColor* c = colors; c; c = c->next) {
        if (c->kind != ColorKind::GreyGlyphs)
            continue;
        if (glyphs)
            return nullptr;
        glyphs = c;
    }
    // Images only, made by a glyph renderer the atlas can hold them
    // through; outline glyphs stay the rasteriser's.
    const auto* run = glyphs ? static_cast<const GlyphImageRun*>(glyphs->kindData) : nullptr;
    if (!run || run->count <= 0 || run->outlineCount > 0 || !run->glyphContext)
        return nullptr;
    // Nothing of the shape lies over the text.
    for (const RColor* c = colors; c; c = c->next)
        if (c != glyphs && (c->layerOrder & 0xffff) > (glyphs->layerOrder & 0xffff))
            return nullptr;
    bool any = false;
    for (const REdge* e = edges; e; e = e->next) {
        if (e->color2 == glyphs || (e->color1 == glyphs && e->color2))
            return nullptr;
        any = any || e->color1 == glyphs;
    }
    return any ? glyphs : nullptr;
}

bool GpuFramePainter::addWithEdges(REdge* edges, RColor* colors, uintptr_t clip, const coreplayer::BlendStack* blend,
    const RColor* glyphs, bool ofGlyphs)
{
    // The rasteriser follows the links only while it takes the shape (it
    // buckets the edges through their own bucket links), so the node's list
    // is linked anew for the call and put back after it.
    std::vector<REdge*> all;
    for (REdge* e = edges; e; e = e->next)
        all.push_back(e);
    std::vector<REdge*> links(all.size());
    REdge* head = nullptr;
    REdge* last = nullptr;
    for (size_t i = 0; i < all.size(); ++i) {
        links[i] = all[i]->next;
        if ((all[i]->color1 == glyphs) != ofGlyphs)
            continue;
        (last ? last->next : head) = all[i];
        last = all[i];
    }
    if (!head)
        return true;
    last->next = nullptr;
    // The rasteriser will paint over what the renderer drew.
    finishReadBack();
    m_layerAhead = true;
    const bool added = m_inner->addShape(head, colors, clip, blend);
    for (size_t i = 0; i < all.size(); ++i)
        all[i]->next = links[i];
    return added;
}

bool GpuFramePainter::addGlyphShape(REdge* edges, RColor* colors, uintptr_t clip, const coreplayer::BlendStack* blend, RColor& glyphs)
{
    int32_t xmin = INT32_MAX, xmax = INT32_MIN, ymin = INT32_MAX, ymax = INT32_MIN;
    for (const REdge* e = edges; e; e = e->next) {
        if (e->color1 != &glyphs)
            continue;
        xmin = std::min({xmin, e->anchor1.x, e->anchor2.x, e->control.x});
        xmax = std::max({xmax, e->anchor1.x, e->anchor2.x, e->control.x});
        ymin = std::min(ymin, e->top());
        ymax = std::max(ymax, e->bottom());
    }
    // What lies under the text is the rasteriser's, painted before the
    // renderer draws the glyphs over it.
    const bool added = addWithEdges(edges, colors, clip, blend, &glyphs, false);
    const SRECT area {xmin, xmax, ymin, ymax};
    gpu::GpuDisplayRenderer* renderer = area.isEmpty() ? nullptr : startGpuDraw();
    if (renderer && drawGlyphs(*renderer, glyphs, area)) {
        // Read back with the runs that follow, before the rasteriser
        // paints again.
        SRECT::unionRect(m_readBackArea, m_readBackPending ? m_readBackArea : area, area);
        m_readBackPending = true;
        ++m_gpuDraws;
        ++m_gpuGlyphRuns;
        return true;
    }
    return addWithEdges(edges, colors, clip, blend, &glyphs, true) || added;
}

bool GpuFramePainter::drawGlyphs(gpu::GpuDisplayRenderer& renderer, RColor& colors, const SRECT& area)
{
    auto& run = *static_cast<GlyphImageRun*>(colors.kindData);
    if (!renderer.quadAtlas())
        return false;
    gpu::GpuGlyphAtlas& atlas = *renderer.glyphAtlas();
    // The records are sorted for the rasteriser; the index is the order the
    // quads are queued in.
    if (!run.sorted)
        run.sortForPainting();
    // The rasteriser paints the run inside its rectangle only.
    const int32_t s = m_antialias;
    const SRECT pixels {area.xmin / s, (area.xmax + s - 1) / s, area.ymin / s, (area.ymax + s - 1) / s};
    for (int32_t i = 0; i < m_rectCount; ++i) {
        SRECT clip;
        SRECT::intersect(clip, pixels, m_rects[i]);
        if (clip.isEmpty())
            continue;
        renderer.pushClipRect(clip);
        {
            // Missing images are made as the rasteriser makes them, under
            // the glyph renderer's lock.
            std::lock_guard<base::SpinLock> hold(run.glyphContext->imageLock());
            drawGlyphsOnGpu(run, &renderer, true);
        }
        atlas.flush();
        renderer.popClipRect();
    }
    return true;
}

bool GpuFramePainter::drawDefinition(const coreplayer::DefinitionDraw& draw)
{
    if (draw.drawing && !m_drawsDrawingLists)
        return false;
    auto* gpuRenderer = m_layer && m_drawsDefinitions ? gpu::GpuDisplayRenderer::from(m_context.getGpuRenderer()) : nullptr;
    gpu::DefinitionEntry* entry = nullptr;
    coreplayer::GpuPaths* paths = nullptr;
    gpu::DefinitionEntry* text = nullptr;
    bool glyphs = false;
    if (gpuRenderer && draw.drawing)
        paths = gpu::drawingListPaths(*draw.drawing, *gpuRenderer, draw.state->matrix, m_antialias, draw.host);
    else if (gpuRenderer && draw.glyphs && draw.character
        && (text = gpu::textEdgeEntry(*draw.character, *draw.glyphs, draw.state->matrix, m_antialias, draw.host, *gpuRenderer)))
        glyphs = true;
    else if (gpuRenderer && draw.glyphs)
        // A text whose edges cannot be sent whole takes its glyph shapes.
        glyphs = gpu::readTextGlyphs(*draw.glyphs, *gpuRenderer);
    else if (gpuRenderer)
        entry = gpu::DefinitionEntry::of(draw, *gpuRenderer);
    // A shape in a nine-slice grid through the rasteriser's own mapping;
    // one the vertex stage cannot map as the edges are mapped (strokes,
    // curves across the grid's lines) is left to the rasteriser.
    std::optional<gpu::GpuNineSlice> grid;
    if (entry && draw.scale9) {
        grid = gpu::nineSliceOf(*draw.scale9);
        if (!entry->mapsAsEdges(*grid, draw.ratio))
            return false;
    }
    const bool drawable = entry || paths || glyphs;
    gpu::GpuDisplayRenderer* renderer = drawable && !m_definitionLayer ? startGpuDraw() : drawable ? gpuRenderer : nullptr;
    if (!renderer)
        return false;
    if (!m_definitionLayer) {
        // Four samples at twice the size, scaled down as the layer ends:
        // sixteen a pixel, as the rasteriser's sub-samples.
        renderer->setLayerSamples(m_antialias, true);
        renderer->setLayerSupersample(kDefinitionSupersample);
        const bool opened = renderer->beginLayer(&m_bounds);
        renderer->setLayerSupersample(1);
        renderer->setLayerSamples(renderer->antialiasSamples());
        if (!opened)
            return false;

        m_definitionLayer = true;
        m_definitionArea = SRECT();
    }
    // The node's matrix maps twips to the list's sub-samples.
    const int32_t samples = renderer->antialiasSamples();
    renderer->setSampleScale(m_antialias);
    // Stroke sides are read under the edge rules the rasteriser takes from
    // the same host.
    renderer->setContentVersion(draw.host ? draw.host->contentVersion() : INT32_MAX);
    bool drawn = true;
    for (size_t i = 0; i < m_pieces.size() && drawn; ++i) {
        renderer->pushClipRect(m_pieces[i]);
        drawn = paths    ? gpu::drawGpuPaths(*paths, *renderer, *draw.state)
                : text   ? gpu::drawTextEdges(*text, *renderer, *draw.state)
                : glyphs ? gpu::drawTextGlyphs(*draw.glyphs, *renderer, *draw.state)
                         : entry->draw(*renderer, *draw.state, draw.ratio, grid ? &*grid : nullptr);
        renderer->popClipRect();
    }
    renderer->setSampleScale(samples);
    SRECT::unionRect(m_definitionArea, m_definitionArea, draw.bounds.r);
    if (!drawn) {
        // What the layer took of it goes to the screen; the layer over
        // the screen covers it before the edges are painted.
        finishDefinitions();
        m_layerAhead = true;
        return false;
    }
    ++m_gpuDraws;
    m_gpuDrawings += paths != nullptr;
    m_gpuTexts += glyphs;
    return true;
}

bool GpuFramePainter::finishDefinitions()
{
    if (!m_definitionLayer)
        return true;
    m_definitionLayer = false;
    gpu::GpuDisplayRenderer* renderer = m_context.renderer();
    if (!renderer)
        return false;
    renderer->endLayer(kBlendNormal);
    if (m_definitionArea.isEmpty() || readBack(m_definitionArea))
        return true;
    m_layerAhead = true;
    return false;
}

bool GpuFramePainter::finishReadBack()
{
    if (!m_readBackPending)
        return true;
    m_readBackPending = false;
    if (readBack(m_readBackArea))
        return true;
    m_layerAhead = true;
    return false;
}

gpu::GpuDisplayRenderer* GpuFramePainter::startGpuDraw()
{
    auto* renderer = gpu::GpuDisplayRenderer::from(m_context.getGpuRenderer());
    if (!renderer)
        return nullptr;
    if (m_layerAhead)
        m_inner->paint();
    if (!m_inFrame) {
        if (!renderer->beginFrame(m_context.screenTarget(), m_bounds, true))
            return nullptr;
        m_inFrame = true;
        m_layerAhead = true;
    }
    if (m_layerAhead) {
        m_layer->uploadRows(m_bounds.ymin, m_bounds.ymax);
        m_context.drawFrameLayer(*renderer);
        m_layerAhead = false;
    }
    return renderer;
}

bool GpuFramePainter::drawBitmap(gpu::GpuDisplayRenderer& renderer, RColor& colors, const GpuBitmapPlacement& p)
{
    BitmapFillData& data = bitmapDataOf(colors);
    SBitmapCore& bitmap = *data.bitmap;
    const uint32_t flags = bitmap.textureFormatFlags(&renderer);
    // A texture larger than the picture maps its coordinates otherwise.
    if (flags & 0x40)
        return false;
    // Whole target pixels in the model matrix, the fraction moved into
    // where the quad starts: target = L (texel + f) + whole = L texel + t.
    const double wholeX = std::floor(p.tx), wholeY = std::floor(p.ty);
    const double fracX = p.tx - wholeX, fracY = p.ty - wholeY;
    const double det = p.a * p.d - p.c * p.b;
    const double fx = (p.d * fracX - p.c * fracY) / det;
    const double fy = (-p.b * fracX + p.a * fracY) / det;
    coreplayer::TransformState state = coreplayer::TransformState::identity(false);
    state.matrix.fx = {int32_t(std::lround(p.a * 65536)), int32_t(std::lround(p.b * 65536)), int32_t(std::lround(p.c * 65536)),
        int32_t(std::lround(p.d * 65536))};
    state.matrix.tx = int32_t(wholeX);
    state.matrix.ty = int32_t(wholeY);
    state.colorTransform = data.transform;
    gpu::BitmapFill fill(&bitmap, flags & 0x4);
    fill.smooth = !(data.style & BitmapFillData::kNotSmoothed);
    fill.setMatrixFloat(gpu::FillMatrix {1, 0, 0, 1, float(fx), float(fy)});
    const float x0 = float(fx), y0 = float(fy);
    const float x1 = x0 + float(bitmap.width()), y1 = y0 + float(bitmap.height());
    for (int32_t i = 0; i < m_rectCount; ++i) {
        renderer.pushClipRect(m_rects[i]);
        const bool ready = renderer.prepareFill(state, nullptr, gpu::GpuStrokeTypes::kFill, fill, nullptr, 0, nullptr);
        if (ready && !renderer.noOpDraw())
            renderer.drawQuad(x0, y0, x1, y1);
        renderer.popClipRect();
        if (!ready)
            return false;
    }
    return true;
}

GpuFilterRunner* GpuFramePainter::gpuFilterRunner()
{
    return m_layer ? gpu::GpuDisplayRenderer::from(m_context.getGpuRenderer()) : nullptr;
}

bool GpuFramePainter::drawFiltered(LockablePixelStore& pixels, int32_t width, int32_t height,
    const coreplayer::SubsampleRect& area, coreplayer::GpuFilteredDraw& draw)
{
    finishDefinitions();
    if (!m_layer || width <= 0 || height <= 0 || width > pixels.width() || height > pixels.height())
        return false;
    // The pieces of the dirty rectangles the filtered pixels reach; none:
    // nothing of the node is painted this frame.
    const int32_t s = m_antialias;
    const SRECT reach {area.r.xmin / s, (area.r.xmax + s - 1) / s, area.r.ymin / s, (area.r.ymax + s - 1) / s};
    std::vector<SRECT> clips;
    for (const SRECT& piece : m_pieces) {
        SRECT inside;
        SRECT::intersect(inside, piece, reach);
        if (!inside.isEmpty())
            clips.push_back(inside);
    }
    if (clips.empty())
        return true;
    gpu::GpuDisplayRenderer* renderer = startGpuDraw();
    if (!renderer)
        return false;
    std::unique_ptr<gpu::GpuLayer> layer = uploadedLayer(*renderer, pixels, width, height);
    if (!layer) {
        m_layerAhead = true;
        return false;
    }
    // Translucent pixels drawn twice where two rectangles meet would blend
    // twice: the chain lands through pieces that do not overlap.
    bool drawn = true;
    for (size_t i = 0; i < clips.size() && drawn; ++i) {
        renderer->pushClipRect(clips[i]);
        drawn = draw.run(*layer);
        renderer->popClipRect();
    }
    layer.reset();
    if (!drawn) {
        // What the runs before it drew is read back; whatever of it reached
        // the screen is covered by the layer, which the rasteriser paints
        // the node into.
        finishReadBack();
        m_layerAhead = true;
        return false;
    }
    // Read back with the draws that follow, before the rasteriser paints
    // again.
    SRECT::unionRect(m_readBackArea, m_readBackPending ? m_readBackArea : area.r, area.r);
    m_readBackPending = true;
    ++m_gpuDraws;
    ++m_gpuFiltered;
    return true;
}

bool GpuFramePainter::readBack(const SRECT& area)
{
    const int32_t s = m_antialias;
    SRECT pixels {area.xmin / s - 1, (area.xmax + s - 1) / s + 1, area.ymin / s - 1, (area.ymax + s - 1) / s + 1};
    SRECT::intersect(pixels, pixels, m_bounds);
    const int32_t w = pixels.xmax - pixels.xmin, h = pixels.ymax - pixels.ymin;
    if (pixels.isEmpty() || w <= 0 || h <= 0)
        return true;
    if (!m_layer->getPixels())
        return false;
    uint8_t* first = m_layer->getPixels() + ptrdiff_t(pixels.ymin) * m_layer->getRowBytes() + ptrdiff_t(pixels.xmin) * 4;
    return m_context.readBoundPixels(pixels, first, m_layer->getRowBytes());
}

GpuFramePainter::GpuFramePainter(GpuModeDisplayContext& context)
    : m_context(context)
{
}

GpuFramePainter::~GpuFramePainter() = default;

void GpuFramePainter::dropTextRuns()
{
    if (m_textRuns)
        m_droppedUploads += m_textRuns->uploads();
    m_textRuns.reset();
    m_textRunsRenderer = nullptr;
}

uint64_t GpuFramePainter::textRunUploads() const { return m_droppedUploads + (m_textRuns ? m_textRuns->uploads() : 0); }

bool GpuFramePainter::drawRun(const coreplayer::DeviceTextRun& run, int32_t x, int32_t y, uint32_t argb, const SRECT& clip,
    const Render& render)
{
    // The run's quad blends its colour as it is: translucent text stays
    // the target's, as do glyph numbers the cache's keys cannot hold.
    if (!m_layer || run.count <= 0 || (argb >> 24) != 0xff
        || std::any_of(run.glyphs, run.glyphs + run.count, [](uint32_t g) { return g > 0xffff; }))
        return false;
    SRECT reach;
    SRECT::intersect(reach, clip, m_bounds);
    if (reach.isEmpty())
        return true;
    gpu::GpuDisplayRenderer* renderer = startGpuDraw();
    if (!renderer)
        return false;
    if (!m_textRuns || m_textRunsRenderer != renderer) {
        dropTextRuns();
        m_textRuns = std::make_unique<gpu::TextRunTextureCache>(*renderer, kTextRunStoreWidth, kTextRunStoreHeight);
        m_textRunsRenderer = renderer;
    }
    const std::vector<uint16_t> codes(run.glyphs, run.glyphs + run.count);
    m_textRuns->setFont({run.font, 0, 0, int16_t(std::clamp(run.descent, 0, 0x7fff)), int16_t(std::clamp(run.ascent, 0, 0x7fff))});
    const gpu::TextRun glyphs {codes.data(), run.count, 0, float(run.advance)};
    bool drawn = false;
    for (int32_t i = 0; i < m_rectCount; ++i) {
        SRECT cut;
        SRECT::intersect(cut, reach, m_rects[i]);
        if (!cut.isEmpty())
            drawn = m_textRuns->drawRun(glyphs, x, y, argb, cut, m_bounds, render) || drawn;
    }
    // The field's rectangles and lines after the run are painted into the
    // layer: it takes the run at once and goes onto the screen again
    // before the next draw.
    const int32_t s = m_antialias;
    const bool read = readBack({reach.xmin * s, reach.xmax * s, reach.ymin * s, reach.ymax * s});
    m_layerAhead = true;
    if (drawn && read) {
        ++m_gpuTextRuns;
        return true;
    }
    return false;
}

} // namespace render
