// The stroke's life: beginning, segments (snapping, thick segments and their
// joins), and the end (caps, the closing join, or a dot).

#include "render/raster/stroke/Stroker.h"

#include "render/raster/color/RColor.h"
#include "render/raster/stroke/PixelGrid.h"
#include "render/raster/stroke/StrokeOffsets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace render {

namespace {

using pixelgrid::boundaryOf;
using pixelgrid::centreOf;
using pixelgrid::isGridSize;

} // namespace

Stroker::Stroker(RasterPool& memory, const RasterHost* player, const EdgeDisplayState* displayList, uint16_t flags,
                 uint16_t miterLimit)
    : EdgeBuilder(memory, player, displayList), flags(flags), miterLimit(miterLimit),
      subsamples(displayList ? displayList->antialias : 1)
{
    fillRule = 2;
}

bool Stroker::decideCentreLines(const RColor* colour) const
{
    const EdgeDisplayState* list = displayList();
    if (!list)
        return false;
    // The plain-stroke request covers just a style word of 0 (round join, round caps, no hinting,
    // closing allowed) in a solid colour; one flag set or a null colour keeps the outline.
    return list->allStrokesAsCentreLines ||
           (list->plainStrokesAsCentreLines && flags == 0 && colour && colour->kind == ColorKind::Solid);
}

Stroker& Stroker::beginStroke(int32_t w, RColor* colour)
{
    m_centreLines = decideCentreLines(colour);
    leftColor = colour;
    // At least one whole pixel wide. At size 4 a width of 1 becomes 4, which is above 3, so every
    // stroke there is thick.
    width = std::max(w, subsamples);
    if (m_centreLines) {
        centreLineWidth = int16_t(width);
        return *this;
    }
    // The start and last points of an earlier stroke may stay as they are, since nothing reads
    // them until started is true again.
    started = false;
    thick = width > 3;
    penPoint = {kNoPen, kNoPen};
    // Comes after the choice of thick, which therefore rests on the unhinted width, and before the
    // first segment, because snapCoordinate works from the hinted width.
    if (hinted() && isGridSize(subsamples))
        width = pixelgrid::hintedWidth(width, subsamples);
    return *this;
}

void Stroker::emitLine(const SPOINT& p, const SPOINT& q)
{
    QuadCurve line;
    QuadCurve::setLine(line, p, q);
    addCurve(line);
}

int32_t Stroker::snapCoordinate(int32_t v) const
{
    return pixelgrid::hintedCoordinate(v, width, subsamples);
}

// Pixel hinting puts every point on pixel centres (an odd number of whole
// pixels wide) or boundaries (even). Without it, long axis-aligned lines of
// 1, 2 or 3 whole pixels are snapped the same way at sizes 2 and 4.
void Stroker::snap(QuadCurve& g)
{
    int32_t s = subsamples;
    if (hinted() && isGridSize(s)) {
        positionRules |= kSnappedToSubsamples;
        for (SPOINT* p : {&g.anchor1, &g.control, &g.anchor2}) {
            p->x = snapCoordinate(p->x);
            p->y = snapCoordinate(p->y);
        }
    } else if (!hinted() && g.isLine && (s == 2 || s == 4) && width % s == 0 && width / s <= 3) {
        // Just over three pixels: 3 * 2 + 1 = 7 and 3 * 4 + 1 = 13. Shorter lines keep their
        // place.
        int32_t minimumLength = s == 2 ? 7 : 13;
        auto to = [&](int32_t v) {
            positionRules |= kSnappedToSubsamples;
            // One or three pixels go to a centre, two to a boundary: at size 4, widths 4 and 12
            // against 8. The quotient is not 0, as beginStroke raises the width to at least s.
            return width / s == 2 ? boundaryOf(v, s) : centreOf(v, s);
        };
        // Just the coordinate across the line moves, so its length stays. An unsnapped neighbour
        // may then no longer touch it, and joinToLast puts arcs there even for miter and bevel.
        if (g.anchor1.x == g.anchor2.x && std::abs(g.anchor2.y - g.anchor1.y) >= minimumLength)
            g.anchor1.x = g.anchor2.x = to(g.anchor1.x);
        else if (g.anchor1.y == g.anchor2.y && std::abs(g.anchor2.x - g.anchor1.x) >= minimumLength)
            g.anchor1.y = g.anchor2.y = to(g.anchor2.y);
    } else {
        return;
    }
    if (g.isLine)
        QuadCurve::setLine(g, g.anchor1, g.anchor2);
}

