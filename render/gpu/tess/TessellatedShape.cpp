#include "render/gpu/tess/TessellatedShape.h"
#include "base/Saturating.h"

#include "render/gpu/tess/EdgeCrossings.h"
#include "render/gpu/tess/TessArrays.h"

#include <cmath>

namespace render {

FillGroup* TessellatedShape::findFillGroup(uint32_t fillIndex, bool evenOdd)
{
    for (const auto& group : m_fillGroups) {
        if (group->fillIndex() == fillIndex)
            return group.get();
    }
    tessPush(m_fillGroups, std::make_unique<FillGroup>(*this, fillIndex, evenOdd));
    return m_fillGroups.back().get();
}

void TessellatedShape::addEdge(TessEdge edge, FillGroup* fill0, FillGroup* fill1, bool wide)
{
    edge.orient();
    if (!(edge.flags & TessEdge::kStraight) && edge.isStraight())
        edge.flags |= TessEdge::kStraight;
    const bool reversed = (edge.flags & TessEdge::kReversed) != 0;
    auto addHalves = [&](TessEdge& first, TessEdge& second) {
        // In path order: a reversed edge's second half comes first.
        if (reversed) {
            addEdge(second, fill0, fill1, wide);
            addEdge(first, fill0, fill1, wide);
        } else {
            addEdge(first, fill0, fill1, wide);
            addEdge(second, fill0, fill1, wide);
        }
    };
    if (!(edge.flags & TessEdge::kStraight)) {
        // Each half is added again, which orients it (a half that runs back
        // in x is flipped and marked reversed) and splits it further in y.
        TessEdge second;
        if ((edge.cx < edge.x0 || edge.cx > edge.x1) && edge.splitAtXExtremum(second, wide)) {
            addHalves(edge, second);
            return;
        }
        const int32_t top = edge.y0 < edge.y1 ? edge.y0 : edge.y1;
        const int32_t bottom = edge.y0 < edge.y1 ? edge.y1 : edge.y0;
        if (!(edge.flags & TessEdge::kStraight) && (edge.cy < top || edge.cy > bottom)
            && edge.splitAtYExtremum(second, wide)) {
            addHalves(edge, second);
            return;
        }
    }
    if (edge.endsEqual())
        return;
    appendEdge(edge, fill0, fill1);
}

void TessellatedShape::appendEdge(const TessEdge& edge, FillGroup* fill0, FillGroup* fill1)
{
    if (m_edges.size() >= kMaxEdges) {
        // Group lists cannot name more edges: the shape gives up.
        m_minTolerance = 0;
        return;
    }
    const uint16_t index = uint16_t(m_edges.size());
    if (fill0 != fill1) {
        if (fill0)
            fill0->addEdge(index);
        if (fill1)
            fill1->addEdge(index);
    }
    tessPush(m_edges, edge);
}

void TessellatedShape::sweepFills()
{
    for (const auto& group : m_fillGroups) {
        group->sweep();
        if (group->overflowed())
            m_minTolerance = 0;
    }
    m_lastTolerance = -1;
}

double TessellatedShape::triangleArea() const
{
    double twice = 0;
    const std::vector<float>& p = m_points;
    for (const auto& group : m_fillGroups) {
        const std::vector<uint16_t>& t = group->triangles();
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            const double ax = p[2 * t[i]], ay = p[2 * t[i] + 1];
            const double bx = p[2 * t[i + 1]], by = p[2 * t[i + 1] + 1];
            const double cx = p[2 * t[i + 2]], cy = p[2 * t[i + 2] + 1];
            twice += std::fabs((bx - ax) * (cy - ay) - (cx - ax) * (by - ay));
        }
    }
    return twice / 2;
}

bool TessellatedShape::flatten(float tolerance)
{
    m_points.clear();
    if (m_edges.empty() || !usable())
        return usable();
    auto fail = [&] {
        m_minTolerance = 0;
        m_points.clear();
        return false;
    };
    auto put = [&](float x, float y) {
        tessPush(m_points, x);
        tessPush(m_points, y);
    };
    for (const auto& group : m_fillGroups) {
        std::vector<FillRegion>& regions = group->regions();
        for (FillRegion& r : regions)
            r.firstCorner = FillRegion::kNone;
        for (FillRegion& r : regions) {
            const TessEdge& bottom = m_edges[size_t(r.bottomEdge)];
            const TessEdge& top = m_edges[size_t(r.topEdge)];
            const auto putCorners = [&](int32_t x) {
                float bottomY = bottom.yAtXFloat(x), topY = top.yAtXFloat(x);
                float cornerX = float(x);
                // Two edges that cross within a unit of the slab's side leave
                // that side inverted; both corners then take the crossing.
                if (topY > bottomY) {
                    float crossing[2 * kMaxEdgeCrossings];
                    const int32_t n = intersectEdges(bottom, edgeIdentity(r.bottomEdge), top,
                                                     edgeIdentity(r.topEdge), crossing);
                    for (int32_t k = 0; k < n; ++k) {
                        if (std::fabs(crossing[2 * k] - float(x)) <= 1) {
                            cornerX = crossing[2 * k];
                            bottomY = topY = crossing[2 * k + 1];
                            break;
                        }
                    }
                }
                put(cornerX, bottomY);
                put(cornerX, topY);
            };
            if (r.prev == FillRegion::kNone) {
                r.firstCorner = uint16_t(pointCount() > 0xFFFE ? 0xFFFE : pointCount());
                putCorners(r.xLeft);
            }
            if (r.next == FillRegion::kNone) {
                if (r.firstCorner == FillRegion::kNone)
                    r.firstCorner = uint16_t(pointCount() > 0xFFFE ? 0xFFFE : pointCount());
                putCorners(r.xRight);
            }
        }
        if (pointCount() > 0xFFFE)
            return fail();
    }
    float polyline[2 * TessEdge::kMaxFlattenPoints];
    for (TessEdge& edge : m_edges) {
        if (pointCount() > 0xFFFE)
            return fail();
        edge.firstPoint = uint32_t(pointCount());
        const int32_t floats = edge.flatten(polyline, tolerance);
        m_points.insert(m_points.end(), polyline, polyline + floats);
        edge.pointCount = uint16_t(floats / 2);
    }
    if (pointCount() > 0xFFFE + 1)
        return fail();
    m_lastTolerance = base::saturatingToInt32(tolerance);
    return true;
}

} // namespace render
