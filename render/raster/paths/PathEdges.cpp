// The software route of path entries: commands into fill edges and stroke
// centre lines, sub-path by sub-path.

#include "render/raster/paths/GraphicsPathBuffer.h"

#include "render/raster/primitives/RasterVersionRules.h"
#include "render/raster/edges/EdgeBuilder.h"
#include "render/raster/primitives/CubicCurve.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/QuadCurve.h"
#include "render/raster/stroke/Stroker.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

int32_t rounded(float v) { return GraphicsPathBuffer::roundCoordinate(v); }

SPOINT roundedPoint(const FloatPoint& p) { return { rounded(p.x), rounded(p.y) }; }

// Turns mapped points into curves for a fill, a stroke or both. Points stay in device floats and
// are rounded as each segment is built, so rounding errors don't add up and neighbouring segments
// meet at the same integer point. The state flags belong to the current sub-path and moveTo clears
// them.
class PathWalk {
public:
    PathWalk(const MATRIX& matrix, int32_t width, EdgeBuilder* fill, Stroker* stroker)
        : m_fill(fill), m_stroker(stroker), m_width(width)
    {
        // A private copy is converted, so the caller's matrix keeps its form.
        m_matrix = matrix;
        if (!m_matrix.isFloat())
            MATRIX::toFloat(m_matrix);
    }

    FloatPoint map(float x, float y) const
    {
        FloatPoint out;
        MATRIX::transformPointF(m_matrix, { x, y }, out);
        return out;
    }
    // Finishes the sub-path before starting the next. The closing line goes to the fill alone, so
    // an open outline stays open in the stroke. The flags and m_start must still be the old
    // sub-path's while this happens, which is why they are overwritten last.
    void moveTo(const FloatPoint& to)
    {
        if (m_filling && (m_pen.x != m_start.x || m_pen.y != m_start.y)) {
            QuadCurve q;
            QuadCurve::setLineF(q, m_pen, m_start);
            m_fill->addCurve(q);
        }
        if (m_stroking)
            m_stroker->endStroke();
        m_pen = m_start = to;
        m_filling = m_stroking = false;
        m_decided = false;
    }
    // Runs before each drawn segment, but the fill choice is made once per sub-path: the flag
    // given with the first drawing command holds and later ones are ignored. The stroke begins
    // here rather than in moveTo, so a move with nothing drawn after it opens no stroke.
    void decide(bool fillsThisSubpath)
    {
        if (m_fill && !m_decided) {
            m_filling = fillsThisSubpath;
            m_decided = true;
            m_start = m_pen;
        }
        if (m_stroker && !m_stroking) {
            m_stroker->beginStroke(m_width, m_stroker->leftColor);
            m_stroking = true;
        }
    }
    void segment(const FloatPoint* control, const FloatPoint& to)
    {
        QuadCurve q;
        const SPOINT a = roundedPoint(m_pen), b = roundedPoint(to);
        if (control)
            QuadCurve::setCurve(q, a, roundedPoint(*control), b);
        else
            QuadCurve::setLine(q, a, b);
        // m_filling and m_stroking become true only when the matching pointer is non-null, so no
        // null test is needed here.
        if (m_filling)
            m_fill->addCurve(q);
        if (m_stroking)
            m_stroker->addSegment(q);
        m_pen = to;
    }
    const FloatPoint& pen() const { return m_pen; }
    void setPen(const FloatPoint& p) { m_pen = m_start = p; }
    const MATRIX& matrix() const { return m_matrix; }

private:
    EdgeBuilder* m_fill;
    Stroker* m_stroker;
    int32_t m_width;
    MATRIX m_matrix;
    FloatPoint m_pen;
    FloatPoint m_start;
    bool m_filling = false;
    bool m_decided = false;
    bool m_stroking = false;
};

} // namespace

// Either 'fill' or 'stroker' may be null. 'pen' comes in and goes out in the entry's own
// untransformed coordinates, rounded to integers on return.
void GraphicsPathBuffer::buildPathEdges(const PathEntry& entry, int32_t movieVersion, const MATRIX& matrix,
    int32_t antialias, int32_t width, EdgeBuilder* fill, Stroker* stroker, SPOINT& pen) const
{
    PathWalk walk(matrix, width, fill, stroker);
    walk.setPen(walk.map(float(pen.x), float(pen.y)));
    MATRIX inverse;
    const bool invertible = MATRIX::invert(walk.matrix(), inverse, true) != 0;
    // The pen is tracked twice: 'walk' holds it in device space, this one in the entry's
    // coordinates, so returning it needs no inverse matrix.
    FloatPoint listPen { float(pen.x), float(pen.y) };
    const bool whole = forEachCommand(entry, [&](uint32_t command, const float* p, bool nextDraws) {
        switch (command) {
        case PathCommand::kMoveTo:
        case PathCommand::kWideMoveTo: {
            // The wide forms carry two leading floats that are skipped; the point is in the third
            // and fourth.
            const float* at = command == PathCommand::kMoveTo ? p : p + 2;
            walk.moveTo(walk.map(at[0], at[1]));
            listPen = { at[0], at[1] };
            break;
        }
        case PathCommand::kLineTo:
        case PathCommand::kWideLineTo: {
            const float* at = command == PathCommand::kLineTo ? p : p + 2;
            walk.decide(nextDraws);
            walk.segment(nullptr, walk.map(at[0], at[1]));
            listPen = { at[0], at[1] };
            break;
        }
        case PathCommand::kCurveTo: {
            walk.decide(nextDraws);
            const FloatPoint control = walk.map(p[0], p[1]);
            walk.segment(&control, walk.map(p[2], p[3]));
            listPen = { p[2], p[3] };
            break;
        }
        case PathCommand::kCubicCurveTo: {
            // Older content has no cubic curves: the command and its data are passed over.
            if (!versions::drawsCubicCurves(movieVersion) || !invertible)
                break;
            walk.decide(nextDraws);
            FloatPoint start;
            // The pieces are cut in the entry's coordinates, so the device pen is taken back
            // through the inverse to serve as the first control point.
            MATRIX::transformPointF(inverse, walk.pen(), start);
            const float cubic[8] = { start.x, start.y, p[0], p[1], p[2], p[3], p[4], p[5] };
            CubicQuads quads;
            resetCubicQuads(quads, walk.matrix());
            // The tolerance is at least 1 and grows with 'antialias': 4 gives 4, and 0 still gives
            // 1.
            cubicToQuads(cubic, 0, float(std::max(antialias, 1)), quads);
            for (int32_t k = 0; k < quads.pieces(); ++k) {
                const FloatPoint control = walk.map(quads.control(k).x, quads.control(k).y);
                walk.segment(&control, walk.map(quads.end(k).x, quads.end(k).y));
            }
            listPen = { p[4], p[5] };
            break;
        }
        default:
            break;
        }
    });
    if (!whole) {
        walk.moveTo(walk.map(0, 0));
        listPen = { 0, 0 };
    }
    pen = { rounded(listPen.x), rounded(listPen.y) };
}

} // namespace render
