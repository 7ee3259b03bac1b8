// Curved strokes of a line group placed for one draw where the rasteriser's
// stroker puts their sides: its offset curves (each piece's ends moved by a
// whole-sub-sample half width, the side shaped like the piece), not the exact
// offset the extrusion vectors give, and where its walk reads those curves.

#include "render/gpu/tess/LineGroup.h"

#include "render/gpu/tess/DeviceMapping.h"
#include "render/gpu/tess/SideReading.h"
#include "render/gpu/tess/TessellatedShape.h"
#include "render/raster/edges/EdgeBuilder.h"
#include "render/raster/stroke/StrokeArcs.h"
#include "render/raster/stroke/StrokeCaps.h"
#include "render/raster/stroke/StrokeOffsets.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace render {

namespace {

// Parameters on a segment nearer than this are the same point (the two
// edges a split ends reach it by different sums).
constexpr double kSameParameter = 1e-9;

DevicePoint pointOn(const QuadCurve& q, double t)
{
    const double s = 1 - t;
    const double a = s * s, b = 2 * s * t, c = t * t;
    return {a * q.anchor1.x + b * q.control.x + c * q.anchor2.x, a * q.anchor1.y + b * q.control.y + c * q.anchor2.y};
}

struct Piece {
    double t0, t1;
    QuadCurve left, right;
    // Where the walk paints each side (empty: not read).
    std::vector<ReadPoint> leftRead, rightRead;
};

// The segment from 'from' through 'control' to 'to' (device sub-samples), a
// line when the control is an end; false when the points leave the range.
bool deviceSegment(const int32_t* from, const int32_t* control, const int32_t* to, const std::array<float, 6>& m,
    QuadCurve& out)
{
    SPOINT a, c, b;
    if (!toDevice(from[0], from[1], m, a) || !toDevice(control[0], control[1], m, c) || !toDevice(to[0], to[1], m, b))
        return false;
    const bool line = (control[0] == from[0] && control[1] == from[1]) || (control[0] == to[0] && control[1] == to[1]);
    if (line)
        QuadCurve::setLine(out, a, b);
    else
        QuadCurve::setCurve(out, a, c, b);
    return true;
}

// The two arcs of a round join, drawn around its corner rounded to whole
// sub-samples, seen from the exact device corner (where the sides' meshes
// end: the join's fan starts there, else cracks open between them).
struct JoinArcs {
    DevicePoint corner;
    strokearcs::Arc sides[2];

