/*
 * Turns a closed run of corners into linked straight edges that share one colour source, and hands
 * such a shape to a raster context. The caller owns the edge array, and the links point into it,
 * so it must stay in place while the shape is used.
 */
#include "player/display/cachedsurface/SurfaceQuadEdges.h"

#include "render/raster/context/RasterContext.h"

#include <algorithm>
#include <cstdint>

namespace coreplayer {

namespace {

constexpr int32_t kCoordinateLimit = 32767;

render::SPOINT held(render::SPOINT p)
{
    return {std::clamp(p.x, -kCoordinateLimit, kCoordinateLimit), std::clamp(p.y, -kCoordinateLimit, kCoordinateLimit)};
}

} // namespace

void ContextShapeSink::add(render::REdge* edges, render::RColor* fill) { m_context.addShape(edges, fill, 0, nullptr); }

int buildQuadEdges(const render::SPOINT corners[4], render::RColor* colour, render::REdge edges[4])
{
    return buildPolygonEdges(corners, 4, colour, edges);
}

int buildPolygonEdges(const render::SPOINT* corners, int n, render::RColor* colour, render::REdge* edges)
{
    int count = 0;
    render::REdge* previous = nullptr;
    for (int i = 0; i < n; ++i) {
        render::SPOINT a = corners[i], b = corners[(i + 1) % n];
        // Tested before the clamp and on 16 bits: y 5 and y 65541 count as level.
        if (uint16_t(a.y) == uint16_t(b.y))
            continue;
        a = held(a);
        b = held(b);
        render::REdge& e = edges[count++];
        e = render::REdge();
        e.direction = 1;
        // A side from (0, 40) to (10, 0) is stored from (10, 0) to (0, 40) with direction -1 and
        // control (5, 20).
        if (a.y > b.y) {
            std::swap(a, b);
            e.direction = -1;
        }
        e.anchor1 = a;
        e.anchor2 = b;
        e.control = {(a.x + b.x) >> 1, (a.y + b.y) >> 1};
        e.isLine = 1;
        e.color1 = colour;
        if (previous)
            previous->next = &e;
        previous = &e;
    }
    return count;
}

} // namespace coreplayer
