// A line group's geometry that depends on the draw's matrix beyond the
// cached mesh: the axis snaps of thin strokes and the ends and corners GL
// lines leave out of a hairline.

#include "render/gpu/tess/LineGroup.h"

#include "render/gpu/tess/TessArrays.h"
#include "render/gpu/tess/TessellatedShape.h"
#include "render/raster/paths/GpuPathSink.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace render {

namespace {

// Pieces of a hairline's round cap.
constexpr int32_t kHairlineCapPieces = 8;

// Orders by x, then y. The sort in finish and the binary search in moved both rely on this same
// order, so they must change together.
bool before(float ax, float ay, float bx, float by) { return ax < bx || (ax == bx && ay < by); }

} // namespace

int32_t StrokeAdditions::addVertex(float x, float y)
{
    const size_t index = points.size() / 2;
    tessPush(points, x);
    tessPush(points, y);
    return int32_t(index);
}

// Each vector belongs to the point with the same index, so vertices with vectors must all be added
// before plain ones, until extrude has used them up.
int32_t StrokeAdditions::addVertex(float x, float y, float vx, float vy)
{
    tessPush(vectors, vx);
    tessPush(vectors, vy);
    return addVertex(x, y);
}

// Turns each stored normal into a real offset in path units. It runs once, after the last vertex
// with a vector is added, because clearing the vectors ends their pairing with the points.
void StrokeAdditions::extrude(float halfWidth, const FloatMatrix& inv)
{
    for (size_t i = 0; i + 1 < vectors.size() && i + 1 < points.size(); i += 2) {
        const float nx = vectors[i], ny = vectors[i + 1];
        // The normal's device direction (the inverse transpose).
        const float wx = inv.a * nx + inv.b * ny, wy = inv.c * nx + inv.d * ny;
        const float w = std::sqrt(wx * wx + wy * wy);
        // A fan's centre has a zero vector and stays where it is.
        if (!(w > 0) || !std::isfinite(w))
            continue;
        // The offset has its length in device units and is then taken back to the path. With inv a
        // plain scale of 0.5, normal (0, 3) and half width 1, w is 1.5, the device offset (0, 1)
        // and the path offset (0, 0.5).
        const float dx = wx / w * halfWidth, dy = wy / w * halfWidth;
        points[i] += inv.a * dx + inv.c * dy;
        points[i + 1] += inv.b * dx + inv.d * dy;
    }
    vectors.clear();
}

void StrokeAdditions::addTriangle(int32_t a, int32_t b, int32_t c)
{
    // Indices are stored in 16 bits, so a triangle reaching past 0xFFFE is dropped rather than
    // wrapped onto other vertices.
    if (std::max({a, b, c}) > 0xFFFE)
        return;
    for (int32_t i : {a, b, c})
        tessPush(triangles, uint16_t(i));
}

void AxisSnaps::add(float x, float y, bool alongX, float delta)
{
    // The delta is still in device units here. The two flags record which axis was set, so that a
    // move of zero still counts as one in finish.
    Move m {x, y, alongX ? delta : 0, alongX ? 0 : delta, alongX, !alongX};
    m_moves.push_back(m);
}