    // How far from the corner along the unit direction (ux, uy) the arcs
    // lie: the farthest crossing, else (a direction past the arcs' ends,
    // which round to whole sub-samples) the distance along it of the end
    // nearest it.
    double reach(double ux, double uy) const
    {
        double most = -1, nearestEnd = 0, nearestCos = -2;
        for (const strokearcs::Arc& arc : sides)
            for (int32_t i = 0; i < arc.count; ++i) {
                const QuadCurve& q = arc.pieces[i];
                auto across = [&](const SPOINT& p) { return (p.x - corner.x) * uy - (p.y - corner.y) * ux; };
                // A line's control is its rounded midpoint: the line runs straight.
                const double fa = across(q.anchor1), fd = across(q.anchor2);
                const double fb = q.isLine ? (fa + fd) / 2 : across(q.control);
                // fa (1 - t)^2 + 2 fb t (1 - t) + fd t^2 = 0
                const double qa = fa - 2 * fb + fd, qb = 2 * (fb - fa), qc = fa;
                double roots[2];
                int count = 0;
                if (std::fabs(qa) < 1e-12) {
                    if (std::fabs(qb) > 1e-12)
                        roots[count++] = -qc / qb;
                } else {
                    const double d = qb * qb - 4 * qa * qc;
                    if (d >= 0) {
                        const double r = std::sqrt(d);
                        roots[count++] = (-qb - r) / (2 * qa);
                        roots[count++] = (-qb + r) / (2 * qa);
                    }
                }
                for (int r = 0; r < count; ++r) {
                    if (!(roots[r] >= -1e-9 && roots[r] <= 1 + 1e-9))
                        continue;
                    const double t = std::clamp(roots[r], 0.0, 1.0);
                    const DevicePoint p = q.isLine ? DevicePoint {q.anchor1.x + t * (q.anchor2.x - q.anchor1.x),
                                                                  q.anchor1.y + t * (q.anchor2.y - q.anchor1.y)}
                                                   : pointOn(q, t);
                    most = std::max(most, (p.x - corner.x) * ux + (p.y - corner.y) * uy);
                }
                for (const SPOINT& e : {q.anchor1, q.anchor2}) {
                    const double dx = e.x - corner.x, dy = e.y - corner.y, d = std::hypot(dx, dy);
                    if (d > 0 && (dx * ux + dy * uy) / d > nearestCos) {
                        nearestCos = (dx * ux + dy * uy) / d;
                        nearestEnd = dx * ux + dy * uy;
                    }
                }
            }
        return most > 0 ? most : nearestEnd;
    }
};

// The arc's pieces as the edge builder takes them: a piece whose control
// lies less than 3 rows past both its ends in y runs level there.
strokearcs::Arc asBuilt(strokearcs::Arc arc)
{
    for (int32_t i = 0; i < arc.count; ++i) {
        QuadCurve& q = arc.pieces[i];
        QuadCurve ordered = q;
        if (ordered.anchor1.y > ordered.anchor2.y)
            std::swap(ordered.anchor1, ordered.anchor2);
        if (!q.isLine && EdgeBuilder::levelSmallTurn(ordered))
            q.control = ordered.control;
    }
    return arc;
}

// The path point p (x, y) under 'm', not rounded.
DevicePoint exactDevice(const int32_t* p, const std::array<float, 6>& m)
{
    return {double(m[0]) * p[0] + double(m[2]) * p[1] + m[4], double(m[1]) * p[0] + double(m[3]) * p[1] + m[5]};
}

// The side ends the stroker gives 'segment' at its start (the first piece's)
// or its end (the last piece's); false for a segment of no pieces.
bool sideEnds(const QuadCurve& segment, int32_t width, bool atStart, SPOINT& left, SPOINT& right)
{
    bool seen = false;
    int32_t depth = 0;
    strokeoffsets::forEachPiece(segment, width, depth, [&](const QuadCurve&, const strokeoffsets::Sides& s, double, double) {
        if (!atStart || !seen) {
            left = atStart ? s.left.anchor1 : s.left.anchor2;
            right = atStart ? s.right.anchor1 : s.right.anchor2;
        }
        seen = true;
    });
    return seen;
}

// The arcs the stroker draws at the join of 'v' (LineGroup::kJoinValues
// path coordinates) for a stroke 'width' sub-samples wide under 'm'.
bool joinArcsOf(const int32_t* v, int32_t width, const std::array<float, 6>& m, JoinArcs& out)
{
    QuadCurve incoming, outgoing;
    if (!deviceSegment(v + 6, v, v + 2, m, incoming) || !deviceSegment(v + 2, v + 4, v + 8, m, outgoing))
        return false;
    SPOINT lastLeft, lastRight, left, right;
    if (!sideEnds(incoming, width, false, lastLeft, lastRight) || !sideEnds(outgoing, width, true, left, right))
        return false;
    const SPOINT centre = incoming.anchor2;
    out.corner = exactDevice(v + 2, m);
    out.sides[0] = asBuilt(strokearcs::roundArc(left, lastLeft, centre, width));
    out.sides[1] = asBuilt(strokearcs::roundArc(lastRight, right, centre, width));
    return true;
}

// Whether the axis snaps moved any of the vertices from 'first' to 'end'
// ('original' the shape's points, 'points' the draw's).
bool movedBySnaps(const std::vector<float>& original, uint32_t first, uint32_t end, const std::vector<float>& points)
{
    for (uint32_t k = first; k < end && 2 * size_t(k) + 1 < std::min(points.size(), original.size()); ++k)
        if (points[2 * k] != original[2 * k] || points[2 * k + 1] != original[2 * k + 1])
            return true;
    return false;
}

// The vertices from 'first' to 'end' of a fan ('vectors' their extrusion
// vectors) moved in 'points' to where their extrusions from the corner
// meet the arcs.
void moveOntoArcs(const JoinArcs& arcs, const std::vector<float>& vectors, uint32_t first, uint32_t end, const DrawMapping& map,
    float halfWidth, std::vector<float>& points)
{
    end = uint32_t(std::min<size_t>(end, std::min(points.size(), vectors.size()) / 2));
    for (uint32_t k = first; k < end; ++k) {
        const size_t i = 2 * size_t(k);
        const double nx = vectors[i], ny = vectors[i + 1];
        // The extrusion as the vertex stage forms it.
        const DevicePoint ext = map.extrusion(nx, ny);
        const double wx = ext.x, wy = ext.y;
        const double w = std::sqrt(wx * wx + wy * wy);
        if (!(w > 0) || !std::isfinite(w))
            continue;
        const double reach = arcs.reach(wx / w, wy / w);
        const double len = halfWidth / std::sqrt(w * w + 0.000062);
        map.storeInPath(arcs.corner.x + wx / w * reach - wx * len, arcs.corner.y + wy / w * reach - wy * len, points, i);
    }
}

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
    std::vector<float>& points, bool asWalked, int32_t contentVersion) const
{
    placeOnCurveSides(width, halfWidth, m, points, asWalked, contentVersion, false);
}

