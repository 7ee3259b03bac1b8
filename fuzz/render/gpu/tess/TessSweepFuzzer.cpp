// Random edges through the fill sweep and the triangulation, and random text
// through the path reader: lines and curves, wide coordinates, coincident
// points and dense crossings. Every triangle index names a point, and every
// point stays within the path's bounds (a unit of slack for the float
// corners, and the float rounding of the points).
#include "render/gpu/tess/TessPathText.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using render::TessEdge;
using render::TessellatedShape;

struct Bounds {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    void add(double x, double y)
    {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
};

void check(TessellatedShape& shape, const Bounds& bounds)
{
    if (!shape.flatten(1 + float(shape.edges().size() % 7)))
        return;
    const std::vector<float>& p = shape.points();
    for (const auto& group : shape.fillGroups()) {
        group->triangulate();
        for (uint16_t index : group->triangles()) {
            if (index >= shape.pointCount())
                std::abort();
            const double x = p[2 * size_t(index)], y = p[2 * size_t(index) + 1];
            // Points are floats: a few of their units at the path's magnitude.
            const double magnitude = std::max({std::abs(bounds.minX), std::abs(bounds.maxX), std::abs(bounds.minY),
                                               std::abs(bounds.maxY)});
            const double slack = 1 + magnitude * 0x1p-21;
            if (x < bounds.minX - slack || x > bounds.maxX + slack || y < bounds.minY - slack || y > bounds.maxY + slack)
                std::abort();
        }
    }
}

// Coordinates from a small grid (so points coincide and edges cross often)
// or from the whole 32-bit range.
int32_t coordinate(FuzzedDataProvider& in, bool wide)
{
    return wide ? in.ConsumeIntegral<int32_t>() : in.ConsumeIntegralInRange<int32_t>(-8, 8) * 64;
}

void fuzzEdges(FuzzedDataProvider& in)
{
    const bool wide = in.ConsumeBool(), evenOdd = in.ConsumeBool();
    TessellatedShape shape;
    render::FillGroup* fills[3] = {nullptr, shape.findFillGroup(1, evenOdd), shape.findFillGroup(2, !evenOdd)};
    Bounds bounds;
    int32_t x = coordinate(in, wide), y = coordinate(in, wide);
    const int32_t startX = x, startY = y;
    for (int i = 0; i < 400 && in.remaining_bytes() > 0; ++i) {
        const int32_t nx = coordinate(in, wide), ny = coordinate(in, wide);
        TessEdge edge = in.ConsumeBool() ? TessEdge::line(x, y, nx, ny)
                                         : TessEdge::curve(x, y, coordinate(in, wide), coordinate(in, wide), nx, ny);
        bounds.add(edge.x0, edge.y0);
        bounds.add(edge.cx, edge.cy);
        bounds.add(edge.x1, edge.y1);
        shape.addEdge(edge, fills[in.ConsumeIntegralInRange(0, 2)], fills[in.ConsumeIntegralInRange(0, 2)], wide);
        x = nx;
        y = ny;
    }
    bounds.add(startX, startY);
    shape.sweepFills();
    check(shape, bounds);
}

void fuzzText(FuzzedDataProvider& in)
{
    const bool evenOdd = in.ConsumeBool();
    const std::string text = in.ConsumeRemainingBytesAsString();
    render::TessPathResult result = render::readTessPath(text, evenOdd);
    if (!result.shape)
        return;
    Bounds bounds;
    for (const TessEdge& e : result.shape->edges()) {
        bounds.add(e.x0, e.y0);
        bounds.add(e.cx, e.cy);
        bounds.add(e.x1, e.y1);
    }
    check(*result.shape, bounds);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool())
        fuzzEdges(in);
    else
        fuzzText(in);
    return 0;
}