void Stroker::addSegment(const QuadCurve& g)
{
    if (m_centreLines) {
        addCurve(g);
        return;
    }
    // A point adds no sides and leaves penPoint and started alone, so a stroke made only of points
    // ends as a dot only if the caller sets penPoint.
    if (g.anchor1 == g.control && g.control == g.anchor2)
        return;
    if (thinPath()) {
        if (g.isLine)
            strokeThinLine(g);
        else
            strokeThinCurve(g);
    } else {
        // Snapping works on a copy, because penPoint below takes the end as it was given.
        QuadCurve snapped = g;
        snap(snapped);
        strokeThickSegment(snapped);
    }
    penPoint = g.anchor2;
}

void Stroker::strokeThickSegment(const QuadCurve& segment)
{
    // Sharp curves are stroked in halves, each joined to the one before.
    strokeoffsets::forEachPiece(segment, width, depth, [&](const QuadCurve& g, const strokeoffsets::Sides& s, double, double) {
        const SPOINT l1 = s.left.anchor1, l2 = s.left.anchor2;
        const SPOINT r1 = s.right.anchor1, r2 = s.right.anchor2;
        curLeft = s.left;
        curRight = s.right;
        // The two offset sides: the left one backwards.
        if (g.isLine) {
            // For (0, 0) to (10, 0) at width 4 the left offset is (0, -2): the left side runs from
            // (10, -2) to (0, -2), the right one from (0, 2) to (10, 2).
            emitLine(l2, l1);
            emitLine(r1, r2);
        } else {
            // curLeft itself must keep running from start to end, since the miter joins take their
            // tangents from it.
            QuadCurve reversed;
            QuadCurve::setReversed(reversed, curLeft);
            addCurve(reversed);
            addCurve(curRight);
        }
        // The join to the previous segment, or the start of the stroke.
        if (noteStart(l1, g.anchor1, r1)) {
            firstLeft = curLeft;
            firstRight = curRight;
        } else {
            // Has to run before the previous sides and last points are overwritten below, while
            // they still describe the piece before.
            joinToLast(l1, r1, g.anchor1);
        }
        // This segment's sides are the next one's previous sides.
        prevLeft = curLeft;
        prevRight = curRight;
        noteEnd(l2, g.anchor2, r2);
    });
}

bool Stroker::noteStart(const SPOINT& left, const SPOINT& point, const SPOINT& right)
{
    if (started)
        return false;
    startLeft = left;
    startPoint = point;
    startRight = right;
    started = true;
    return true;
}

void Stroker::noteEnd(const SPOINT& left, const SPOINT& point, const SPOINT& right)
{
    lastLeft = left;
    lastPoint = point;
    lastRight = right;
}

// Joins around lastPoint from the previous segment's ends to this one's
// starts 'left' and 'right'; miter and bevel need the segments to touch.
void Stroker::joinToLast(const SPOINT& left, const SPOINT& right, const SPOINT& anchor)
{
    uint16_t kind = flags & LineStyle::kJoinMask;
    if (kind == LineStyle::kJoinNone)
        return;
    if (kind == LineStyle::kJoinMiter && lastPoint == anchor) {
        addMiterJoin(prevLeft, curLeft, lastPoint, Side::Left);
        addMiterJoin(prevRight, curRight, lastPoint, Side::Right);
    } else if (kind == LineStyle::kJoinBevel && lastPoint == anchor) {
        emitLine(left, lastLeft);
        emitLine(lastRight, right);
    } else {
        addRoundArc(left, lastLeft, lastPoint);
        addRoundArc(lastRight, right, lastPoint);
    }
}

