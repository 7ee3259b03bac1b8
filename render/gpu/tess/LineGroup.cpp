/*
 * Turns the stroked edges and joins of one line style into indexed triangles, or into point pairs
 * for hairlines. Edges and joins are gathered first through addEdge and addJoin; buildMesh then
 * makes the body, round caps and bevel or round joins, appending vertices to the shared shape and
 * keeping the indices in the group. addDeviceJoinsAndCaps is const and writes square caps and
 * miters into the caller's arrays instead. Both routes take directions from capAt and orientJoin,
 * whose vectors are segment normals of unscaled length, so steps that need a fixed length scale
 * them first.
 */
#include "render/gpu/tess/LineGroup.h"

#include "render/gpu/tess/TessArrays.h"
#include "render/gpu/tess/TessellatedShape.h"
#include "render/raster/paths/GpuPathSink.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

float length(float x, float y) { return std::sqrt(x * x + y * y); }

} // namespace

// Halving an arc's angle cuts the gap between chord and arc to about a quarter, which the factor
// below follows. Radius 10 with tolerance 1 gives squares 100, 6.25 and 0.39, so 2 levels. A NaN
// radius fails the first comparison and gives 0.
int32_t arcLevels(float radius, float tolerance)
{
    int32_t levels = 0;
    // A radius that is not finite never gets small; 32 levels is far past
    // any arc a draw can show.
    while (radius * radius > tolerance && levels < 32) {
        radius *= 0.25f;
        ++levels;
    }
    return levels;
}

void LineGroup::addEdge(uint16_t edgeIndex, const StrokeSource& source)
{
    // The two lists run in parallel: place g in m_edges and place g in m_sources are the same
    // edge, so both must grow together.
    tessPush(m_edges, edgeIndex);
    tessPush(m_sources, source);
}

void LineGroup::addJoin(TessPoint inStart, TessPoint incoming, TessPoint corner, TessPoint outgoing, TessPoint outEnd,
    bool closing)
{
    if (closing)
        tessPush(m_closingJoins, uint32_t(joinCount()));
    if (m_joins.capacity() == 0)
        tessReserve(m_joins, kFirstJoinReserve);
    // The far ends go last: joinAt reads just the first six of the ten values, as incoming,
    // corner, outgoing.
    for (const TessPoint& p : {incoming, corner, outgoing, inStart, outEnd}) {
        tessPush(m_joins, p.x);
        tessPush(m_joins, p.y);
    }
}

void LineGroup::clearLastStartCap()
{
    std::vector<TessEdge>& edges = m_shape.mutableEdges();
    // Searching from the back finds the start of the newest subpath, so the caps of earlier open
    // subpaths stay. Without a flagged edge nothing changes.
    for (auto it = m_edges.rbegin(); it != m_edges.rend(); ++it) {
        TessEdge& edge = edges[*it];
        if (edge.flags & TessEdge::kStartCap) {
            edge.flags &= uint16_t(~TessEdge::kStartCap);
            return;
        }
    }
}

// The control point counts because a quadratic curve stays inside the triangle of its ends and
// control. The box may be larger than the curve, and the stroke's width is not in it. 'out' is
// left untouched when the result is false.
bool LineGroup::bounds(float (&out)[4]) const
{
    if (m_edges.empty())
        return false;
    const std::vector<TessEdge>& edges = m_shape.edges();
    int32_t xmin = INT32_MAX, ymin = INT32_MAX, xmax = INT32_MIN, ymax = INT32_MIN;
    for (uint16_t index : m_edges) {
        const TessEdge& e = edges[index];
        xmin = std::min({xmin, e.x0, e.x1, e.cx});
        ymin = std::min({ymin, e.y0, e.y1, e.cy});
        xmax = std::max({xmax, e.x0, e.x1, e.cx});
        ymax = std::max({ymax, e.y0, e.y1, e.cy});
    }
    out[0] = float(xmin);
    out[1] = float(ymin);
    out[2] = float(xmax);
    out[3] = float(ymax);
    return true;
}

void LineGroup::shrinkToFit()
{
    m_edges.shrink_to_fit();
    m_sources.shrink_to_fit();
    m_hairlines.shrink_to_fit();
    m_triangles.shrink_to_fit();
    m_joins.shrink_to_fit();
    m_closingJoins.shrink_to_fit();
}

