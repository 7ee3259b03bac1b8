/*
 * Turns a surface's stored pixels into one textured polygon seen through a 3D view. The stored
 * rectangle is projected and clipped to at most kMaxVertices corners, optionally moved into
 * another target, then rounded and turned into edges for the sink. The fill, bitmap view, vertices
 * and edges are members that each draw overwrites, so one object holds one polygon at a time.
 */
#include "player/display/cachedsurface/ProjectedSurfaceDraw.h"

#include "player/display/cachedsurface/SurfaceQuadEdges.h"
#include "render/raster/bitmap/TriangleFill.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/primitives/FixedPoint.h"

#include <cmath>

namespace coreplayer {

ProjectedSurfaceDraw::ProjectedSurfaceDraw() = default;

ProjectedSurfaceDraw::~ProjectedSurfaceDraw()
{
    // The colour source's cache is released separately, before the colour itself is destroyed.
    if (m_fill)
        render::RColor::releaseCache(*m_fill);
}

bool ProjectedSurfaceDraw::draw(CachedSurfaceLayout& layout, const render::Matrix44& view, render::Projection3D& p,
                                render::RasterContext& target, SurfaceShapeSink& sink, render::SRECT& drawn,
                                const render::MATRIX* toTarget)
{
    CachedSurfaceStores& stores = layout.stores();
    const bool filtered = layout.hasFilters();
    render::LockablePixelStore* source = filtered ? stores.filterStore() : stores.mainStore();
    if (!source || !stores.lockForDrawing(filtered))
        return false;
    stores.setFlags(CachedSurfaceStores::kDrawnIn3D);
    const int32_t w = filtered ? layout.filteredWidth() : layout.width();
    const int32_t h = filtered ? layout.filteredHeight() : layout.height();

    render::TextureMap3D map;
    m_count = 0;
    drawn = render::SRECT::empty();
    // Fewer than three corners enclose no area. That still counts as success, because a store
    // existed: the caller sees an empty 'drawn' and the sink gets nothing.
    if (!render::ProjectedQuad::bounds(view, &p, render::SRECT {0, w, 0, h}, drawn, {w, h, false}, m_vertices, &m_count, &map) ||
        m_count < 3) {
        drawn = render::SRECT::empty();
        return true;
    }
    if (toTarget && !render::ProjectedQuad::moveToTarget(*toTarget, p.aaFactor, m_vertices, m_count, map)) {
        m_count = 0;
        drawn = render::SRECT::empty();
        return true;
    }

    // The colour is reused from draw to draw, so the cache built for the previous polygon is
    // released before its data is overwritten.
    if (!m_fill)
        m_fill = std::make_unique<render::RColor>();
    else
        render::RColor::releaseCache(*m_fill);
    m_view.attachPixelStore(source, w, h);
    render::RColor::setKind(*m_fill, render::ColorKind::TriangleBitmap);
    render::TriangleBitmapData& d = render::triangleDataOf(*m_fill);
    d.style = 0x41;
    d.bitmap = &m_view;
    d.antialias = uint8_t(target.settings().antialias);
    d.transform = render::ColorTransform();
    d.map = map;
    m_fill->seeThrough = m_view.hasAlpha() ? 1 : 0;
    render::RColor::buildCache(*m_fill, &target);

    render::SPOINT corners[render::ProjectedQuad::kMaxVertices];
    for (int i = 0; i < m_count; ++i)
        corners[i] = {render::roundToInt(m_vertices[i].x), render::roundToInt(m_vertices[i].y)};
    // The sink receives pointers to members, which stay alive after this returns but change at the
    // next draw. A polygon whose sides are all level yields no edges and is not added.
    if (buildPolygonEdges(corners, m_count, m_fill.get(), m_edges) > 0)
        sink.add(m_edges, m_fill.get());
    return true;
}

} // namespace coreplayer
