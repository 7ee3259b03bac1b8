// Pixel-hinted strokes of a line group: the draw moves every point of the
// group onto the pixel grid the rasteriser's stroker uses for them.

#include "render/gpu/tess/LineGroup.h"

#include "render/gpu/tess/TessellatedShape.h"
#include "render/raster/stroke/PixelGrid.h"

#include <cmath>

namespace render {

namespace {

// Beyond this a device coordinate is left where it is (the grid rules work
// in 32-bit sub-samples).
constexpr double kLargestCoordinate = 1 << 30;

struct DeviceMove {
    double dx = 0, dy = 0;
};

// The device move of path point (x, y) onto the hinted grid.
DeviceMove hintedMove(double x, double y, int32_t width, int32_t samples, const std::array<float, 6>& m)
{
    const double u = double(m[0]) * x + double(m[2]) * y + m[4];
    const double v = double(m[1]) * x + double(m[3]) * y + m[5];
    if (!(std::fabs(u) < kLargestCoordinate) || !(std::fabs(v) < kLargestCoordinate))
        return {};
    const int32_t iu = int32_t(std::lround(u)), iv = int32_t(std::lround(v));
    return {pixelgrid::hintedCoordinate(iu, width, samples) - u, pixelgrid::hintedCoordinate(iv, width, samples) - v};
}

} // namespace

bool LineGroup::findHintedSnaps(int32_t width, int32_t samples, const std::array<float, 6>& m,
    const FloatMatrix& inverse, AxisSnaps& out) const
{
    if (!pixelgrid::isGridSize(samples) || m_edges.empty())
        return false;
    const std::vector<TessEdge>& edges = m_shape.edges();
    for (uint16_t index : m_edges) {
        const TessEdge& e = edges[index];
        for (const TessPoint p : {TessPoint {e.x0, e.y0}, TessPoint {e.x1, e.y1}}) {
            const DeviceMove d = hintedMove(p.x, p.y, width, samples, m);
            out.add(float(p.x), float(p.y), true, float(d.dx));
            out.add(float(p.x), float(p.y), false, float(d.dy));
        }
    }
    out.finish(inverse);
    return true;
}

void LineGroup::moveHintedCurves(int32_t width, int32_t samples, const std::array<float, 6>& m,
    const FloatMatrix& inverse, std::vector<float>& points) const
{
    const std::vector<TessEdge>& edges = m_shape.edges();
    const std::vector<float>& original = m_shape.points();
    const float tolerance = float(m_shape.lastTolerance());
    auto toPath = [&](const DeviceMove& d) {
        return DeviceMove {inverse.a * d.dx + inverse.c * d.dy, inverse.b * d.dx + inverse.d * d.dy};
    };
    float params[TessEdge::kMaxFlattenPoints];
    for (uint16_t index : m_edges) {
        const TessEdge& e = edges[index];
        const size_t first = e.firstPoint, count = e.pointCount;
        // A mesh stroke holds its polyline twice, once for each side.
        const size_t sides = (e.flags & TessEdge::kStroked) ? 2 : 1;
        if (e.straight() || count < 3 || 2 * (first + sides * count) > original.size() || points.size() < original.size())
            continue;
        // The rasteriser strokes the curve through its snapped ends and
        // control: each point moves to where that curve is at its parameter.
        if (size_t(e.flattenParameters(params, tolerance)) != count)
            continue;
        const DeviceMove start = toPath(hintedMove(e.x0, e.y0, width, samples, m));
        const DeviceMove control = toPath(hintedMove(e.cx, e.cy, width, samples, m));
        const DeviceMove end = toPath(hintedMove(e.x1, e.y1, width, samples, m));
        for (size_t side = 0; side < sides; ++side) {
            const size_t base = first + side * count;
            for (size_t k = 1; k + 1 < count; ++k) {
                const double t = params[k], s = 1 - t;
                const double a = s * s, b = 2 * s * t, c = t * t;
                const size_t i = 2 * (base + k);
                points[i] = float(original[i] + a * start.dx + b * control.dx + c * end.dx);
                points[i + 1] = float(original[i + 1] + a * start.dy + b * control.dy + c * end.dy);
            }
        }
    }
}

} // namespace render
