#include "text/engine/fonts/scaler/ContourNesting.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include <emmintrin.h>

namespace fontengine {

namespace {

// The side of c from the line through a and b: > 0 on one side, < 0 on
// the other, 0 on it. Coordinates below 2^29 keep each product below 2^60.
int orientation(PathPoint a, PathPoint b, PathPoint c)
{
    const int64_t v = (int64_t(b.x) - a.x) * (int64_t(c.y) - a.y) - (int64_t(b.y) - a.y) * (int64_t(c.x) - a.x);
    return (v > 0) - (v < 0);
}

// Whether the edge into v (from 'in') and the edge out of it (to 'out')
// run back along each other.
bool turnsBack(PathPoint in, PathPoint v, PathPoint out)
{
    const int64_t ax = int64_t(v.x) - in.x, ay = int64_t(v.y) - in.y;
    const int64_t bx = int64_t(out.x) - v.x, by = int64_t(out.y) - v.y;
    return ax * by == ay * bx && ax * bx + ay * by < 0;
}

// Four lanes of a box array; the arrays have room past their last box.
__m128i load4(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

bool inRange(PathPoint p)
{
    constexpr int64_t limit = ContourNesting::kCoordinateLimit;
    return std::abs(int64_t(p.x)) < limit && std::abs(int64_t(p.y)) < limit;
}

// Grows by doubling, so that a large outline costs a few reallocations.
template<typename T>
bool push(GrowableArray<T>& array, const T& value)
{
    if (array.count() == array.capacity()) {
        const uint64_t grown = uint64_t(array.capacity()) * 2 + 64;
        if (grown >= 0x8000000 || !array.reserve(uint32_t(grown)))
            return false;
    }
    array.data()[array.count()] = value;
    array.setCount(array.count() + 1);
    return true;
}

} // namespace

ContourNesting::ContourNesting(FontEngineContext* context, uint32_t* error)
    : m_error(error), m_edges(context, error), m_contourEdges(context, error), m_turns(context, error),
      m_rowCounts(context, error), m_sweep(context, error), m_boxes(context, error)
{
}

void ContourNesting::reset()
{
    m_edges.clear();
    m_contourEdges.clear();
    m_turns.clear();
    m_open = false;
    m_refused = false;
    *m_error = 0;
}

void ContourNesting::addEdge(PathPoint from, PathPoint to)
{
    if (m_refused)
        return;
    const uint32_t id = m_edges.count();
    if (!m_open) {
        m_open = true;
        m_lowest = id;
        if (!inRange(from) || !push(m_contourEdges, id)) {
            m_refused = true;
            return;
        }
    } else {
        // The vertex at 'from' joins the last edge to this one.
        const Edge& last = m_edges.data()[id - 1];
        const PathPoint low = m_edges.data()[m_lowest].a;
        if (turnsBack(last.a, from, to)) {
            m_refused = true;
            return;
        }
        // By a mask: whether a vertex is the lowest so far follows the
        // outline, and a branch on it mispredicts.
        const bool lower = (from.y < low.y) | ((from.y == low.y) & (from.x < low.x));
        m_lowest ^= (m_lowest ^ id) & (0u - uint32_t(lower));
    }
    // The box by masks, for the same reason.
    const int32_t swapX = (from.x ^ to.x) & -int32_t(to.x < from.x), swapY = (from.y ^ to.y) & -int32_t(to.y < from.y);
    const Edge e{from, to, from.x ^ swapX, to.x ^ swapX, from.y ^ swapY, to.y ^ swapY, id - 1, id + 1};
    if (!inRange(to) || !push(m_edges, e))
        m_refused = true;
}

void ContourNesting::endContour()
{
    // Closes the contour: its last edge must end at its first's start and
    // not run back along it. Two edges can only go there and back. At the
    // lowest (then leftmost) vertex, which lies on the contour's hull, the
    // turn gives the contour's orientation.
    m_open = false;
    if (m_refused)
        return;
    Edge* edges = m_edges.data();
    const uint32_t first = m_contourEdges.data()[m_contourEdges.count() - 1], last = m_edges.count() - 1;
    if (last - first < 2 || !(edges[last].b == edges[first].a) || turnsBack(edges[last].a, edges[first].a, edges[first].b)) {
        m_refused = true;
        return;
    }
    edges[first].prev = last;
    edges[last].next = first;
    const Edge& out = edges[m_lowest];
    const int turn = orientation(edges[out.prev].a, out.a, out.b);
    // Inside a contour that turns counterclockwise on the screen (y down,
    // so down its left side) the winding is +1. A turn of 0 at the hull
    // would be an edge running back.
    if (turn == 0 || !push(m_turns, int32_t(-turn)))
        m_refused = true;
}

bool ContourNesting::edgesApart()
{
    // A sweep down the rows: the edges taken in the order of the row of
    // their top, each tested against the earlier ones still reaching its
    // row whose boxes meet its own. The two edges next to each other on one
    // contour share their vertex and were checked there. The boxes of the
    // edges still reaching the row sit in arrays of their own, so that
    // finding the few that meet a new edge takes no branch per edge.
    const Edge* edges = m_edges.data();
    const uint32_t count = m_edges.count();
    int32_t firstRow = INT32_MAX, lastRow = INT32_MIN;
    for (uint32_t i = 0; i < count; ++i) {
        firstRow = std::min(firstRow, edges[i].yMin >> 16);
        lastRow = std::max(lastRow, edges[i].yMin >> 16);
    }
    const uint32_t rows = uint32_t(lastRow - firstRow) + 1;
    if (!m_rowCounts.resize(0) || !m_rowCounts.resize(rows + 1) || !m_sweep.resize(6 * count + 20))
        return false;
    uint32_t* starts = m_rowCounts.data();
    for (uint32_t i = 0; i < count; ++i)
        ++starts[(edges[i].yMin >> 16) - firstRow + 1];
    for (uint32_t r = 0; r < rows; ++r)
        starts[r + 1] += starts[r];
    // The edges by row; the active edges' index and box, one array each
    // (the last five with four spare lanes).
    uint32_t* byRow = m_sweep.data();
    uint32_t* activeIndex = byRow + count;
    int32_t* xMin = reinterpret_cast<int32_t*>(activeIndex + count + 4);
    int32_t* xMax = xMin + count + 4;
    int32_t* yMin = xMax + count + 4;
    int32_t* yMax = yMin + count + 4;
    for (uint32_t i = 0; i < count; ++i)
        byRow[starts[(edges[i].yMin >> 16) - firstRow]++] = i;
    uint32_t activeCount = 0;
    for (uint32_t at = 0; at < count;) {
        const int32_t row = edges[byRow[at]].yMin >> 16;
        const int32_t rowTop = int32_t(uint32_t(row) << 16);
        uint32_t kept = 0;
        for (uint32_t j = 0; j < activeCount; ++j) {
            activeIndex[kept] = activeIndex[j];
            xMin[kept] = xMin[j];
            xMax[kept] = xMax[j];
            yMin[kept] = yMin[j];
            yMax[kept] = yMax[j];
            kept += yMax[j] >= rowTop;
        }
        activeCount = kept;
        for (; at < count && (edges[byRow[at]].yMin >> 16) == row; ++at) {
            const uint32_t id = byRow[at];
            const Edge& e = edges[id];
            // In locals: the stores below could alias the edge.
            const int32_t left = e.xMin, right = e.xMax, top = e.yMin, bottom = e.yMax;
            const uint32_t prev = e.prev, next = e.next;
            // The boxes meeting this one, four at a time: a box misses
            // when it lies wholly left, right, above or below, and the
            // edge's neighbours, which meet it at their vertex, are left
            // out.
            const __m128i l = _mm_set1_epi32(left), r = _mm_set1_epi32(right);
            const __m128i t = _mm_set1_epi32(top), b = _mm_set1_epi32(bottom);
            const __m128i p = _mm_set1_epi32(int32_t(prev)), n = _mm_set1_epi32(int32_t(next));
            for (uint32_t block = 0; block < activeCount; block += 4) {
                const __m128i index = load4(reinterpret_cast<const int32_t*>(activeIndex + block));
                const __m128i missed = _mm_or_si128(
                    _mm_or_si128(
                        _mm_or_si128(_mm_cmpgt_epi32(l, load4(xMax + block)), _mm_cmpgt_epi32(load4(xMin + block), r)),
                        _mm_or_si128(_mm_cmpgt_epi32(t, load4(yMax + block)), _mm_cmpgt_epi32(load4(yMin + block), b))),
                    _mm_or_si128(_mm_cmpeq_epi32(index, p), _mm_cmpeq_epi32(index, n)));
                uint32_t meets = ~uint32_t(_mm_movemask_ps(_mm_castsi128_ps(missed))) & 15;
                if (activeCount - block < 4)
                    meets &= (1u << (activeCount - block)) - 1;
                for (; meets; meets &= meets - 1) {
                    const Edge& f = edges[activeIndex[block + uint32_t(std::countr_zero(meets))]];
                    // With their boxes meeting, two edges share a point
                    // exactly when neither lies wholly on one side of the
                    // other's line (collinear edges whose boxes meet
                    // overlap).
                    if (orientation(f.a, f.b, e.a) * orientation(f.a, f.b, e.b) <= 0
                        && orientation(e.a, e.b, f.a) * orientation(e.a, e.b, f.b) <= 0)
                        return false;
                }
            }
            activeIndex[activeCount] = id;
            xMin[activeCount] = left;
            xMax[activeCount] = right;
            yMin[activeCount] = top;
            yMax[activeCount] = bottom;
            ++activeCount;
        }
    }
    return true;
}

int32_t ContourNesting::nestedSign()
{
    // The winding just outside a contour is that of the others at its first
    // point (by the crossings left of it, each edge taken from its top
    // inclusive to its bottom exclusive); just inside, that plus its own
    // turn. One of the two must be 0 and the other the sign every contour
    // gives. Every region touches the inside of the contour around it, or
    // lies outside them all at 0.
    const Edge* edges = m_edges.data();
    const uint32_t contours = m_turns.count(), count = m_edges.count();
    const uint32_t* contourEdges = m_contourEdges.data();
    const int32_t* turns = m_turns.data();
    if (contours == 1)
        return turns[0];
    // A contour whose box does not hold the point adds nothing: above or
    // below it no edge spans the point's y, wholly right of the point every
    // edge passes right, and wholly left the crossings of a closed contour
    // cancel (the winding far right of it is 0).
    if (!m_boxes.resize(contours))
        return 0;
    Box* boxes = m_boxes.data();
    for (uint32_t k = 0; k < contours; ++k) {
        const uint32_t first = contourEdges[k], end = k + 1 < contours ? contourEdges[k + 1] : count;
        Box box{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
        for (uint32_t i = first; i < end; ++i) {
            box.xMin = std::min(box.xMin, edges[i].xMin);
            box.xMax = std::max(box.xMax, edges[i].xMax);
            box.yMin = std::min(box.yMin, edges[i].yMin);
            box.yMax = std::max(box.yMax, edges[i].yMax);
        }
        boxes[k] = box;
    }
    int32_t sign = 0;
    for (uint32_t k = 0; k < contours; ++k) {
        const PathPoint p = edges[contourEdges[k]].a;
        int32_t outside = 0;
        for (uint32_t other = 0; other < contours; ++other) {
            const Box& box = boxes[other];
            if (other == k || p.y < box.yMin || p.y >= box.yMax || p.x < box.xMin || p.x > box.xMax)
                continue;
            const uint32_t end = other + 1 < contours ? contourEdges[other + 1] : count;
            for (uint32_t i = contourEdges[other]; i < end; ++i) {
                const Edge& e = edges[i];
                if (p.y < e.yMin || p.y >= e.yMax)
                    continue;
                // An edge drawn downwards with p on its screen right (or one
                // drawn upwards with p on its left) passes left of p.
                const int32_t direction = e.b.y > e.a.y ? 1 : -1;
                if (orientation(e.a, e.b, p) * direction < 0)
                    outside += direction;
            }
        }
        const int32_t turn = turns[k];
        int32_t wound;
        if (outside == 0)
            wound = turn;
        else if (outside + turn == 0)
            wound = outside;
        else
            return 0;
        if (sign != 0 && wound != sign)
            return 0;
        sign = wound;
    }
    return sign;
}

int32_t ContourNesting::windingSign()
{
    end();
    if (m_refused || *m_error || m_turns.count() == 0)
        return 0;
    if (!edgesApart())
        return 0;
    return nestedSign();
}

} // namespace fontengine
