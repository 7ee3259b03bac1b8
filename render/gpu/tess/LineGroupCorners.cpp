// The corners of axis-snapped thin strokes as the rasteriser's stroker
// makes them: it moves each long horizontal or vertical side across itself
// only, leaves other segments where they are, centres a round join on the
// end of the side coming into it, and ends a closed outline whose last and
// first moved points no longer meet with its caps instead of a join. Sides
// that end apart are joined round whatever the joint.

#include "render/gpu/tess/LineGroup.h"

#include "render/gpu/tess/TessellatedShape.h"
#include "render/raster/paths/GpuPathSink.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace render {

namespace {

// Pieces of a round cap's half circle.
constexpr int32_t kCapPieces = 16;
// The stroker draws no arc between points nearer than this (sub-samples).
constexpr int32_t kStraightBelow = 5;

struct SideMove {
    TessPoint a, b;   // a before b
    AxisMove move;
};

bool before(const TessPoint& p, const TessPoint& q) { return std::tie(p.x, p.y) < std::tie(q.x, q.y); }

} // namespace

void LineGroup::splitAxisCorners(const GpuStroke& style, int32_t width, int32_t samples, const std::array<float, 6>& m,
    const FloatMatrix& inverse, std::vector<float>& points, StrokeAdditions& extra, std::vector<uint8_t>* splitJoins,
    bool hairline) const
{
    if (splitJoins)
        splitJoins->assign(joinCount(), 0);
    const std::vector<TessEdge>& edges = m_shape.edges();
    const std::vector<float>& original = m_shape.points();
    if (points.size() != original.size())
        return;
    auto toPath = [&](bool alongX, double d) {
        const double dx = alongX ? d : 0, dy = alongX ? 0 : d;
        return std::pair {inverse.a * dx + inverse.c * dy, inverse.b * dx + inverse.d * dy};
    };
    // Each edge's own points: moved across the edge when it snaps, else
    // where they were.
    std::vector<SideMove> sides;
    for (uint16_t index : m_edges) {
        const TessEdge& e = edges[index];
        const size_t first = e.firstPoint, count = e.pointCount;
        const size_t stored = (e.flags & TessEdge::kStroked) ? 2 * count : count;
        if (2 * (first + stored) > original.size())
            continue;
        std::optional<AxisMove> move;
        if (e.straight() && count == 2)
            move = axisMoveOf({e.x0, e.y0}, {e.x1, e.y1}, width, samples, m);
        for (size_t k = 0; k < stored; ++k) {
            const size_t i = 2 * (first + k);
            points[i] = original[i];
            points[i + 1] = original[i + 1];
            if (move) {
                const auto [px, py] = toPath(move->alongX, k % count == 0 ? move->start : move->end);
                points[i] = float(original[i] + px);
                points[i + 1] = float(original[i + 1] + py);
            }
        }
        if (move) {
            const TessPoint a {e.x0, e.y0}, b {e.x1, e.y1};
            sides.push_back(before(b, a) ? SideMove {b, a, {move->alongX, move->end, move->start}} : SideMove {a, b, *move});
        }
    }
    std::sort(sides.begin(), sides.end(), [](const SideMove& p, const SideMove& q) {
        return std::tie(p.a.x, p.a.y, p.b.x, p.b.y) < std::tie(q.a.x, q.a.y, q.b.x, q.b.y);
    });
    // The path move at 'at' of the snapped side from 'from' to 'at', if any.
    auto moveAt = [&](TessPoint from, TessPoint at) -> std::pair<double, double> {
        const bool flipped = before(at, from);
        const TessPoint a = flipped ? at : from, b = flipped ? from : at;
        const auto it = std::lower_bound(sides.begin(), sides.end(), std::pair {a, b}, [](const SideMove& s, const std::pair<TessPoint, TessPoint>& k) {
            return std::tie(s.a.x, s.a.y, s.b.x, s.b.y) < std::tie(k.first.x, k.first.y, k.second.x, k.second.y);
        });
        if (it == sides.end() || !(it->a == a) || !(it->b == b))
            return {0, 0};
        return toPath(it->move.alongX, flipped ? it->move.start : it->move.end);
    };
    // A join's cached vertices (a round join's arc, the other joints' bevel
    // triangle) go with the incoming side's end.
    const bool round = style.joints == GpuStroke::kRoundJoint;
    for (size_t j = 0; j < joinCount() && 2 * j + 1 < m_joinVertices.size(); ++j) {
        const int32_t* v = &m_joins[j * kJoinValues];
        const auto incoming = moveAt({v[0], v[1]}, {v[2], v[3]});
        for (uint32_t k = m_joinVertices[2 * j]; k < m_joinVertices[2 * j + 1] && 2 * size_t(k) + 1 < points.size(); ++k) {
            points[2 * k] = float(original[2 * k] + incoming.first);
            points[2 * k + 1] = float(original[2 * k + 1] + incoming.second);
        }
    }
    const double deviceScale = std::sqrt(std::fabs(double(m[0]) * m[3] - double(m[1]) * m[2]));
    auto apart = [&](std::pair<double, double> p, std::pair<double, double> q) {
        return std::hypot(p.first - q.first, p.second - q.second) * deviceScale >= 1e-3;
    };
    // A half circle of 'kCapPieces' around the moved end, toward 'd'. The
    // stroker ends a stroke narrower than kStraightBelow sub-samples flat
    // (it joins points that near straight).
    auto cap = [&](TessPoint at, std::pair<double, double> move, double dx, double dy) {
        const double length = std::hypot(dx, dy);
        if (!(length > 0) || width < kStraightBelow)
            return;
        dx /= length;
        dy /= length;
        const float x = float(at.x + move.first), y = float(at.y + move.second);
        const int32_t centre = extra.addVertex(x, y, 0, 0);
        int32_t last = -1;
        for (int32_t k = 0; k <= kCapPieces; ++k) {
            const double a = M_PI * k / kCapPieces;
            const double c = std::cos(a), s = std::sin(a);
            const int32_t next = extra.addVertex(x, y, float(-dy * c + dx * s), float(dx * c + dy * s));
            if (last >= 0)
                extra.addTriangle(centre, last, next);
            last = next;
        }
    };
    // The four triangles of the two ends' widths: together their hull.
    auto bridge = [&](TessPoint corner, std::pair<double, double> p, TessPoint in, std::pair<double, double> q, TessPoint out) {
        const float nx0 = float(in.y - corner.y), ny0 = float(corner.x - in.x);
        const float nx1 = float(corner.y - out.y), ny1 = float(out.x - corner.x);
        const float px = float(corner.x + p.first), py = float(corner.y + p.second);
        const float qx = float(corner.x + q.first), qy = float(corner.y + q.second);
        const int32_t v[4] = {extra.addVertex(px, py, nx0, ny0), extra.addVertex(px, py, -nx0, -ny0),
            extra.addVertex(qx, qy, nx1, ny1), extra.addVertex(qx, qy, -nx1, -ny1)};
        extra.addTriangle(v[0], v[1], v[2]);
        extra.addTriangle(v[0], v[1], v[3]);
        extra.addTriangle(v[2], v[3], v[0]);
        extra.addTriangle(v[2], v[3], v[1]);
    };
    // The stroker joins sides that end apart with round arcs whatever the
    // joint: a fan on the outer side of the turn around the incoming end,
    // for joints whose cached mesh has no arc.
    auto arc = [&](size_t j, std::pair<double, double> move) {
        Vec s, t;
        float cross;
        const Join join = joinAt(j);
        orientJoin(join, s, t, cross);
        const double a0 = std::atan2(s.y, s.x);
        double turn = std::atan2(t.y, t.x) - a0;
        while (turn > M_PI)
            turn -= 2 * M_PI;
        while (turn < -M_PI)
            turn += 2 * M_PI;
        const float x = float(join.corner.x + move.first), y = float(join.corner.y + move.second);
        const int32_t centre = extra.addVertex(x, y, 0, 0);
        int32_t last = -1;
        for (int32_t k = 0; k <= kCapPieces; ++k) {
            const double a = a0 + turn * k / kCapPieces;
            const int32_t next = extra.addVertex(x, y, float(std::cos(a)), float(std::sin(a)));
            if (last >= 0)
                extra.addTriangle(centre, last, next);
            last = next;
        }
    };
    const bool roundCaps = style.startCaps == GpuStroke::kRoundCap && style.endCaps == GpuStroke::kRoundCap;
    for (size_t j = 0; j < joinCount(); ++j) {
        const int32_t* v = &m_joins[j * kJoinValues];
        const TessPoint in {v[0], v[1]}, corner {v[2], v[3]}, out {v[4], v[5]};
        const auto incoming = moveAt(in, corner), outgoing = moveAt(out, corner);
        if (!apart(incoming, outgoing))
            continue;
        if (splitJoins)
            (*splitJoins)[j] = 1;
        if (!std::binary_search(m_closingJoins.begin(), m_closingJoins.end(), uint32_t(j))) {
            bridge(corner, incoming, in, outgoing, out);
            if (!round || hairline)
                arc(j, incoming);
        } else if (roundCaps) {
            cap(corner, incoming, double(corner.x) - in.x, double(corner.y) - in.y);
            cap(corner, outgoing, double(corner.x) - out.x, double(corner.y) - out.y);
        }
    }
}

} // namespace render