LineGroup::Join LineGroup::joinAt(size_t i) const
{
    const int32_t* v = &m_joins[i * kJoinValues];
    return {{float(v[0]), float(v[1])}, {float(v[2]), float(v[3])}, {float(v[4]), float(v[5])}};
}

// Each normal is its segment's direction (dx, dy) turned to (-dy, dx). For (0,0), (10,0), (10,10)
// they start as (0,10) and (-10,0) with cross 100, and leave as (10,0) and (0,-10), on the outside
// of the corner.
void LineGroup::orientJoin(const Join& j, Vec& s, Vec& t, float& cross)
{
    s = {j.in.y - j.corner.y, j.corner.x - j.in.x};
    t = {j.corner.y - j.out.y, j.out.x - j.corner.x};
    cross = s.x * t.y - s.y * t.x;
    // Swapping as well as negating keeps s to t turning the same way for left and right turns,
    // which the middle vector in addJoinMesh relies on. 'cross' keeps its value from before the
    // swap, so callers use its magnitude; after a swap s belongs to the outgoing segment.
    if (cross > 0) {
        // The join goes on the outer side of the turn.
        const Vec s0 = s;
        s = {-t.x, -t.y};
        t = {-s0.x, -s0.y};
    }
}

// The vector is the direction from the cap into the path, turned to (-dy, dx). Turning it once
// more the same way points out of the path, at both ends: for a line from (0,0) to (10,0) the end
// cap gets (0,-10), which turns to (10,0). It is zero when the neighbouring point coincides with
// the cap point.
void LineGroup::capAt(const TessEdge& edge, bool start, Vec& point, Vec& vector) const
{
    const bool reversed = (edge.flags & TessEdge::kReversed) != 0;
    const bool straight = (edge.flags & TessEdge::kStraight) != 0;
    // Path start and end: the oriented ends, swapped back for a reversed edge.
    const Vec first = reversed ? Vec {float(edge.x1), float(edge.y1)} : Vec {float(edge.x0), float(edge.y0)};
    const Vec last = reversed ? Vec {float(edge.x0), float(edge.y0)} : Vec {float(edge.x1), float(edge.y1)};
    const Vec control {float(edge.cx), float(edge.cy)};
    if (start) {
        const Vec q = straight ? last : control;
        point = first;
        vector = {first.y - q.y, q.x - first.x};
    } else {
        const Vec s = straight ? first : control;
        point = last;
        vector = {last.y - s.y, s.x - last.x};
    }
}

int32_t LineGroup::addVertex(Vec point, Vec vector)
{
    return m_shape.appendVertex(point.x, point.y, vector.x, vector.y);
}

// A vertex that found no room is -1; dropping its whole triangle keeps the index list in complete
// threes.
void LineGroup::addTriangle(int32_t a, int32_t b, int32_t c)
{
    if (a < 0 || b < 0 || c < 0)
        return;
    tessPush(m_triangles, uint16_t(a));
    tessPush(m_triangles, uint16_t(b));
    tessPush(m_triangles, uint16_t(c));
}

// Fills the sliver between a chord and its arc: one triangle out to a middle vertex, then the same
// on both halves, 2^levels - 1 vertices in all. The middle vectors divide the chord evenly, not
// the angle. Once a vertex is refused with -1, both inner calls return at once, which ends the
// recursion early even at a high level count.
void LineGroup::refineArc(Vec point, int32_t first, Vec firstVector, int32_t second, Vec secondVector, int32_t levels)
{
    if (levels <= 0 || first < 0 || second < 0)
        return;
    const Vec middle {(firstVector.x + secondVector.x) * 0.5f, (firstVector.y + secondVector.y) * 0.5f};
    const int32_t m = addVertex(point, middle);
    addTriangle(first, second, m);
    refineArc(point, first, firstVector, m, middle, levels - 1);
    refineArc(point, m, middle, second, secondVector, levels - 1);
}

// Starts from a triangle over both side ends and the outward tip, then rounds its two quarter
// arcs. With half width 10 and tolerance 1 there are 2 levels, so each quarter gains 3 vertices
// and the cap has 9. A zero vector has no direction and adds nothing.
void LineGroup::roundCap(Vec point, Vec v, float halfWidth, float tolerance)
{
    if (v.x == 0 && v.y == 0)
        return;
    const Vec back {-v.x, -v.y};
    const Vec w {-v.y, v.x};
    const int32_t a = addVertex(point, v);
    const int32_t b = addVertex(point, back);
    const int32_t c = addVertex(point, w);
    addTriangle(a, b, c);
    // At or below the tolerance the plain triangle stands for the cap.
    if (tolerance < halfWidth * halfWidth) {
        const int32_t levels = arcLevels(halfWidth, tolerance);
        refineArc(point, a, v, c, w, levels);
        refineArc(point, b, back, c, w, levels);
    }
}