void Stroker::endStroke()
{
    if (m_centreLines)
        return;
    if (started) {
        // These are the points the sides were built from, so ends a little apart can meet through
        // snapping and close. With kNoClose, meeting ends still get caps.
        if (!(flags & LineStyle::kNoClose) && lastPoint == startPoint)
            endClosed();
        else
            endOpen();
    } else if (penPoint.x != kNoPen) {
        drawDot();
    }
}

void Stroker::endClosed()
{
    uint16_t kind = flags & LineStyle::kJoinMask;
    if (thinPath() || kind == LineStyle::kJoinBevel) {
        emitLine(startLeft, lastLeft);
        emitLine(lastRight, startRight);
    } else if (kind == LineStyle::kJoinRound) {
        addRoundArc(startLeft, lastLeft, lastPoint);
        addRoundArc(lastRight, startRight, lastPoint);
    } else if (kind == LineStyle::kJoinMiter) {
        // prevLeft and prevRight still hold the last piece's sides here, and the first piece takes
        // the place of the current one.
        addMiterJoin(prevLeft, firstLeft, lastPoint, Side::Left);
        addMiterJoin(prevRight, firstRight, lastPoint, Side::Right);
    }
}

void Stroker::endOpen()
{
    // The cap flags have no effect on a thin stroke: both ends are closed by a straight edge.
    if (thinPath()) {
        emitLine(startLeft, startRight);
        emitLine(lastRight, lastLeft);
        return;
    }
    // The caps complete the loop: along the right side, lastRight to lastLeft, back along the left
    // side, startLeft to startRight. The None caps are a straight edge, while the value left to
    // default adds no edge.
    switch (flags & LineStyle::kEndCapMask) {
    case LineStyle::kEndCapRound: addRoundArc(lastRight, lastLeft, lastPoint); break;
    case LineStyle::kEndCapNone: emitLine(lastRight, lastLeft); break;
    case LineStyle::kEndCapSquare: addSquareCap(lastRight, lastLeft); break;
    default: break;
    }
    switch (flags & LineStyle::kStartCapMask) {
    case LineStyle::kStartCapRound: addRoundArc(startLeft, startRight, startPoint); break;
    case LineStyle::kStartCapNone: emitLine(startLeft, startRight); break;
    case LineStyle::kStartCapSquare: addSquareCap(startLeft, startRight); break;
    default: break;
    }
}

// A stroke without segments: the start cap gives the left half of the dot,
// the end cap the right half, both between the same top and bottom points.
void Stroker::drawDot()
{
    // An odd width puts the spare sub-sample below: at width 5, half is 2 and the dot runs from y
    // - 2 to y + 3.
    int32_t half = width / 2;
    SPOINT pen = penPoint;
    SPOINT top {pen.x, pen.y - half}, bottom {pen.x, pen.y + width - half};
    if (thinPath()) {
        // The thin dot is a square drawn by its two vertical sides. Only the end cap is asked; the
        // start cap has no say.
        if ((flags & LineStyle::kEndCapMask) == LineStyle::kEndCapNone)
            return;
        emitLine({pen.x - half, top.y}, {pen.x - half, bottom.y});
        emitLine({pen.x + width - half, bottom.y}, {pen.x + width - half, top.y});
        return;
    }
    if (hinted() && isGridSize(subsamples)) {
        positionRules |= kSnappedToSubsamples;
        pen.x = top.x = bottom.x = snapCoordinate(pen.x);
        top.y = snapCoordinate(top.y);
        bottom.y = snapCoordinate(bottom.y);
    }
    switch (flags & LineStyle::kStartCapMask) {
    case LineStyle::kStartCapRound: addRoundArc(top, bottom, pen); break;
    case LineStyle::kStartCapSquare: emitLine({pen.x - half, top.y}, {pen.x - half, bottom.y}); break;
    default: break;
    }
    // This half runs bottom to top against the start half's top to bottom, so a round half and a
    // square half fit together over the same rows.
    switch (flags & LineStyle::kEndCapMask) {
    case LineStyle::kEndCapRound: addRoundArc(bottom, top, pen); break;
    case LineStyle::kEndCapSquare: emitLine({pen.x + width - half, bottom.y}, {pen.x + width - half, top.y}); break;
    default: break;
    }
}

} // namespace render
