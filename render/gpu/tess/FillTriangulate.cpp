/*
 * Turns linked regions into triangle indices over the shape's flattened points. For each strip,
 * triangulate() builds a bottom and a top chain out of the left corners, the points of the edges
 * along each side and the right corners; triangulateMonotone() then walks both chains from left to
 * right with a stack. The regions must carry their corner indices by then, as a strip head without
 * one is skipped.
 */
#include "render/gpu/tess/FillGroup.h"
#include "render/gpu/tess/TessArrays.h"
#include "render/gpu/tess/TessellatedShape.h"

namespace render {

namespace {

struct Point {
    float x, y;
};

Point pointAt(const std::vector<float>& points, uint32_t index)
{
    return {points[2 * size_t(index)], points[2 * size_t(index) + 1]};
}

} // namespace

// Indices are stored in 16 bits, so a point index must be below 65536 to survive.
void FillGroup::addTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    tessPush(m_triangles, uint16_t(a));
    tessPush(m_triangles, uint16_t(b));
    tessPush(m_triangles, uint16_t(c));
}

void FillGroup::appendEdgePoints(int32_t edgeIndex, float x, float y, std::vector<uint32_t>& chain) const
{
    const TessEdge& edge = m_shape.edges()[size_t(edgeIndex)];
    const std::vector<float>& points = m_shape.points();
    const uint32_t end = edge.firstPoint + edge.pointCount;
    uint32_t k = edge.firstPoint;
    // Skips points up to and including (x, y), ordered by x and then y, because the chain's corner
    // already covers that place. Points past the strip's right end are added too and left for
    // trimChain.
    while (k < end) {
        const Point p = pointAt(points, k);
        if (p.x > x || (p.x == x && p.y > y))
            break;
        ++k;
    }
    for (; k < end; ++k)
        tessPush(chain, k);
}

int64_t FillGroup::lastPointAtOrLeftOf(int32_t edgeIndex, float x) const
{
    const TessEdge& edge = m_shape.edges()[size_t(edgeIndex)];
    const std::vector<float>& points = m_shape.points();
    // One before the edge's first point stands for none found, hence the signed result.
    int64_t found = int64_t(edge.firstPoint) - 1;
    for (uint32_t k = edge.firstPoint; k < edge.firstPoint + edge.pointCount; ++k) {
        if (pointAt(points, k).x <= x)
            found = k;
    }
    return found;
}

void FillGroup::trimChain(std::vector<uint32_t>& chain, float x, float y) const
{
    const std::vector<float>& points = m_shape.points();
    while (!chain.empty()) {
        const Point p = pointAt(points, chain.back());
        if (!(p.x > x || (p.x == x && p.y >= y)))
            break;
        chain.pop_back();
    }
}

void FillGroup::triangulateMonotone(const std::vector<uint32_t>& bottom, const std::vector<uint32_t>& top)
{
    const size_t counts[2] = {bottom.size(), top.size()};
    if (counts[0] == 0 || counts[1] == 0 || counts[0] + counts[1] < 3)
        return;
    tessReserve(m_triangles, m_triangles.size() + 3 * (counts[0] + counts[1]));
    const std::vector<float>& points = m_shape.points();
    const std::vector<uint32_t>* chains[2] = {&bottom, &top};
    // A stack entry is (position in its chain << 1) | chain: 0 bottom, 1 top.
    auto chainOf = [](size_t entry) { return entry & 1; };
    auto positionOf = [](size_t entry) { return entry >> 1; };
    auto indexOf = [&](size_t entry) { return (*chains[chainOf(entry)])[positionOf(entry)]; };
    auto at = [&](size_t entry) { return pointAt(points, indexOf(entry)); };
    // Neighbours on the polygon's outline: consecutive in one chain, or both first or both last in
    // their chains, where the chains join.
    auto adjacent = [&](size_t a, size_t b) {
        const size_t ca = chainOf(a), cb = chainOf(b), pa = positionOf(a), pb = positionOf(b);
        if (ca == cb)
            return pa + 1 == pb || pb + 1 == pa;
        return (pa == 0 && pb == 0) || (pa + 1 == counts[ca] && pb + 1 == counts[cb]);
    };

    std::vector<size_t> stack;
    stack.reserve(128);
    size_t taken[2] = {0, 0};
    auto nextVertex = [&]() {
        size_t chain;
        if (taken[0] < counts[0] && taken[1] < counts[1]) {
            const float xb = pointAt(points, bottom[taken[0]]).x, xt = pointAt(points, top[taken[1]]).x;
            if (xb != xt)
                chain = xb < xt ? 0 : 1;
            else
                chain = (stack.size() > 1 && chainOf(stack.back()) == 0) ? 0 : 1;
        } else {
            chain = taken[0] < counts[0] ? 0 : 1;
        }
        const size_t entry = (taken[chain] << 1) | chain;
        ++taken[chain];
        // When the two entries share an x and the new vertex comes from the chain of the lower
        // one, the swap puts that entry on top, so the vertex is handled as a continuation of its
        // own chain.
        if (stack.size() == 2 && positionOf(stack[1]) == 0 && chainOf(stack[0]) == chain
            && at(stack[0]).x == at(stack[1]).x)
            std::swap(stack[0], stack[1]);
        return entry;
    };
    auto fan = [&](size_t v) {
        for (size_t i = 0; i + 1 < stack.size(); ++i)
            addTriangle(indexOf(v), indexOf(stack[i]), indexOf(stack[i + 1]));
    };

    stack.push_back(nextVertex());
    stack.push_back(nextVertex());
    const size_t total = counts[0] + counts[1];
    for (size_t placed = 2; placed < total; ++placed) {
        const size_t v = nextVertex();
        // These names mean the ends of the stack, not the two chains. Touching only the front, v
        // lies on the opposite chain and is joined to the whole stack; touching only the back, it
        // continues the same chain; touching both, it closes the outline.
        const bool byBottom = adjacent(v, stack.front());
        const bool byTop = adjacent(v, stack.back());
        if (byBottom && byTop) {
            fan(v);
            break;
        }
        if (byBottom) {
            fan(v);
            const size_t last = stack.back();
            // These two form the side from which the untriangulated rest goes on.
            stack.assign({last, v});
        } else if (byTop) {
            const Point pv = at(v);
            while (stack.size() >= 2) {
                const size_t s = stack[stack.size() - 2], u = stack.back();
                const Point ps = at(s), pu = at(u);
                if (chainOf(v) == 1) {
                    // u is cut off only if it lies on or above the chord from s to v. With s = (0,
                    // 0), v = (10, 0) and u = (5, -2), 10 * -2 <= 5 * 0 holds; with u = (5, 2) it
                    // fails and u waits on the stack.
                    if (!((pv.x - ps.x) * (pu.y - ps.y) <= (pu.x - ps.x) * (pv.y - ps.y)))
                        break;
                    addTriangle(indexOf(v), indexOf(s), indexOf(u));
                } else {
                    // The mirrored test: on the bottom chain u must lie on or below the chord. s
                    // and v trade places in the triangle so that it turns the same way as on the
                    // top chain.
                    if (!((ps.x - pv.x) * (pu.y - pv.y) <= (pu.x - pv.x) * (ps.y - pv.y)))
                        break;
                    addTriangle(indexOf(s), indexOf(v), indexOf(u));
                }
                stack.pop_back();
            }
            stack.push_back(v);
        }
    }
}

