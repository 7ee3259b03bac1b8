// The hinting driver: the points and contours of the elements, the sides
// their ink lies on, the edges of each axis, then stems, snapping and
// interpolation (HintStems.cpp, HintInterpolation.cpp), and the moved
// points written back.

#include "text/engine/fonts/distance/OutlineHinting.h"

#include "text/engine/fonts/distance/HintingWork.h"

#include <algorithm>
#include <cmath>

namespace fontengine::distance {

using namespace hinting;

namespace {

// Orientation sums this close to zero say nothing.
constexpr double kUndecided = 1.0 / 1024;
constexpr uint32_t kOuterContoursAsked = 256;

bool drawn(ElementType t) { return t == ElementType::Move || t == ElementType::Line || t == ElementType::Quadratic; }

bool finiteElements(const OutlineElement* e, uint32_t count)
{
    for (uint32_t k = 0; k < count; ++k) {
        if (!drawn(e[k].type))
            continue;
        if (!std::isfinite(e[k].x) || !std::isfinite(e[k].y))
            return false;
        if (e[k].type == ElementType::Quadratic && (!std::isfinite(e[k].cx) || !std::isfinite(e[k].cy)))
            return false;
    }
    return true;
}

// An upper bound of the points the elements give (for the allocation).
uint32_t pointBound(const OutlineElement* e, uint32_t count)
{
    uint64_t n = 0;
    for (uint32_t k = 0; k < count; ++k)
        n += e[k].type == ElementType::Quadratic ? 2 : drawn(e[k].type) ? 1 : 0;
    return n > (uint64_t(1) << 26) ? 0 : uint32_t(n);
}

WorkPoint pointAt(float x, float y, uint32_t element, bool control, uint32_t contour)
{
    WorkPoint p{};
    p.original[kAxisX] = x;
    p.original[kAxisY] = y;
    p.edge[kAxisX] = p.edge[kAxisY] = -1;
    p.control = control ? 1 : 0;
    p.element = element;
    p.contour = contour;
    return p;
}

// Step 1: the contours as rendering walks them (a move starts one, a
// drawing element without one starts one at its end point; unknown
// records are skipped), each with its box and orientation.
void collect(const OutlineElement* e, uint32_t count, Points work)
{
    bool open = false;
    auto start = [&](uint32_t k) {
        work.contours.push({work.points.size, 0, {}, 0, false});
        work.points.push(pointAt(e[k].x, e[k].y, k, false, work.contours.size - 1));
        open = true;
    };
    for (uint32_t k = 0; k < count; ++k) {
        if (!drawn(e[k].type))
            continue;
        if (e[k].type == ElementType::Move || !open) {
            start(k);
            continue;
        }
        if (e[k].type == ElementType::Quadratic)
            work.points.push(pointAt(e[k].cx, e[k].cy, k, true, work.contours.size - 1));
        work.points.push(pointAt(e[k].x, e[k].y, k, false, work.contours.size - 1));
    }
    for (uint32_t c = 0; c < work.contours.size; ++c) {
        Contour& contour = work.contours[c];
        const uint32_t end = c + 1 < work.contours.size ? work.contours[c + 1].first : work.points.size;
        contour.count = end - contour.first;
        const WorkPoint* p = &work.points[contour.first];
        double area = 0;
        contour.box[0] = contour.box[2] = p[0].original[kAxisX];
        contour.box[1] = contour.box[3] = p[0].original[kAxisY];
        for (uint32_t i = 0; i < contour.count; ++i) {
            const WorkPoint& a = p[i];
            const WorkPoint& b = p[(i + 1) % contour.count];
            area += a.original[kAxisX] * b.original[kAxisY] - b.original[kAxisX] * a.original[kAxisY];
            contour.box[0] = std::min(contour.box[0], a.original[kAxisX]);
            contour.box[1] = std::min(contour.box[1], a.original[kAxisY]);
            contour.box[2] = std::max(contour.box[2], a.original[kAxisX]);
            contour.box[3] = std::max(contour.box[3], a.original[kAxisY]);
        }
        contour.orientation = area > kUndecided ? 1 : area < -kUndecided ? -1 : 0;
        const WorkPoint& last = p[contour.count - 1];
        contour.closedOnStart = contour.count > 1 && last.original[kAxisX] == p[0].original[kAxisX]
                                && last.original[kAxisY] == p[0].original[kAxisY];
    }
}

bool contains(const Contour& outer, const Contour& inner)
{
    return outer.box[0] <= inner.box[0] && outer.box[1] <= inner.box[1] && outer.box[2] >= inner.box[2]
           && outer.box[3] >= inner.box[3];
}

// Which side of its direction of travel the ink lies on: the orientation
// of the outermost contours (those no other contour's box holds; of two
// equal boxes the earlier holds the later), weighted by their size. Holes
// run the other way with the ink on the same side of travel, and so do
// overlapping outer contours, so one answer serves every edge. +1: ink on
// the left, -1: on the right, 0: unknown (no hinting).
int32_t inkOnLeft(const WorkArray<Contour>& contours)
{
    double sum = 0;
    // Only the first contours are asked, so that an outline of very many
    // contours costs time in proportion to their number.
    const uint32_t asked = std::min(contours.size, kOuterContoursAsked);
    for (uint32_t c = 0; c < asked; ++c) {
        bool nested = false;
        for (uint32_t o = 0; o < contours.size && !nested; ++o) {
            if (o == c || !contains(contours[o], contours[c]))
                continue;
            nested = o < c || !contains(contours[c], contours[o]);
        }
        if (nested)
            continue;
        const Contour& k = contours[c];
        sum += k.orientation * (k.box[2] - k.box[0]) * (k.box[3] - k.box[1]);
    }
    return sum > 0 ? 1 : sum < 0 ? -1 : 0;
}

// Step 2: the segments of every contour that run along the axis become
// edges; their points (and, where the contour repeats its start, the first
// point for the last segment) are marked as lying on them.
void findEdges(Points work, int axis, int32_t inkLeft, WorkArray<Edge>& edges)
{
    const int across = axis, along = 1 - axis;
    for (uint32_t c = 0; c < work.contours.size; ++c) {
        const Contour& contour = work.contours[c];
        WorkPoint* p = &work.points[contour.first];
        for (uint32_t i = 0; i < contour.count; ++i) {
            if (p[i].control)
                continue;
            // The segment from on-curve point i to the next, through its
            // control point if any; the last one closes the contour.
            uint32_t next = (i + 1) % contour.count;
            int32_t control = -1;
            if (p[next].control) {
                control = int32_t(next);
                next = (next + 1) % contour.count;
            }
            const WorkPoint &a = p[i], &b = p[next];
            const double run = b.original[along] - a.original[along];
            double spread = std::fabs(b.original[across] - a.original[across]);
            if (control >= 0) {
                const double cx = p[control].original[across];
                spread = std::max({spread, std::fabs(cx - a.original[across]), std::fabs(cx - b.original[across])});
            }
            if (!(spread < kEdgeTolerance) || !(std::fabs(run) > spread) || edges.size == edges.capacity)
                continue;
            const int32_t direction = run > 0 ? 1 : -1;
            // The left of travel along +y (axis x) is -x; along +x (axis y) it is +y.
            const int32_t left = axis == kAxisX ? -direction : direction;
            Edge e{};
            e.position = (a.original[across] + b.original[across]) / 2;
            e.weight = std::fabs(run);
            e.lo = std::min(a.original[along], b.original[along]);
            e.hi = std::max(a.original[along], b.original[along]);
            e.direction = direction;
            e.ink = inkLeft * left;
            e.mergedInto = -1;
            const int32_t index = int32_t(edges.size);
            edges.push(e);
            auto mark = [&](WorkPoint& q) {
                if (q.edge[axis] < 0)
                    q.edge[axis] = index;
            };
            mark(p[i]);
            if (control >= 0)
                mark(p[control]);
            mark(p[next]);
            if (contour.closedOnStart && next == contour.count - 1)
                mark(p[0]);
            if (contour.closedOnStart && i == 0)
                mark(p[contour.count - 1]);
        }
    }
}

// Edges sorted by position (then index), and step 2's merging: an edge
// closer than the tolerance to the last kept edge of its direction (any
// direction for strokes) joins it. Returns the kept edges in order.
void mergeEdges(WorkArray<Edge>& edges, WorkArray<int32_t>& order, bool stroked, Points work, int axis)
{
    order.size = 0;
    for (uint32_t i = 0; i < edges.size; ++i)
        order.push(int32_t(i));
    std::sort(order.data, order.data + order.size, [&](int32_t a, int32_t b) {
        return edges[uint32_t(a)].position < edges[uint32_t(b)].position
               || (edges[uint32_t(a)].position == edges[uint32_t(b)].position && a < b);
    });
    int32_t last[2] = {-1, -1};  // per direction (one slot for strokes)
    uint32_t kept = 0;
    for (uint32_t k = 0; k < order.size; ++k) {
        Edge& e = edges[uint32_t(order[k])];
        int32_t& slot = last[stroked || e.direction > 0 ? 0 : 1];
        if (slot >= 0) {
            Edge& into = edges[uint32_t(slot)];
            if (e.position - into.position < kEdgeTolerance) {
                const double w = into.weight + e.weight;
                into.position = w > 0 ? (into.position * into.weight + e.position * e.weight) / w : into.position;
                into.weight = w;
                into.lo = std::min(into.lo, e.lo);
                into.hi = std::max(into.hi, e.hi);
                e.mergedInto = slot;
                continue;
            }
        }
        slot = order[k];
        order[kept++] = order[k];
    }
    order.size = kept;
    for (uint32_t i = 0; i < work.points.size; ++i) {
        int32_t& edge = work.points[i].edge[axis];
        if (edge >= 0 && edges[uint32_t(edge)].mergedInto >= 0)
            edge = edges[uint32_t(edge)].mergedInto;
    }
    // Merged positions moved; keep the kept edges in position order.
    std::sort(order.data, order.data + order.size, [&](int32_t a, int32_t b) {
        return edges[uint32_t(a)].position < edges[uint32_t(b)].position
               || (edges[uint32_t(a)].position == edges[uint32_t(b)].position && a < b);
    });
}

// The points on a snapped edge take its shift.
void touch(Points work, const WorkArray<Edge>& edges, int axis)
{
    for (uint32_t i = 0; i < work.points.size; ++i) {
        WorkPoint& p = work.points[i];
        if (p.edge[axis] >= 0 && edges[uint32_t(p.edge[axis])].hasShift) {
            p.shift[axis] = edges[uint32_t(p.edge[axis])].shift;
            p.touched[axis] = 1;
        }
    }
}

void writeBack(const WorkArray<WorkPoint>& points, OutlineElement* elements)
{
    for (uint32_t i = 0; i < points.size; ++i) {
        const WorkPoint& p = points[i];
        const float x = float(p.original[kAxisX] + p.shift[kAxisX]);
        const float y = float(p.original[kAxisY] + p.shift[kAxisY]);
        OutlineElement& e = elements[p.element];
        if (p.control) {
            e.cx = x;
            e.cy = y;
        } else {
            e.x = x;
            e.y = y;
        }
    }
}

} // namespace

bool hintOutline(FontEngineContext* memory, OutlineElement* elements, uint32_t count, const HintingFrame& frame)
{
    // Nothing to hint against without a finite scale (stem limits and the
    // thickening of thin stems follow it) or with a non-finite point.
    if (!elements || !std::isfinite(frame.renderScale) || !(frame.renderScale > 0)
        || !std::isfinite(frame.strokeWidth) || !finiteElements(elements, count))
        return true;
    const uint32_t bound = pointBound(elements, count);
    if (bound == 0)
        return true;
    WorkArray<WorkPoint> points(memory);
    WorkArray<Contour> contours(memory);
    WorkArray<Edge> edges(memory);
    WorkArray<int32_t> order(memory);
    if (!points.reserve(bound) || !contours.reserve(bound) || !edges.reserve(bound) || !order.reserve(bound))
        return false;
    Points work{points, contours};
    collect(elements, count, work);
    const bool stroked = frame.kind == OutlineKind::Stroked;
    // Strokes have no inside; their centre lines need no ink side.
    const int32_t inkLeft = stroked ? 1 : inkOnLeft(contours);
    if (inkLeft == 0)
        return true;
    for (int axis : {kAxisX, kAxisY}) {
        edges.size = 0;
        findEdges(work, axis, inkLeft, edges);
        mergeEdges(edges, order, stroked, work, axis);
        if (!snapStems(memory, edges, order, axis, stroked, frame.renderScale, frame.strokeWidth))
            return false;
        touch(work, edges, axis);
        if (!interpolateUntouched(memory, work, axis))
            return false;
    }
    writeBack(points, elements);
    return true;
}

} // namespace fontengine::distance