void LineGroup::moveHairlineCurves(int32_t width, const std::array<float, 6>& m, std::vector<float>& points,
    int32_t contentVersion) const
{
    placeOnCurveSides(width, 0, m, points, true, contentVersion, true);
}

void LineGroup::placeOnCurveSides(int32_t width, float halfWidth, const std::array<float, 6>& m,
    std::vector<float>& points, bool asWalked, int32_t contentVersion, bool centres) const
{
    const DrawMapping map(m);
    if (!map.invertible())
        return;
    const std::vector<TessEdge>& edges = m_shape.edges();
    const std::vector<float>& vectors = m_shape.vectors();
    const float tolerance = float(m_shape.lastTolerance());
    float params[TessEdge::kMaxFlattenPoints];
    std::vector<Piece> pieces;
    SideReader reader(contentVersion);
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
            Piece piece {t0, t1, s.left, s.right, {}, {}};
            if (asWalked) {
                // The stroker hands the left side over end first.
                reader.read(s.left, true, depth, piece.leftRead);
                reader.read(s.right, false, depth, piece.rightRead);
            }
            pieces.push_back(std::move(piece));
        });
        // Centres: the line runs on the first side's points only.
        for (size_t side = 0; side < (centres ? 1u : 2u); ++side) {
            const size_t base = first + side * count;
            for (size_t k = 0; k < count; ++k) {
                const double t = source.base + source.scale * params[k];
                // An edge's ends move only where the shape split the
                // segment (both edges there move alike); at the segment's
                // own ends joins and caps meet the sides where they are.
                if ((k == 0 || k + 1 == count) && !(t > kSameParameter && t < 1 - kSameParameter))
                    continue;
                size_t p = 0;
                while (p + 1 < pieces.size() && t > pieces[p].t1 + kSameParameter)
                    ++p;
                const Piece& piece = pieces[p];
                const double u = piece.t1 > piece.t0 ? (t - piece.t0) / (piece.t1 - piece.t0) : 0;
                const DevicePoint left = pointOn(piece.left, u), right = pointOn(piece.right, u);
                const size_t i = 2 * (base + k);
                if (centres) {
                    // Half way between the two sides where the walk paints them.
                    const ReadPoint l = nearestOn(piece.leftRead, {left.x, left.y});
                    const ReadPoint r = nearestOn(piece.rightRead, {right.x, right.y});
                    map.storeInPath((l.x + r.x) / 2, (l.y + r.y) / 2, points, i);
                    continue;
                }
                // The extrusion as the vertex stage forms it.
                const double nx = vectors[i], ny = vectors[i + 1];
                const DevicePoint ext = map.extrusion(nx, ny);
                const double wx = ext.x, wy = ext.y;
                const double len = halfWidth / std::sqrt(wx * wx + wy * wy + 0.000062);
                // The side this vertex extrudes to.
                const bool onLeft = wx * (left.x - right.x) + wy * (left.y - right.y) >= 0;
                DevicePoint target = onLeft ? left : right;
                if (asWalked) {
                    const ReadPoint read = nearestOn(onLeft ? piece.leftRead : piece.rightRead, {target.x, target.y});
                    target = {read.x, read.y};
                }
                map.storeInPath(target.x - wx * len, target.y - wy * len, points, i);
            }
        }
    }
}

