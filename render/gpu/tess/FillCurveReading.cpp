// A shape's curved fill edges placed for one draw where the rasteriser's
// walk reads them: each curve's points moved onto the centre line of the
// staircase its sub-rows paint (SideReader), so the GPU's samples see the
// walk's own steps where a curve runs nearly level (an ellipse's flat top:
// the walk takes x at the first step past each sub-row's top, up to a
// sub-sample or more from the exact curve there).

#include "render/gpu/tess/TessellatedShape.h"

#include "render/gpu/tess/DeviceMapping.h"
#include "render/gpu/tess/SideReading.h"

namespace render {

bool TessellatedShape::hasCurvedFillEdge() const
{
    for (const TessEdge& e : m_edges)
        if (!e.straight() && e.pointCount >= 3)
            return true;
    return false;
}

void TessellatedShape::readFillCurves(const std::array<float, 6>& m, std::vector<float>& out) const
{
    out = m_points;
    const DrawMapping map(m);
    if (!map.invertible())
        return;
    SideReader reader;
    std::vector<ReadPoint> line;
    for (const TessEdge& e : m_edges) {
        const size_t first = e.firstPoint, count = e.pointCount;
        if (e.straight() || count < 3 || 2 * (first + count) > out.size())
            continue;
        SPOINT a, c, b;
        if (!toDevice(e.x0, e.y0, m, a) || !toDevice(e.cx, e.cy, m, c) || !toDevice(e.x1, e.y1, m, b))
            continue;
        QuadCurve curve;
        QuadCurve::setCurve(curve, a, c, b);
        reader.read(curve, false, 0, line);
        if (line.empty())
            continue;
        // The ends stay: the edges beside this one and the sweep's corners
        // meet them there.
        for (size_t k = 1; k + 1 < count; ++k) {
            const size_t i = 2 * (first + k);
            const DevicePoint p = map.toDevice(m_points[i], m_points[i + 1]);
            const ReadPoint q = nearestOn(line, {p.x, p.y});
            map.storeInPath(q.x, q.y, out, i);
        }
    }
}

} // namespace render
