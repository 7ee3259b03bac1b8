#pragma once
// Turns the centre line of a stroke (QuadCurve segments, device sub-samples)
// into the closed outline of the stroke, handed to the edge builder as
// further segments: the right side from start to end, the left side from end
// to start, and caps and joins between them, so that every edge of a stroke
// winds the same way under the non-zero rule. Left of a segment with tangent
// (dx, dy) is the normal (dy, -dx).
//
// One stroke at a time: beginStroke, any number of addSegment (consecutive
// segments join end to start), endStroke. The width comes already scaled for
// the line-scale mode; flags and miter limit last for the stroker's life (a
// new line style rewrites them). The stroker owns nothing and allocates
// nothing beyond the edges.
//
// Thin path: a width of at most 3 sub-samples without pixel hinting (or at
// anti-alias size 1) is drawn as bands of whole sub-samples. Thick path:
// offset curves, round, bevel and miter joins (a miter longer than the limit
// is cut square at limit / 2 from the centre), round, square and no caps,
// snapping to the pixel grid with pixel hinting (and for some widths at
// sizes 2 and 4 without it).
//
// Centre-line mode (the display list asks for it while graphics data are
// read back): the segments are passed on unchanged with the width recorded.

#include "render/raster/edges/EdgeBuilder.h"
#include "render/raster/stroke/StrokeOffsets.h"

#include <cstdint>

namespace render {

// The line-style word of a stroke.
namespace LineStyle {
constexpr uint16_t kPixelHinting = 0x1;
constexpr uint16_t kNoVerticalScale = 0x2;     // scale bits: read by the caller only
constexpr uint16_t kNoHorizontalScale = 0x4;
constexpr uint16_t kJoinMask = 0x30;
constexpr uint16_t kJoinRound = 0x00;
constexpr uint16_t kJoinBevel = 0x10;
constexpr uint16_t kJoinMiter = 0x20;
constexpr uint16_t kJoinNone = 0x30;
constexpr uint16_t kStartCapMask = 0xc0;
constexpr uint16_t kStartCapRound = 0x00;
constexpr uint16_t kStartCapNone = 0x40;
constexpr uint16_t kStartCapSquare = 0x80;
constexpr uint16_t kStartCapNothing = 0xc0;
constexpr uint16_t kEndCapMask = 0x300;
constexpr uint16_t kEndCapRound = 0x000;
constexpr uint16_t kEndCapNone = 0x100;
constexpr uint16_t kEndCapSquare = 0x200;
constexpr uint16_t kEndCapNothing = 0x300;
constexpr uint16_t kNoClose = 0x400;
constexpr uint16_t kDefaultMiterLimit = 3 * 256;   // 8.8 fixed
}

class Stroker : public EdgeBuilder {
public:
    // Bound of strokeThickSegment's splitting of sharp curves.
    static constexpr int32_t kMaxSharpSplits = strokeoffsets::kMaxSharpSplits;
    static constexpr int32_t kNoPen = INT32_MIN;

    // 'miterLimit' in 8.8 fixed (256 = 1.0).
    Stroker(RasterPool& memory, const RasterHost* player, const EdgeDisplayState* displayList, uint16_t flags,
            uint16_t miterLimit);

    // 'width' in sub-samples; 'colour' belongs to the caller.
    Stroker& beginStroke(int32_t width, RColor* colour);
    void addSegment(const QuadCurve& segment);
    void endStroke();

    bool thick = false;
    int32_t width = 0;
    bool started = false;
    SPOINT startLeft, startPoint, startRight;
    SPOINT lastLeft, lastPoint, lastRight;
    // The unsnapped end of the last segment. The drawing renderer sets it for
    // a stroke that is a lone move, which endStroke draws as a dot.
    SPOINT penPoint {kNoPen, kNoPen};
    uint16_t flags = 0;
    uint16_t miterLimit = 0;
    QuadCurve curLeft, curRight;
    QuadCurve prevLeft, prevRight;
    QuadCurve firstLeft, firstRight;
    int32_t subsamples = 1;

    // Internal steps, public for their tests. Arcs run from p to q around
    // 'centre' with decreasing angle; a miter join meets the previous and
    // the current offset segment on one side.
    void strokeThickSegment(const QuadCurve& segment);
    void strokeThinLine(const QuadCurve& line);
    void strokeThinCurve(const QuadCurve& curve);
    void addRoundArc(const SPOINT& p, const SPOINT& q, const SPOINT& centre);
    enum class Side : uint8_t { Left, Right };
    void addMiterJoin(const QuadCurve& previous, const QuadCurve& current, const SPOINT& centre, Side side);
    void addSquareCap(const SPOINT& p, const SPOINT& q);

private:
    uint16_t join() const { return flags & LineStyle::kJoinMask; }
    bool hinted() const { return flags & LineStyle::kPixelHinting; }
    bool thinPath() const { return !thick && (!hinted() || subsamples == 1); }
    bool centreLineMode() const { return m_centreLines; }
    bool decideCentreLines(const RColor* colour) const;

    void emitLine(const SPOINT& p, const SPOINT& q);
    void snap(QuadCurve& segment);
    int32_t snapCoordinate(int32_t v) const;
    // Where the stroke starts (false when it had started already), and
    // where its last piece ends.
    bool noteStart(const SPOINT& left, const SPOINT& point, const SPOINT& right);
    void noteEnd(const SPOINT& left, const SPOINT& point, const SPOINT& right);
    void joinToLast(const SPOINT& left, const SPOINT& right, const SPOINT& anchor);
    void recordThin(const SPOINT& plus1, const SPOINT& plus2, const SPOINT& minus1, const SPOINT& minus2,
                    const SPOINT& a1, const SPOINT& a2);
    void thinCurvePiece(const QuadCurve& curve, int32_t splits);
    void endClosed();
    void endOpen();
    void drawDot();

    bool m_centreLines = false;
};

} // namespace render