// Must run once, after the last add and keep and before any lookup: it sorts what moved and
// movedCopy search, and a second run would apply the inverse matrix twice.
void AxisSnaps::finish(const FloatMatrix& inverse)
{
    // The sort has to be stable, since the merge below lets the move added first win.
    std::stable_sort(m_moves.begin(), m_moves.end(),
        [](const Move& a, const Move& b) { return before(a.x, a.y, b.x, b.y); });
    // One move a point: the first along each axis.
    std::vector<Move> merged;
    for (const Move& m : m_moves) {
        if (merged.empty() || merged.back().x != m.x || merged.back().y != m.y) {
            merged.push_back(m);
            continue;
        }
        Move& into = merged.back();
        // A corner between a vertical and a horizontal side gets one move from each: 0.5 along x
        // and -0.25 along y become (0.5, -0.25). A second move along the same axis is ignored.
        if (m.movesX && !into.movesX) {
            into.dx = m.dx;
            into.movesX = true;
        }
        if (m.movesY && !into.movesY) {
            into.dy = m.dy;
            into.movesY = true;
        }
    }
    for (Move& m : merged) {
        // Both results need both old values, hence the copies. The inverse's translation plays no
        // part because these are displacements.
        const float dx = m.dx, dy = m.dy;
        m.dx = inverse.a * dx + inverse.c * dy;
        m.dy = inverse.b * dx + inverse.d * dy;
    }
    m_moves = std::move(merged);
    std::sort(m_kept.begin(), m_kept.end());
}

void AxisSnaps::moved(float& x, float& y) const
{
    if (m_moves.empty())
        return;
    auto it = std::lower_bound(m_moves.begin(), m_moves.end(), std::pair {x, y},
        [](const Move& m, const std::pair<float, float>& p) { return before(m.x, m.y, p.first, p.second); });
    // Only a point exactly equal to an added end moves; there is no tolerance.
    if (it != m_moves.end() && it->x == x && it->y == y) {
        x += it->dx;
        y += it->dy;
    }
}

void AxisSnaps::keep(uint32_t first, uint32_t count)
{
    if (count)
        m_kept.emplace_back(first, first + count);
}

void AxisSnaps::movedCopy(const float* points, size_t count, std::vector<float>& out) const
{
    out.assign(points, points + 2 * count);
    // The kept ranges are sorted and apart (finish).
    size_t range = 0;
    // Points and ranges both run upward, so one pass is enough. Ranges count points, not floats,
    // and exclude their end.
    for (size_t i = 0; i < count; ++i) {
        while (range < m_kept.size() && m_kept[range].second <= i)
            ++range;
        if (range == m_kept.size() || i < m_kept[range].first)
            moved(out[2 * i], out[2 * i + 1]);
    }
}

std::optional<AxisMove> axisMoveOf(TessPoint a, TessPoint b, int32_t width, int32_t samples, const std::array<float, 6>& m)
{
    // Only strokes a whole one to three pixels wide and over 3 sub-samples pass: widths 4, 8 and
    // 12 at 4 samples, 4 and 6 at 2 samples.
    if ((samples != 2 && samples != 4) || width <= 3 || width % samples != 0 || width / samples > 3)
        return std::nullopt;
    // A stroke two pixels wide is centred on a pixel boundary, one of one or three pixels on a
    // pixel centre.
    const bool boundary = width / samples == 2;
    const int64_t minimum = samples == 2 ? 7 : 13;
    const int64_t mask = ~int64_t(samples - 1);
    // The pixel centre or boundary of a whole sub-sample.
    auto target = [&](int64_t v) { return boundary ? (v + samples / 2) & mask : (v & mask) | (samples >> 1); };
    const double x0 = double(m[0]) * a.x + double(m[2]) * a.y + m[4];
    const double y0 = double(m[1]) * a.x + double(m[3]) * a.y + m[5];
    const double x1 = double(m[0]) * b.x + double(m[2]) * b.y + m[4];
    const double y1 = double(m[1]) * b.x + double(m[3]) * b.y + m[5];
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return std::nullopt;
    const int64_t ix0 = std::llround(x0), iy0 = std::llround(y0), ix1 = std::llround(x1), iy1 = std::llround(y1);
    // Rounded coordinates decide whether the side is upright and long enough, but the moves start
    // from the unrounded ones, so both ends land on the same line. Ends at 9.2 and 8.9 both round
    // to 9 and, with target 10, move by 0.8 and 1.1.
    if (ix0 == ix1 && std::llabs(iy1 - iy0) >= minimum) {
        const double to = double(target(ix0));
        return AxisMove {true, to - x0, to - x1};
    }
    if (iy0 == iy1 && std::llabs(ix1 - ix0) >= minimum) {
        const double to = double(target(iy0));
        return AxisMove {false, to - y0, to - y1};
    }
    return std::nullopt;
}

