/*
 * Turns a curve into the polyline of x positions the raster walk reads for it, and finds nearest
 * points on such a polyline. A read builds edges in the reader's pool, walks them one by one into
 * a shared column buffer and joins the results between the curve's end points. Pool and buffer are
 * reused by the next read, so one reader cannot serve two reads at once.
 */
#include "render/gpu/tess/SideReading.h"

#include "render/raster/context/REdge.h"
#include "render/raster/edges/EdgeBuilder.h"
#include "render/raster/primitives/RasterVersionRules.h"
#include "render/raster/primitives/SRect.h"
#include "render/raster/walk/EdgeReading.h"

#include <algorithm>

namespace render {

namespace {

constexpr size_t kPoolBlockBytes = 4096;

} // namespace

SideReader::SideReader(int32_t contentVersion)
    : m_contentVersion(contentVersion)
    , m_floatStepping(versions::stepsPaintInFloats(contentVersion))
    , m_pool(kPoolBlockBytes)
{
}

void SideReader::read(const QuadCurve& side, bool backwards, int32_t depth, std::vector<ReadPoint>& line)
{
    line.clear();
    SRECT bounds;
    QuadCurve::controlBounds(bounds, side);
    // Widened to 64 bits so that the subtraction cannot overflow; the line is already cleared, so
    // a refused side leaves it empty.
    if (int64_t(bounds.xmax) - bounds.xmin > kMaxReadSpan || int64_t(bounds.ymax) - bounds.ymin > kMaxReadSpan)
        return;
    QuadCurve handed = side;
    if (backwards)
        QuadCurve::setReversed(handed, side);
    m_pool.rewind();
    EdgeBuilder builder(m_pool, m_contentVersion, nullptr);
    builder.depth = depth;
    builder.addCurve(handed);
    // The builder lists its edges last first.
    std::vector<const REdge*> edges;
    for (const REdge* e = builder.edges(); e; e = e->next)
        edges.push_back(e);
    std::reverse(edges.begin(), edges.end());
    line.push_back({double(handed.anchor1.x), double(handed.anchor1.y)});
    for (const REdge* e : edges) {
        walkedColumns(*e, m_floatStepping, m_columns);
        const size_t first = line.size();
        // Columns go down from the edge's top: with anchor1.y at 10, the first two points lie at
        // 10.5 and 11.5.
        for (size_t k = 0; k < m_columns.size(); ++k)
            line.push_back({double(m_columns[k]), e->anchor1.y + double(k) + 0.5});
        // Edges run top to bottom; this one went up the handed side.
        if (e->direction < 0)
            std::reverse(line.begin() + std::ptrdiff_t(first), line.end());
    }
    line.push_back({double(handed.anchor2.x), double(handed.anchor2.y)});
    // Undoes the earlier reversal, so the points follow the caller's side again.
    if (backwards)
        std::reverse(line.begin(), line.end());
}

ReadPoint nearestOn(const std::vector<ReadPoint>& line, ReadPoint p)
{
    if (line.empty())
        return p;
    ReadPoint best = line[0];
    double bestDistance = (p.x - best.x) * (p.x - best.x) + (p.y - best.y) * (p.y - best.y);
    for (size_t k = 0; k + 1 < line.size(); ++k) {
        const ReadPoint& a = line[k];
        const ReadPoint& b = line[k + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
        // A zero-length segment takes u = 0, its start, which avoids dividing by zero.
        const double u = length > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0, 1.0) : 0;
        const ReadPoint q {a.x + u * dx, a.y + u * dy};
        const double d = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
        // On a tie the earlier point stays.
        if (d < bestDistance) {
            bestDistance = d;
            best = q;
        }
    }
    return best;
}

} // namespace render
