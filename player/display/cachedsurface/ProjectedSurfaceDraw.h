#pragma once
// Drawing a laid-out surface's stored pixels through a 3D view: the stored
// rectangle is taken to eye space by the view matrix, projected, clipped at
// the near plane and to the guard box, and the polygon left is filled from
// the store by the triangle-mapped (kind 6) source through the projective
// texture map. Software rendering only.

#include "player/display/cachedsurface/CachedSurfaceLayout.h"
#include "player/display/cachedsurface/SurfaceQuadEdges.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/raster/context/REdge.h"
#include "render/raster/primitives/SRect.h"
#include "render/raster/projection3d/ProjectedQuad.h"

#include <memory>

namespace render { class RColor; class RasterContext; }

namespace coreplayer {


class ProjectedSurfaceDraw {
public:
    ProjectedSurfaceDraw();
    ~ProjectedSurfaceDraw();
    ProjectedSurfaceDraw(const ProjectedSurfaceDraw&) = delete;
    ProjectedSurfaceDraw& operator=(const ProjectedSurfaceDraw&) = delete;

    // Adds the polygon of the stored (filtered) pixels of 'layout' to
    // 'sink', its colour source built for 'target'; 'view' maps stored pixels (z 0) to the eye space of 'p'.
    // 'drawn' receives the polygon's bounds in the target's sub-samples
    // (empty when nothing lies in front of the near plane). False without a
    // store to draw. With 'toTarget' the polygon lands in another target
    // (a cached surface): 'p' projects onto the stage, 'toTarget' takes
    // stage sub-samples to that target's, and 'drawn' stays in the stage's.
    bool draw(CachedSurfaceLayout& layout, const render::Matrix44& view, render::Projection3D& p, render::RasterContext& target,
              SurfaceShapeSink& sink, render::SRECT& drawn, const render::MATRIX* toTarget = nullptr);

    uint8_t vertexCount() const { return m_count; }
    const render::Float4* vertices() const { return m_vertices; }

private:
    std::unique_ptr<render::RColor> m_fill;
    render::SBitmapCore m_view;
    render::Float4 m_vertices[render::ProjectedQuad::kMaxVertices];
    uint8_t m_count = 0;
    render::REdge m_edges[render::ProjectedQuad::kMaxVertices];
};

} // namespace coreplayer