void LineGroup::addJoins(const GpuStroke& style, float halfWidth, float tolerance)
{
    m_joinVertices.clear();
    for (size_t i = 0; i < joinCount(); ++i) {
        const uint32_t before = uint32_t(m_shape.pointCount());
        addJoinMesh(i, style, halfWidth, tolerance);
        // A range is stored even when the join added no vertices, so the pair at 2 * i belongs to
        // join i.
        tessPush(m_joinVertices, before);
        tessPush(m_joinVertices, uint32_t(m_shape.pointCount()));
    }
}

void LineGroup::addJoinMesh(size_t i, const GpuStroke& style, float halfWidth, float tolerance)
{
    const Join j = joinAt(i);
    Vec s, t;
    float cross;
    orientJoin(j, s, t, cross);
    // The coordinates are whole numbers, so a nonzero cross is at least 1 and this test means
    // exactly parallel. The dot product then tells a reversal from a path going straight on.
    if (std::fabs(cross) < kParallel && s.x * t.x + s.y * t.y < 0) {
        // The path turns back on itself.
        if (style.joints == GpuStroke::kRoundJoint)
            roundCap(j.corner, {j.corner.y - j.out.y, j.out.x - j.corner.x}, halfWidth, tolerance);
        return;
    }
    // This bevel triangle is made for every joint style; a miter's tip is added on top of it for
    // each draw.
    const int32_t centre = addVertex(j.corner, {0, 0});
    const int32_t first = addVertex(j.corner, s);
    const int32_t second = addVertex(j.corner, t);
    addTriangle(centre, first, second);
    if (style.joints != GpuStroke::kRoundJoint || tolerance > halfWidth * halfWidth)
        return;
    // Unit length makes the dot product below the cosine of the turn and the average of both
    // vectors their bisector. A zero vector stays zero instead of being divided by zero.
    const float ls = length(s.x, s.y), lt = length(t.x, t.y);
    if (ls > 0)
        s = {s.x / ls, s.y / ls};
    if (lt > 0)
        t = {t.x / lt, t.y / lt};
    const float g = s.x * t.x + s.y * t.y;
    // Beyond a right angle the average of s and t shrinks towards zero and loses its direction.
    // The difference turned by a quarter stays long: s (1,0) and t close to (-1,0) give about
    // (0,-1). Each half of the arc is then refined from that middle.
    if (g < -0.01f) {
        const Vec middle {(s.y - t.y) * 0.5f, (t.x - s.x) * 0.5f};
        const int32_t m = addVertex(j.corner, middle);
        addTriangle(first, second, m);
        const int32_t levels = arcLevels(halfWidth, tolerance);
        refineArc(j.corner, first, s, m, middle, levels);
        refineArc(j.corner, second, t, m, middle, levels);
    } else {
        // A gentler turn has a shorter arc and gets fewer levels. With half width 10 and tolerance
        // 1, a cosine of 0.8 gives radius 2 and 1 level, a right angle gives radius 10 and 2
        // levels; going straight on gives radius 0 and none.
        refineArc(j.corner, first, s, second, t, arcLevels(halfWidth * (1 - g), tolerance));
    }
}

