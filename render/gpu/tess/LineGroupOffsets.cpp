// Curved strokes of a line group placed for one draw where the rasteriser's
// stroker puts their sides: its offset curves (each piece's ends moved by a
// whole-sub-sample half width, the side shaped like the piece), not the exact
// offset the extrusion vectors give, and where its walk reads those curves.

#include "render/gpu/tess/LineGroup.h"

#include "render/gpu/tess/TessellatedShape.h"
#include "render/raster/context/REdge.h"
#include "render/raster/stroke/StrokeOffsets.h"
#include "render/raster/walk/EdgeStep.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace render {

namespace {

// Beyond this a device coordinate is left where it is (the stroker works in
// 32-bit sub-samples).
constexpr double kLargestCoordinate = 1 << 28;

struct DevicePoint {
    double x = 0, y = 0;
};

// A draw's matrix (path to device sub-samples) and the inverse steps the
// moves need: the extrusion the vertex stage forms from a vertex's vector,
// and a device point back into path space.
struct DrawMapping {
    explicit DrawMapping(const std::array<float, 6>& m)
        : a(m[0]), b(m[1]), c(m[2]), d(m[3]), tx(m[4]), ty(m[5]), det(a * d - b * c)
    {
    }
    bool invertible() const { return std::fabs(det) > 0 && std::isfinite(det); }
    DevicePoint extrusion(double nx, double ny) const { return {(d * nx - b * ny) / det, (-c * nx + a * ny) / det}; }
    // Stores the path-space point at device (x, y) into points[i], points[i + 1].
    void storeInPath(double x, double y, std::vector<float>& points, size_t i) const
    {
        x -= tx;
        y -= ty;
        points[i] = float((d * x - c * y) / det);
        points[i + 1] = float((-b * x + a * y) / det);
    }

    double a, b, c, d, tx, ty, det;
};

bool toDevice(double x, double y, const std::array<float, 6>& m, SPOINT& out)
{
    const double u = double(m[0]) * x + double(m[2]) * y + m[4];
    const double v = double(m[1]) * x + double(m[3]) * y + m[5];
    if (!(std::fabs(u) < kLargestCoordinate) || !(std::fabs(v) < kLargestCoordinate))
        return false;
    out = {int32_t(std::lround(u)), int32_t(std::lround(v))};
    return true;
}

DevicePoint pointOn(const QuadCurve& q, double t)
{
    const double s = 1 - t;
    const double a = s * s, b = 2 * s * t, c = t * t;
    return {a * q.anchor1.x + b * q.control.x + c * q.anchor2.x, a * q.anchor1.y + b * q.control.y + c * q.anchor2.y};
}

// The device y move that puts a point at parameter u of curve edge 'q' where
// the rasteriser's walk sees it. The edge builder cuts the curve where it
// turns in y and halves pieces taller than REdge::kMaxCurveRows; the walk
// steps each piece in forward differences and reads a sub-row's x at the
// first step at or past it, on average half a step further along the curve,
// and covers each sub-row from its top, half a sub-row above its middle. So
// the point moves up by half the local step in y and down by half a
// sub-row. (The GPU's samples sit at the middles of its sub-sample cells.)
double readingMove(const QuadCurve& q, double u)
{
    const double ay = q.anchor1.y, cy = q.control.y, by = q.anchor2.y;
    auto yAt = [&](double v) {
        const double w = 1 - v;
        return w * w * ay + 2 * w * v * cy + v * v * by;
    };
    double lo = 0, hi = 1;
    const double denominator = ay - 2 * cy + by;
    if (denominator != 0) {
        const double turn = (ay - cy) / denominator;
        if (turn > 0 && turn < 1)
            (u < turn ? hi : lo) = turn;
    }
    double height = std::fabs(yAt(hi) - yAt(lo));
    while (height > REdge::kMaxCurveRows && hi - lo > 1e-6) {
        const double middle = (lo + hi) / 2;
        (u < middle ? hi : lo) = middle;
        height = std::fabs(yAt(hi) - yAt(lo));
    }
    const int32_t steps = edgestep::curveStepCount(int32_t(std::lround(height)));
    if (steps < 1)
        return 0.5;
    const double slope = 2 * ((1 - u) * (cy - ay) + u * (by - cy));
    const double step = std::fabs(slope) * (hi - lo) / steps;
    return 0.5 - step / 2;
}

struct Piece {
    double t0, t1;
    QuadCurve left, right;
};

} // namespace

bool LineGroup::hasCurvedMesh() const
{
    const std::vector<TessEdge>& edges = m_shape.edges();
    for (uint16_t index : m_edges)
        if (!edges[index].straight() && (edges[index].flags & TessEdge::kStroked) && edges[index].pointCount >= 3)
            return true;
    return false;
}

