/*
 * Turns path calls into shape edges while holding back one segment, because its join and its end
 * cap depend on what follows. addSegment() emits the held segment when the next one arrives, and
 * finishSubpath() emits the last one as either closed or capped. A held segment takes the fills
 * and line current at its emission, so each style change finishes the subpath first. Calls between
 * endShape() and the next begin() do nothing to a shape, as there is none.
 */
#include "render/gpu/tess/TessPathSink.h"

namespace render {

void TessPathSink::begin(int32_t fillCount, int32_t lineCount)
{
    m_fill0 = {};
    m_fill1 = {};
    m_lineIndex = 0;
    m_line = nullptr;
    m_current = m_subpathStart = {};
    m_pending = false;
    m_pendingIsFirst = false;
    m_nextFlags = TessEdge::kStartCap;
    m_shape = std::make_unique<TessellatedShape>();
    m_shape->reserveStyles(fillCount, lineCount);
    if (m_noGpuBuffers)
        m_shape->setNoGpuBuffers(true);
}

std::unique_ptr<TessellatedShape> TessPathSink::endShape()
{
    if (!m_shape)
        return nullptr;
    finishSubpath();
    m_shape->sweepFills();
    m_shape->shrinkToFit();
    // These pointers lead to groups of the shape being handed over, so they must not outlive it
    // here.
    m_fill0 = {};
    m_fill1 = {};
    m_line = nullptr;
    return std::move(m_shape);
}

std::unique_ptr<GpuRendererPath> TessPathSink::end() { return endShape(); }

void TessPathSink::setFill(Side& side, int32_t index, bool evenOdd)
{
    if (!m_shape)
        return;
    if (m_singleFill && index != 0) {
        index = 1;
        if (m_overrideRule)
            evenOdd = m_overrideEvenOdd;
    }
    // Must precede the change of side, or the held segment would get the new fill. The start moves
    // only afterwards, as finishSubpath() compares against the old one.
    finishSubpath();
    m_subpathStart = m_current;
    if (index == side.index && (index == 0 || side.group))
        return;
    side.index = index;
    side.group = index > 0 ? m_shape->findFillGroup(uint32_t(index), evenOdd) : nullptr;
}

void TessPathSink::setLine(int32_t index)
{
    if (!m_shape || (m_singleFill && index != 0))
        return;
    finishSubpath();
    m_subpathStart = m_current;
    m_lineIndex = index;
    m_line = m_shape->findLineGroup(index);
}

void TessPathSink::moveTo(int32_t x, int32_t y)
{
    if (!m_shape)
        return;
    finishSubpath();
    m_current = m_subpathStart = {x, y};
    m_nextFlags = TessEdge::kStartCap;
}

void TessPathSink::lineTo(int32_t x, int32_t y)
{
    if (!m_shape || (TessPoint {x, y} == m_current))
        return;
    addSegment({x, y}, {x, y}, false);
}

void TessPathSink::curveTo(int32_t cx, int32_t cy, int32_t x, int32_t y)
{
    if (!m_shape)
        return;
    const TessPoint control {cx, cy};
    // Past this test the control differs from both ends, so joins get a usable direction at either
    // end of the curve.
    if (control == m_current || control == TessPoint {x, y}) {
        lineTo(x, y);
        return;
    }
    addSegment(control, {x, y}, true);
}

void TessPathSink::addSegment(TessPoint toward, TessPoint to, bool curve)
{
    const bool first = !m_pending;
    if (m_pending) {
        // The previous segment's direction at its end comes from its start
        // (a line) or its control point (a curve).
        const TessPoint incoming = m_pendingControl;
        // emitPending() takes m_current as the held segment's end, so it runs before m_current
        // moves on. For (0, 0), (10, 0), (10, 10) the second line emits the first and joins them
        // at (10, 0).
        emitPending();
        if (m_line)
            m_line->addJoin(m_pendingStart, incoming, m_current, toward, to);
    }
    if (first) {
        m_firstOutgoing = toward;
        m_firstEnd = to;
    }
    m_pending = true;
    m_pendingCurve = curve;
    m_pendingIsFirst = first;
    m_pendingStart = m_current;
    m_pendingControl = curve ? toward : m_current;
    m_current = to;
}

void TessPathSink::emitPending()
{
    if (!m_pending)
        return;
    TessEdge edge = m_pendingCurve
        ? TessEdge::curve(m_pendingStart.x, m_pendingStart.y, m_pendingControl.x, m_pendingControl.y, m_current.x,
              m_current.y)
        : TessEdge::line(m_pendingStart.x, m_pendingStart.y, m_current.x, m_current.y);
    edge.flags = uint16_t(m_nextFlags | (m_pendingCurve ? 0 : TessEdge::kStraight));
    // Used up by one edge, so only the first edge of a subpath carries the start cap.
    m_nextFlags = 0;
    m_pending = false;
    m_shape->addEdge(edge, m_fill0.group, m_fill1.group, m_wide, m_line);
}

void TessPathSink::finishSubpath()
{
    if (!m_pending)
        return;
    if (m_line && m_current == m_subpathStart) {
        // Closed: no caps, and a join where the last segment meets the first.
        const TessPoint incoming = m_pendingControl;
        // A lone closing segment has not been emitted yet, so clearing the flags is enough.
        // Otherwise the first edge is already in the line group with its start cap, which has to
        // be taken back there.
        if (m_pendingIsFirst) {
            m_nextFlags = 0;
        } else {
            m_nextFlags = 0;
            m_line->clearLastStartCap();
        }
        m_line->addJoin(m_pendingStart, incoming, m_current, m_firstOutgoing, m_firstEnd, true);
    } else {
        // Added to the flags rather than replacing them: a subpath of one segment gets both caps.
        m_nextFlags |= TessEdge::kEndCap;
    }
    emitPending();
    m_nextFlags = TessEdge::kStartCap;
}

} // namespace render
