#pragma once
// The edges of a quadrilateral or polygon filled with one colour source:
// the shape of a surface's background, scroll clip, bitmap fill and
// projected 3D polygon.

#include "render/raster/context/REdge.h"
#include "render/raster/primitives/SPoint.h"

namespace render { class RColor; class RasterContext; }

namespace coreplayer {


// Takes the shape a surface draws (its stored pixels as a bitmap-filled
// quadrilateral or projected polygon) into the target: straight into its
// raster context, or through the render walk with the clip and the blend
// layers the node is drawn under.
class SurfaceShapeSink {
public:
    virtual ~SurfaceShapeSink() = default;
    virtual void add(render::REdge* edges, render::RColor* fill) = 0;
};

// Adds to the context unclipped, outside any blend layer.
class ContextShapeSink final : public SurfaceShapeSink {
public:
    explicit ContextShapeSink(render::RasterContext& context) : m_context(context) { }
    void add(render::REdge* edges, render::RColor* fill) override;

private:
    render::RasterContext& m_context;
};

// Sides from corner i to corner i + 1 (mod 4), in sub-samples; a side whose
// corners share y (in their low 16 bits) is skipped. Coordinates are held to
// ±32767. Each side is a straight edge pointing down with its direction,
// filled with 'colour' alone and linked to the one before. Returns how many
// of 'edges' were used.
int buildQuadEdges(const render::SPOINT corners[4], render::RColor* colour, render::REdge edges[4]);
// The same for a polygon of 'count' corners (side i from corner i to corner
// i + 1 mod count) into 'edges' (room for 'count').
int buildPolygonEdges(const render::SPOINT* corners, int count, render::RColor* colour, render::REdge* edges);

} // namespace coreplayer