int32_t FillGroup::triangulate()
{
    m_triangles.clear();
    tessReserve(m_triangles, 2 * m_regions.size());
    const std::vector<float>& points = m_shape.points();
    std::vector<uint32_t> bottom, top;
    tessReserve(bottom, 1000);
    tessReserve(top, 1000);
    for (const FillRegion& head : m_regions) {
        if (head.prev != FillRegion::kNone || head.firstCorner == FillRegion::kNone)
            continue;
        bottom.assign({head.firstCorner});
        top.assign({uint32_t(head.firstCorner) + 1});
        const float left = float(head.xLeft);
        appendEdgePoints(head.bottomEdge, left, float(head.yBottomLeft), bottom);
        appendEdgePoints(head.topEdge, left, float(head.yTopLeft), top);
        const FillRegion* tail = &head;
        while (tail->next != FillRegion::kNone) {
            const FillRegion& next = m_regions[tail->next];
            // An edge that spans several slabs gives its points once, when the strip first reaches
            // it.
            if (next.bottomEdge != tail->bottomEdge)
                appendEdgePoints(next.bottomEdge, left, float(head.yBottomLeft), bottom);
            if (next.topEdge != tail->topEdge)
                appendEdgePoints(next.topEdge, left, float(head.yTopLeft), top);
            tail = &next;
        }
        const float right = float(tail->xRight);
        // Trimming waits until all edges are in, and comes before the right corners are pushed,
        // which it could otherwise remove.
        trimChain(bottom, right, float(tail->yBottomRight));
        trimChain(top, right, float(tail->yTopRight));
        // Corners come in pairs, bottom then top. A strip of one region has its right pair
        // straight after the left one; a longer strip has it at the tail's firstCorner.
        const uint32_t corners = tail == &head ? uint32_t(head.firstCorner) + 2 : tail->firstCorner;
        tessPush(bottom, corners);
        tessPush(top, corners + 1);
        triangulateMonotone(bottom, top);

        // The slivers between the tail's right side and edges that go on past it.
        auto sliver = [&](int32_t edgeIndex, uint32_t corner, bool topSide) {
            const TessEdge& edge = m_shape.edges()[size_t(edgeIndex)];
            const int64_t k = lastPointAtOrLeftOf(edgeIndex, right);
            if (k < int64_t(edge.firstPoint) || k + 1 >= int64_t(edge.firstPoint) + edge.pointCount)
                return;
            const Point pk = pointAt(points, uint32_t(k)), pn = pointAt(points, uint32_t(k + 1)),
                        c = pointAt(points, corner);
            const float lhs = (pn.y - c.y) * (pk.x - c.x), rhs = (pk.y - c.y) * (pn.x - c.x);
            // Adds the triangle only if the chord from k to k + 1 passes outside the corner. For a
            // top corner (10, 5) and points (6, 4) and (14, 4), lhs = -1 * -4 = 4 and rhs = -1 * 4
            // = -4, so it is added.
            if (topSide ? lhs > rhs : lhs <= rhs)
                addTriangle(uint32_t(k), corner, uint32_t(k + 1));
        };
        sliver(tail->topEdge, corners + 1, true);
        sliver(tail->bottomEdge, corners, false);
    }
    return 1;
}

} // namespace render