// A round join as the stroker draws it: the arcs from the incoming
// segment's last piece's side ends to the outgoing segment's first piece's
// (strokeoffsets::forEachPiece) around the corner, one on each side (the
// inner one a straight line). Each vertex of the join's fan moves to where
// its extrusion meets them (a 120 degree turn of a 21 sub-sample stroke:
// its arcs 10.5 from the corner at the sides' ends and 10 between the
// pieces, where half the exact width puts them at 10.6).
void LineGroup::moveJoinArcs(int32_t width, float halfWidth, const std::array<float, 6>& m, std::vector<float>& points) const
{
    const DrawMapping map(m);
    if (!map.invertible() || points.size() != m_shape.points().size())
        return;
    for (size_t j = 0; j < joinCount() && 2 * j + 1 < m_joinVertices.size(); ++j) {
        JoinArcs arcs;
        if (!movedBySnaps(m_shape.points(), m_joinVertices[2 * j], m_joinVertices[2 * j + 1], points) &&
            joinArcsOf(&m_joins[j * kJoinValues], width, m, arcs))
            moveOntoArcs(arcs, m_shape.vectors(), m_joinVertices[2 * j], m_joinVertices[2 * j + 1], map, halfWidth, points);
    }
}

// A round cap as the stroker draws it: the half turn from one side end of
// the capped segment's first (or last) piece to the other around its end.
void LineGroup::moveCapArcs(int32_t width, float halfWidth, const std::array<float, 6>& m, std::vector<float>& points) const
{
    const DrawMapping map(m);
    if (!map.invertible() || points.size() != m_shape.points().size())
        return;
    for (size_t c = 0; c + kCapValues <= m_capVertices.size(); c += kCapValues) {
        const uint32_t g = m_capVertices[c], first = m_capVertices[c + 2], end = m_capVertices[c + 3];
        const bool start = m_capVertices[c + 1] != 0;
        if (g >= m_sources.size() || movedBySnaps(m_shape.points(), first, end, points))
            continue;
        const StrokeSource& source = m_sources[g];
        const int32_t ends[6] = {source.start.x, source.start.y, source.control.x, source.control.y, source.end.x, source.end.y};
        QuadCurve segment;
        if (!deviceSegment(ends, ends + 2, ends + 4, m, segment))
            continue;
        SPOINT left, right;
        if (!sideEnds(segment, width, start, left, right))
            continue;
        JoinArcs arcs;
        arcs.corner = exactDevice(start ? ends : ends + 4, m);
        arcs.sides[0] = asBuilt(start ? strokearcs::roundArc(left, right, segment.anchor1, width)
                                      : strokearcs::roundArc(right, left, segment.anchor2, width));
        moveOntoArcs(arcs, m_shape.vectors(), first, end, map, halfWidth, points);
    }
}

// A square cap as the stroker draws it: from the left side's start to the
// right side's at a start cap, from the right side's end to the left
// side's at an end cap.
bool LineGroup::strokeCapCorners(size_t g, bool start, const StrokerPlacement& placement, float (&corners)[8]) const
{
    const DrawMapping map(placement.matrix);
    if (g >= m_sources.size() || !map.invertible())
        return false;
    const StrokeSource& source = m_sources[g];
    const int32_t ends[6] = {source.start.x, source.start.y, source.control.x, source.control.y, source.end.x, source.end.y};
    QuadCurve segment;
    SPOINT left, right;
    if (!deviceSegment(ends, ends + 2, ends + 4, placement.matrix, segment) ||
        !sideEnds(segment, placement.width, start, left, right))
        return false;
    const strokecaps::SquareCap cap = start ? strokecaps::squareCap(left, right) : strokecaps::squareCap(right, left);
    std::vector<float> out(8);
    size_t i = 0;
    for (const SPOINT& p : {cap.p, cap.p2, cap.q2, cap.q}) {
        map.storeInPath(p.x, p.y, out, i);
        i += 2;
    }
    std::copy(out.begin(), out.end(), corners);
    return true;
}

} // namespace render