void LineGroup::buildMesh(const GpuStroke& style, float tolerance, bool rebuild, bool hairline)
{
    // Both lists are dropped though one call fills just one of them; the other is refilled when a
    // call asks for that kind.
    if (rebuild) {
        m_hairlines.clear();
        m_triangles.clear();
    }
    std::vector<uint16_t>& list = hairline ? m_hairlines : m_triangles;
    if (!list.empty())
        return;
    const float halfWidth = style.width / 2;
    const std::vector<TessEdge>& edges = m_shape.edges();
    if (!hairline)
        m_capVertices.clear();
    auto cap = [&](uint32_t g, bool start, const TessEdge& edge) {
        Vec point, vector;
        const uint32_t before = uint32_t(m_shape.pointCount());
        capAt(edge, start, point, vector);
        roundCap(point, vector, halfWidth, tolerance);
        // Four values a cap, in the order m_capVertices documents; the range is empty if the cap
        // added nothing.
        for (uint32_t value : {g, uint32_t(start), before, uint32_t(m_shape.pointCount())})
            tessPush(m_capVertices, value);
    };
    for (uint32_t g = 0; g < m_edges.size(); ++g) {
        const TessEdge& edge = edges[m_edges[g]];
        const int32_t n = edge.pointCount;
        // A single point makes no segment.
        if (n < 2)
            continue;
        const int32_t f = int32_t(edge.firstPoint);
        for (int32_t k = 0; k + 1 < n; ++k) {
            if (hairline) {
                tessPush(m_hairlines, uint16_t(f + k));
                tessPush(m_hairlines, uint16_t(f + k + 1));
            } else {
                // An edge's points lie as n for one side, then n for the other. With f = 10 and n
                // = 3 the first step gives (10, 11, 13) and (11, 14, 13), the second (11, 12, 14)
                // and (12, 15, 14).
                addTriangle(f + k, f + k + 1, f + n + k);
                addTriangle(f + k + 1, f + n + k + 1, f + n + k);
            }
        }
        if (hairline)
            continue;
        if (style.startCaps == GpuStroke::kRoundCap && (edge.flags & TessEdge::kStartCap))
            cap(g, true, edge);
        if (style.endCaps == GpuStroke::kRoundCap && (edge.flags & TessEdge::kEndCap))
            cap(g, false, edge);
    }
    // Joins come after all edges and caps, so their vertices follow those in the shape's arrays.
    if (!hairline)
        addJoins(style, halfWidth, tolerance);
}