bool LineGroup::findAxisSnaps(int32_t width, int32_t samples, const std::array<float, 6>& m, const FloatMatrix& inverse,
    AxisSnaps& out) const
{
    const std::vector<TessEdge>& edges = m_shape.edges();
    // Whether the draw moves the straight side 'e'.
    auto snapSide = [&](const TessEdge& e) {
        if (!e.straight())
            return false;
        if (const std::optional<AxisMove> move = axisMoveOf({e.x0, e.y0}, {e.x1, e.y1}, width, samples, m)) {
            out.add(float(e.x0), float(e.y0), move->alongX, float(move->start));
            out.add(float(e.x1), float(e.y1), move->alongX, float(move->end));
            return true;
        }
        return false;
    };
    for (uint16_t index : m_edges) {
        const TessEdge& e = edges[index];
        // An edge left in place keeps its polyline and the polyline's
        // negated copy, even where an end is a moved side's end.
        if (!snapSide(e))
            out.keep(e.firstPoint, 2u * e.pointCount);
    }
    if (out.empty())
        return false;
    out.finish(inverse);
    return true;
}

// Directions are normalised and offset in device space and only then taken back to the path, so
// widths and round caps keep their shape under a skewed or uneven matrix. The vertices are final
// and carry no vectors.
void LineGroup::addHairlineEnds(const GpuStroke& style, float halfWidth, const FloatMatrix& m,
    const FloatMatrix& inv, StrokeAdditions& out, const AxisSnaps& snaps, const std::vector<uint8_t>* splitJoins) const
{
    auto vertex = [&](Vec p) { return out.addVertex(p.x, p.y); };
    auto triangle = [&](int32_t a, int32_t b, int32_t c) { out.addTriangle(a, b, c); };
    // Device vectors to and from path units.
    auto toDevice = [&](Vec v) { return Vec {m.a * v.x + m.c * v.y, m.b * v.x + m.d * v.y}; };
    auto toPath = [&](Vec v) { return Vec {inv.a * v.x + inv.c * v.y, inv.b * v.x + inv.d * v.y}; };
    auto unit = [](Vec v, bool& ok) {
        const float l = std::sqrt(v.x * v.x + v.y * v.y);
        ok = l > 0 && std::isfinite(l);
        return ok ? Vec {v.x / l, v.y / l} : Vec {};
    };
    auto plus = [&](Vec p, Vec deviceOffset) {
        const Vec d = toPath(deviceOffset);
        return Vec {p.x + d.x, p.y + d.y};
    };
    // The rectangle from p to half a width along the device direction 'along'.
    auto square = [&](Vec p, Vec along) {
        const Vec across {-along.y * halfWidth, along.x * halfWidth};
        const Vec ahead {along.x * halfWidth, along.y * halfWidth};
        const int32_t a = vertex(plus(p, across));
        const int32_t b = vertex(plus(p, {-across.x, -across.y}));
        const int32_t c = vertex(plus(p, {ahead.x + across.x, ahead.y + across.y}));
        const int32_t d = vertex(plus(p, {ahead.x - across.x, ahead.y - across.y}));
        triangle(a, b, c);
        triangle(b, d, c);
    };
    // The half circle around p toward the device direction 'along'.
    auto halfCircle = [&](Vec p, Vec along) {
        const int32_t centre = vertex(p);
        int32_t last = -1;
        // The sweep starts at one side of the line, passes straight ahead at the middle step and
        // ends at the other side.
        for (int32_t k = 0; k <= kHairlineCapPieces; ++k) {
            const float a = float(M_PI) * float(k) / float(kHairlineCapPieces);
            const float c = std::cos(a) * halfWidth, s = std::sin(a) * halfWidth;
            const int32_t next = vertex(plus(p, {-along.y * c + along.x * s, along.x * c + along.y * s}));
            if (last >= 0)
                triangle(centre, last, next);
            last = next;
        }
    };
    const std::vector<TessEdge>& edges = m_shape.edges();
    for (uint16_t index : m_edges) {
        const TessEdge& edge = edges[index];
        for (bool start : {true, false}) {
            const uint16_t flag = start ? TessEdge::kStartCap : TessEdge::kEndCap;
            if (!(edge.flags & flag) || (start ? style.startCaps : style.endCaps) == GpuStroke::kNoCap)
                continue;
            // capAt's vector turned a right angle points out of the path
            // at either end.
            Vec p, v;
            capAt(edge, start, p, v);
            // The lookup needs the end's original position, so it comes before any offset is
            // added.
            snaps.moved(p.x, p.y);
            bool ok;
            const Vec outward = unit(toDevice({-v.y, v.x}), ok);
            if (!ok)
                continue;
            if ((start ? style.startCaps : style.endCaps) == GpuStroke::kRoundCap)
                halfCircle(p, outward);
            else
                square(p, outward);
        }
    }
    for (size_t i = 0; i < joinCount(); ++i) {
        // The two sides end at different places here, so no single moved corner would fit both.
        if (splitJoins && i < splitJoins->size() && (*splitJoins)[i])
            continue;
        Join j = joinAt(i);
        snaps.moved(j.corner.x, j.corner.y);
        bool ok1, ok2;
        const Vec d1 = unit(toDevice({j.corner.x - j.in.x, j.corner.y - j.in.y}), ok1);
        const Vec d2 = unit(toDevice({j.out.x - j.corner.x, j.out.y - j.corner.y}), ok2);
        // The cross product of unit vectors is the sine of the turn, so a line going straight on
        // and one doubling back are both skipped.
        if (!ok1 || !ok2 || std::fabs(d1.x * d2.y - d1.y * d2.x) < kParallel)
            continue;
        // The normals on the outer side of the turn.
        Vec n1 {-d1.y, d1.x}, n2 {-d2.y, d2.x};
        // The outer side faces away from the outgoing direction and along the incoming one. For d1
        // (1, 0) and d2 (0, 1), n1 flips to (0, -1) and n2 to (1, 0).
        if (n1.x * d2.x + n1.y * d2.y > 0)
            n1 = {-n1.x, -n1.y};
        if (n2.x * d1.x + n2.y * d1.y < 0)
            n2 = {-n2.x, -n2.y};
        const int32_t centre = vertex(j.corner);
        const int32_t first = vertex(plus(j.corner, {n1.x * halfWidth, n1.y * halfWidth}));
        const int32_t second = vertex(plus(j.corner, {n2.x * halfWidth, n2.y * halfWidth}));
        triangle(centre, first, second);
        if (style.joints == GpuStroke::kBevelJoint)
            continue;
        // The miter's tip, 1 / cos(turn / 2) half widths out; round joints
        // take it up to a right angle.
        const float k = 1 + n1.x * n2.x + n1.y * n2.y;
        if (!(k > 0))
            continue;
        // The sum of the normals has length sqrt(2k), and dividing by k gives this reach. In the
        // right angle above k is 1, the reach is about 1.414 and the tip lies at (1, -1) half
        // widths.
        const float reach = std::sqrt(2 / k);
        // The small slack keeps rounding from rejecting an exact right angle. Past the limit the
        // bevel triangle already added stays as the corner.
        if (reach > (style.joints == GpuStroke::kMiterJoint ? style.miterLimit : std::sqrt(2.0f) + 1e-4f))
            continue;
        const Vec tip {(n1.x + n2.x) * halfWidth / k, (n1.y + n2.y) * halfWidth / k};
        triangle(first, second, vertex(plus(j.corner, tip)));
    }
}

} // namespace render
