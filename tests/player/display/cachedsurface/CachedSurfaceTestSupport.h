#pragma once
// Cached sprites for the tests and the benchmark: solid rectangles as the
// node's content, one surface (stores, filters, layout, raster context,
// update) per sprite, a frame step that runs the bounds pass, the layout,
// the dirty propagation and the update, and a painter of the same content
// without any surface.

#include "player/display/cachedsurface/CachedSurfaceLayout.h"
#include "player/display/cachedsurface/CachedSurfaceUpdate.h"
#include "player/display/cachedsurface/SurfaceQuadEdges.h"
#include "player/display/surface/RenderSurface.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/filters/FilterEffectList.h"
#include "render/raster/color/GradientRampCache.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/context/RasterHost.h"

#include <deque>
#include <memory>
#include <vector>

namespace coreplayer::test {

class SurfaceRasterHost final : public render::RasterHost {
public:
    explicit SurfaceRasterHost(platform::BackgroundThreadManager* threads = nullptr) : m_threads(threads) { }
    int32_t contentVersion() const override { return 32; }
    bool isVersion8Content() const override { return true; }
    void abortContent() override { }
    render::GradientRampCache* gradientRampCache() override { return &m_ramps; }
    platform::BackgroundThreadManager* backgroundThreads() override { return m_threads; }

private:
    platform::BackgroundThreadManager* m_threads;
    render::GradientRampCache m_ramps;
};

// Node-local rectangles in twips, each with a colour (0xAARRGGBB, straight).
struct RectShape {
    render::SRECT twips;
    uint32_t argb;
};

class RectContent final : public SurfaceContent {
public:
    explicit RectContent(std::vector<RectShape> shapes) : m_shapes(std::move(shapes)) { }
    ~RectContent() override
    {
        for (auto& c : m_colours)
            render::RColor::destroy(*c);
    }

    void draw(render::RasterContext& context, const render::MATRIX& matrix, const render::ColorTransform& ct) override
    {
        m_edges.clear();
        for (auto& c : m_colours)
            render::RColor::destroy(*c);
        m_colours.clear();
        for (const RectShape& s : m_shapes) {
            auto colour = std::make_unique<render::RColor>();
            const uint32_t v = s.argb;
            render::RColor::setupSolid(*colour, &ct, int32_t(v >> 16 & 0xff), int32_t(v >> 8 & 0xff), int32_t(v & 0xff),
                               int32_t(v >> 24));
            render::RColor::buildCache(*colour, &context);
            render::SPOINT corners[4];
            const render::SPOINT local[4] = {{s.twips.xmin, s.twips.ymin}, {s.twips.xmax, s.twips.ymin},
                                     {s.twips.xmax, s.twips.ymax}, {s.twips.xmin, s.twips.ymax}};
            for (int i = 0; i < 4; ++i)
                render::MATRIX::transformPoint(matrix, local[i], corners[i]);
            render::REdge* edges = m_edges.emplace_back().data();
            if (buildQuadEdges(corners, colour.get(), edges))
                context.addShape(edges, colour.get(), 0, nullptr);
            m_colours.push_back(std::move(colour));
        }
    }

    // Bounds of the content under 'm' (target sub-samples).
    render::SRECT boundsUnder(const render::MATRIX& m) const
    {
        render::SRECT out = render::SRECT::empty();
        for (const RectShape& s : m_shapes) {
            render::SRECT r;
            render::MATRIX::transformRect(m, s.twips, r);
            render::SRECT::unionRect(out, out, r);
        }
        return out;
    }

    std::vector<RectShape>& shapes() { return m_shapes; }

private:
    std::vector<RectShape> m_shapes;
    std::deque<std::array<render::REdge, 4>> m_edges;
    std::vector<std::unique_ptr<render::RColor>> m_colours;
};

// Twips to sub-samples at scale 1, translated by (x, y) pixels.
inline render::MATRIX nodeMatrix(double xPixels, double yPixels, int32_t aa)
{
    render::MATRIX m;
    render::MATRIX::setIdentity(m, true);
    m.fl.a = m.fl.d = float(aa) / 20.0f;
    m.tx = int32_t(xPixels * aa);
    m.ty = int32_t(yPixels * aa);
    return m;
}

// One sprite with its own cached surface.
struct CachedSprite {
    CachedSprite(std::vector<RectShape> shapes, uint32_t reasons, BitmapSurfaceSource& view, render::FilterHost& filterHost,
                 render::RasterHost& rasterHost, bool gpuMode = false)
        : content(std::move(shapes)), stores(nullptr, 6, gpuMode), layout(stores, filters),
          context(&rasterHost), update(layout, context, view, filterHost)
    {
        stores.params.reasons = reasons;
    }

    // The bounds pass, the layout and the dirty propagation of one frame,
    // then the update; the drawing is the caller's (draw).
    bool frame(const render::MATRIX& m, RenderSurface& target, CachedSurfaceHost& host, LayoutNode node = {},
               const render::ColorTransform& ct = render::ColorTransform())
    {
        render::SRECT b = content.boundsUnder(m);
        layout.setBounds(m, b, target.antialiasFactor(), host.contentVersion());
        DrawingRecord record {m, ct};
        const DrawingRecord given = record;
        changed = layout.layout(node, record, target, host);
        layout.propagateDirty(target);
        return update.update(content, given, target.pixelFormat());
    }
    bool draw(render::LockablePixelStore& target, const render::SRECT& dirtyPixels) { return update.blitToTarget(target, dirtyPixels); }

    RectContent content;
    CachedSurfaceStores stores;
    render::FilterEffectList filters;
    CachedSurfaceLayout layout;
    render::RasterContext context;
    CachedSurfaceUpdate update;
    bool changed = false;
};

// The same content painted straight into 'store' under 'm' over 'clipPixels'.
inline void paintDirect(RectContent& content, render::LockablePixelStore& store, const render::MATRIX& m, int32_t aa,
                        render::RasterHost& host, const render::SRECT& clipPixels, const render::ColorTransform& ct = render::ColorTransform())
{
    render::RasterContext context(&host);
    if (!store.lock(nullptr, 0))
        return;
    context.attachTarget(&store, &clipPixels, aa);
    context.resetEdges();
    content.draw(context, m, ct);
    context.flush();
    store.unlock(false);
}

} // namespace coreplayer::test