void LineGroup::moveCurveSides(int32_t width, float halfWidth, const std::array<float, 6>& m,
    std::vector<float>& points, bool asWalked) const
{
    const DrawMapping map(m);
    if (!map.invertible())
        return;
    const std::vector<TessEdge>& edges = m_shape.edges();
    const std::vector<float>& vectors = m_shape.vectors();
    const float tolerance = float(m_shape.lastTolerance());
    float params[TessEdge::kMaxFlattenPoints];
    std::vector<Piece> pieces;
    for (size_t g = 0; g < m_edges.size() && g < m_sources.size(); ++g) {
        const TessEdge& e = edges[m_edges[g]];
        const StrokeSource& source = m_sources[g];
        const size_t first = e.firstPoint, count = e.pointCount;
        if (e.straight() || !(e.flags & TessEdge::kStroked) || count < 3 || 2 * (first + 2 * count) > points.size() ||
            2 * (first + 2 * count) > vectors.size())
            continue;
        if (size_t(e.flattenParameters(params, tolerance)) != count)
            continue;
        // The path segment the stroker offsets, in device sub-samples.
        SPOINT start, control, end;
        if (!toDevice(source.start.x, source.start.y, m, start) || !toDevice(source.control.x, source.control.y, m, control) ||
            !toDevice(source.end.x, source.end.y, m, end))
            continue;
        if (start == control && control == end)
            continue;
        QuadCurve segment;
        QuadCurve::setCurve(segment, start, control, end);
        pieces.clear();
        int32_t depth = 0;
        strokeoffsets::forEachPiece(segment, width, depth, [&](const QuadCurve&, const strokeoffsets::Sides& s, double t0, double t1) {
            pieces.push_back({t0, t1, s.left, s.right});
        });
        for (size_t side = 0; side < 2; ++side) {
            const size_t base = first + side * count;
            for (size_t k = 1; k + 1 < count; ++k) {
                const double t = source.base + source.scale * params[k];
                size_t p = 0;
                while (p + 1 < pieces.size() && t > pieces[p].t1)
                    ++p;
                const Piece& piece = pieces[p];
                const double u = piece.t1 > piece.t0 ? (t - piece.t0) / (piece.t1 - piece.t0) : 0;
                const DevicePoint left = pointOn(piece.left, u), right = pointOn(piece.right, u);
                // The extrusion as the vertex stage forms it.
                const size_t i = 2 * (base + k);
                const double nx = vectors[i], ny = vectors[i + 1];
                const DevicePoint ext = map.extrusion(nx, ny);
                const double wx = ext.x, wy = ext.y;
                const double len = halfWidth / std::sqrt(wx * wx + wy * wy + 0.000062);
                // The side this vertex extrudes to.
                const bool onLeft = wx * (left.x - right.x) + wy * (left.y - right.y) >= 0;
                const DevicePoint& target = onLeft ? left : right;
                const double read = asWalked ? readingMove(onLeft ? piece.left : piece.right, u) : 0;
                map.storeInPath(target.x - wx * len, target.y + read - wy * len, points, i);
            }
        }
    }
}

// The stroker's round arcs (joins and caps) have a radius of half its whole
// sub-sample width rounded down (a 13 sub-sample stroke's arcs 6 from the
// corner where the vertex stage would put them 6.6), so a round join's
// vertices move there. A join the axis snaps moved stays as they left it.
void LineGroup::moveJoinArcs(int32_t width, float halfWidth, const std::array<float, 6>& m, std::vector<float>& points) const
{
    const DrawMapping map(m);
    if (!map.invertible())
        return;
    const std::vector<float>& vectors = m_shape.vectors();
    const std::vector<float>& original = m_shape.points();
    if (points.size() != original.size())
        return;
    const double radius = double(width / 2);
    for (size_t j = 0; j < joinCount() && 2 * j + 1 < m_joinVertices.size(); ++j) {
        const uint32_t first = m_joinVertices[2 * j];
        const uint32_t end = uint32_t(std::min<size_t>(m_joinVertices[2 * j + 1], std::min(points.size(), vectors.size()) / 2));
        bool snapped = false;
        for (uint32_t k = first; k < end && !snapped; ++k)
            snapped = points[2 * k] != original[2 * k] || points[2 * k + 1] != original[2 * k + 1];
        if (snapped)
            continue;
        const int32_t* v = &m_joins[j * kJoinValues];
        const double cx = map.a * v[2] + map.c * v[3] + m[4], cy = map.b * v[2] + map.d * v[3] + m[5];
        for (uint32_t k = first; k < end; ++k) {
            const size_t i = 2 * size_t(k);
            const double nx = vectors[i], ny = vectors[i + 1];
            // The extrusion as the vertex stage forms it.
            const DevicePoint ext = map.extrusion(nx, ny);
            const double wx = ext.x, wy = ext.y;
            const double w = std::sqrt(wx * wx + wy * wy);
            if (!(w > 0) || !std::isfinite(w))
                continue;
            const double len = halfWidth / std::sqrt(w * w + 0.000062);
            map.storeInPath(cx + wx / w * radius - wx * len, cy + wy / w * radius - wy * len, points, i);
        }
    }
}

} // namespace render
