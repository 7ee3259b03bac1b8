#pragma once
// Where a CFF glyph's charstring draws: every point, in font units of the
// hinting frame, is shifted outwards by the stem darkening of its segment,
// its y mapped through the hint map in force, and the frame point mapped
// through the orthogonal part of the transform to device space before it
// reaches the path sink (the outline recorder or the scan converter).
// Darkened segments are joined at the intersection of their shifted lines
// (within a miter limit) or by a connecting line. Every contour reaches
// the sink closed.

#include "text/engine/fonts/cff/CffCharStringInterpreter.h"
#include "text/engine/fonts/cff/CffHintMap.h"
#include "text/engine/fonts/scaler/PathElement.h"
#include "text/engine/fonts/scaler/ScalerTransform.h"

#include <cstdint>

namespace fontengine {

struct CffGlyphRun {
    PathSink* sink = nullptr;
    CffCharStringInterpreter* interpreter = nullptr;
    const ScalerTransform* transform = nullptr;
    const CffHintSetup* hints = nullptr;
    int32_t originX = 0, originY = 0;  // 16.16 device, added to every point
    bool darkening = false;
    int32_t darkenX = 0, darkenY = 0;  // per side, font units
    bool reverse = false;              // contours run clockwise: offsets turn the other way
};

class CffGlyphPath final : public CffPathSink {
public:
    void begin(const CffGlyphRun& run);
    // Twice the signed area of the unshifted contours (font units squared
    // over 65536): positive when they run counter-clockwise.
    int64_t area() const { return m_area; }

    void moveTo(int32_t x, int32_t y) override;
    void lineTo(int32_t x, int32_t y) override;
    void curveTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) override;
    void closePath() override;

    // The device point of a font point of the frame under the current map.
    PathPoint devicePoint(PathPoint p, CffHintMap& map) const;

private:
    struct Element {
        PathKind kind;
        PathPoint p[4];  // shifted start, controls, end (a line uses p[0] and p[3])
    };
    PathPoint offsetFor(PathPoint from, PathPoint to) const;
    void addArea(PathPoint from, PathPoint to);
    void push(const Element& e);
    void flushAgainst(Element& next, CffHintMap& map);
    void emit(const Element& e, CffHintMap& map);
    void emitLine(PathPoint to, CffHintMap& map);
    void rebuildIfNew();

    CffGlyphRun m_run;
    CffHintMap m_current, m_initial, m_opening;
    int64_t m_area = 0;
    int32_t m_miterLimit = 0;
    bool m_movePending = false, m_open = false, m_queued = false;
    Element m_queue{};
    PathPoint m_point;         // current point, unshifted
    PathPoint m_contourStart;  // unshifted
    PathPoint m_firstStart;    // the contour's first shifted start
    PathPoint m_firstNext;     // the next point of its first segment
    PathPoint m_lastDevice;    // the last point handed to the sink
    PathPoint m_moveDevice;    // the contour's move point
};

} // namespace fontengine