void LineGroup::addDeviceJoinsAndCaps(const GpuStroke& style, float halfWidth, const FloatMatrix& m, const FloatMatrix& inv,
    StrokeAdditions& out, const AxisSnaps& snaps, const std::vector<uint8_t>* splitJoins,
    const StrokerPlacement* placement) const
{
    auto vertex = [&](Vec p, Vec v) { return out.addVertex(p.x, p.y, v.x, v.y); };
    auto triangle = [&](int32_t a, int32_t b, int32_t c) { out.addTriangle(a, b, c); };
    // A device offset back in path units.
    auto toPath = [&](float x, float y) { return Vec {inv.a * x + inv.c * y, inv.b * x + inv.d * y}; };
    const std::vector<TessEdge>& edges = m_shape.edges();
    if (style.startCaps == GpuStroke::kSquareCap || style.endCaps == GpuStroke::kSquareCap) {
        for (size_t g = 0; g < m_edges.size(); ++g) {
            const TessEdge& edge = edges[m_edges[g]];
            for (bool start : {true, false}) {
                const uint16_t flag = start ? TessEdge::kStartCap : TessEdge::kEndCap;
                if ((start ? style.startCaps : style.endCaps) != GpuStroke::kSquareCap || !(edge.flags & flag))
                    continue;
                Vec p, v;
                capAt(edge, start, p, v);
                // Kept to tell whether the snaps moved the point; a moved cap, or one
                // strokeCapCorners declines, takes the extruded form below.
                const Vec end = p;
                snaps.moved(p.x, p.y);
                float corners[8];
                if (placement && p.x == end.x && p.y == end.y && strokeCapCorners(g, start, *placement, corners)) {
                    // The stroker's rectangle, and the hull of its inner
                    // corners and the mesh's side ends (whole sub-samples
                    // against the exact offset: they lie apart).
                    const Vec back {-v.x, -v.y};
                    int32_t c[4];
                    for (int32_t k = 0; k < 4; ++k)
                        c[k] = vertex({corners[2 * k], corners[2 * k + 1]}, {0, 0});
                    const int32_t s0 = vertex(p, v), s1 = vertex(p, back);
                    triangle(c[0], c[1], c[2]);
                    triangle(c[0], c[2], c[3]);
                    // These four are every triangle over the two side ends and corners 0 and 3, so
                    // together they cover the hull however the points lie.
                    triangle(s0, s1, c[0]);
                    triangle(s0, s1, c[3]);
                    triangle(c[0], c[3], s0);
                    triangle(c[0], c[3], s1);
                    continue;
                }
                // The outward tangent in device units, scaled to the half width.
                float g = v.x * m.c - v.y * m.a;
                float k = v.x * m.d - v.y * m.b;
                const float len = length(g, k);
                // Written this way round so that NaN is skipped along with zero.
                if (!(len > 0))
                    continue;
                // The length is set in device units, then mapped back. With a matrix that scales
                // by 2 and half width 3, tangent (10,0) becomes (20,0), is cut to (3,0) and
                // returns as (1.5,0) in path units.
                g *= halfWidth / len;
                k *= halfWidth / len;
                const Vec e = toPath(g, k);
                const Vec pe {p.x + e.x, p.y + e.y};
                const Vec back {-v.x, -v.y};
                const int32_t v0 = vertex(p, v);
                const int32_t v1 = vertex(p, back);
                const int32_t v2 = vertex(pe, v);
                const int32_t v3 = vertex(pe, back);
                triangle(v0, v1, v2);
                triangle(v1, v2, v3);
            }
        }
    }
    if (style.joints != GpuStroke::kMiterJoint)
        return;
    for (size_t i = 0; i < joinCount(); ++i) {
        if (splitJoins && i < splitJoins->size() && (*splitJoins)[i])
            continue;
        Join j = joinAt(i);
        Vec s, t;
        float cross;
        orientJoin(j, s, t, cross);
        if (std::fabs(cross) < kParallel)
            continue;
        // The corner moves after the normals are taken, so a snap shifts the miter without turning
        // it.
        snaps.moved(j.corner.x, j.corner.y);
        // Normals map through the inverse's transpose.
        Vec hs {inv.a * s.x + inv.b * s.y, inv.c * s.x + inv.d * s.y};
        Vec ht {inv.a * t.x + inv.b * t.y, inv.c * t.x + inv.d * t.y};
        const float ls = length(hs.x, hs.y), lt = length(ht.x, ht.y);
        if (!(ls > 0) || !(lt > 0))
            continue;
        hs = {hs.x * halfWidth / ls, hs.y * halfWidth / ls};
        ht = {ht.x * halfWidth / lt, ht.y * halfWidth / lt};
        // The sum of two normals of equal length points along the bisector, where the miter's tip
        // lies. Opposite normals cancel and leave no tip to find.
        Vec u {hs.x + ht.x, hs.y + ht.y};
        const float lu = length(u.x, u.y);
        if (!(lu > 0))
            continue;
        u = {u.x / lu, u.y / lu};
        const float along = std::fabs(ht.x * u.x + ht.y * u.y);
        if (!(along > 0))
            continue;
        // The tip's distance from the corner in half widths. For a right angle with half width 2,
        // 'along' is 1.41 and the ratio 1.41, so the tip is 2.83 away.
        const float ratio = halfWidth / along;
        const int32_t first = vertex(j.corner, s);
        const int32_t second = vertex(j.corner, t);
        if (ratio <= style.miterLimit) {
            const Vec d = toPath(u.x * halfWidth * ratio, u.y * halfWidth * ratio);
            triangle(first, second, vertex({j.corner.x + d.x, j.corner.y + d.y}, {0, 0}));
            continue;
        }
        // Cut flat at the limit: the cut's two ends, the one on the first
        // normal's side first.
        const float across = std::fabs(ht.x * u.y - ht.y * u.x);
        if (!(across > 0))
            continue;
        // x is how far out the cut lies and y half its length: the distance from cut to tip times
        // the slope of the outer sides. A right angle with half width 1 and limit 1 gives x = 1
        // and y = 0.41.
        const float x = halfWidth * style.miterLimit;
        const float y = halfWidth * (along / across) * (ratio - style.miterLimit);
        Vec perpendicular {-u.y, u.x};
        // cutS must lie on the side of 'first', otherwise the outline first, cutS, cutT, second
        // would cross itself and the two triangles would not fill it.
        if (hs.x * perpendicular.x + hs.y * perpendicular.y < 0)
            perpendicular = {-perpendicular.x, -perpendicular.y};
        const Vec nearS = toPath(u.x * x + perpendicular.x * y, u.y * x + perpendicular.y * y);
        const Vec nearT = toPath(u.x * x - perpendicular.x * y, u.y * x - perpendicular.y * y);
        const int32_t cutS = vertex({j.corner.x + nearS.x, j.corner.y + nearS.y}, {0, 0});
        const int32_t cutT = vertex({j.corner.x + nearT.x, j.corner.y + nearT.y}, {0, 0});
        triangle(first, cutS, cutT);
        triangle(first, cutT, second);
    }
}

} // namespace render
