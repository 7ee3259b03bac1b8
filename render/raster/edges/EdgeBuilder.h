#pragma once
// Collects one shape's segments as raster edges. addCurve splits a segment
// until its pieces are monotonic in y (and short enough for the walk),
// orders each piece top to bottom with a direction of +1 or -1 and pushes
// it onto the builder's edge list with the builder's colour sources,
// fill-rule byte and centre-line width. Horizontal pieces cross no row and
// make no edge. Pieces wholly beyond the rows of the maximal rectangle are
// cut only where they turn, not for the walk, so that a segment reaching
// far out makes a few edges there rather than 2^kMaxDepth. Edges live in
// the caller's pool and never move; the list and the pool must outlive the
// paint that uses them.
//
// A builder may also collect, per colour source, the bounds of what it
// receives (RColor::getBoundsRects: the first rectangle for the unmapped
// geometry, the second for the scale-9-mapped one), so that fill matrices
// can be refitted to stretched content. The renderers that draw edges
// themselves (which keep the direction +1) belong to the display list.

#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/QuadCurve.h"

#include <cstdint>

namespace render {

class RasterHost;
class RasterPool;
class RColor;
struct REdge;

// What an edge builder reads of the display list it builds for.
struct EdgeDisplayState {
    int32_t antialias = 1;                   // the factor of the list's raster context
    bool allStrokesAsCentreLines = false;    // set while graphics data are read back
    bool plainStrokesAsCentreLines = false;
};

class EdgeBuilder {
public:
    // Splits of one segment, counted on 'depth' (which the stroker shares).
    static constexpr int32_t kMaxDepth = 15;
    // Content up to this version keeps edges within 16-bit coordinates.
    static constexpr int32_t kLastShortEdgeVersion = 12;
    static constexpr int32_t kShortEdgeMin = -32640;
    static constexpr int32_t kShortEdgeMax = 32639;
    static constexpr int32_t kShortEdgeSpan = 0x8000;

    // 'player' gives the content version (none: the newest rules);
    // 'displayList' may be absent.
    EdgeBuilder(RasterPool& memory, const RasterHost* player, const EdgeDisplayState* displayList);

    // The mode word. kBuildEdges makes edges only; the other modes also
    // collect bounds: kMappedPass into the second rectangle (and makes
    // edges), kRecordPass and kBoundsPass into the first (no edges).
    static constexpr uint32_t kBuildEdges = 0;
    static constexpr uint32_t kMappedPass = 2;
    static constexpr uint32_t kRecordPass = 5;
    static constexpr uint32_t kBoundsPass = 9;

    void addCurve(const QuadCurve& segment);
    // Bounds are collected in the space of 'inverse' (device points mapped
    // back through it).
    void setBoundsInverse(const MATRIX& inverse)
    {
        m_inverse = inverse;
        m_hasInverse = true;
    }
    bool hasBoundsInverse() const { return m_hasInverse; }

    // The edges made so far, the last first (linked by REdge::next).
    REdge* edges() const { return m_edges; }
    void clearEdges() { m_edges = nullptr; }

    RColor* leftColor = nullptr;
    RColor* rightColor = nullptr;
    uint8_t fillRule = 0;
    int16_t centreLineWidth = 0;
    int32_t depth = 0;
    uint32_t mode = kBuildEdges;

protected:
    const EdgeDisplayState* displayList() const { return m_displayList; }

private:
    bool shortEdges() const { return m_contentVersion <= kLastShortEdgeVersion; }
    void splitCurve(const QuadCurve& segment);
    void makeEdge(const QuadCurve& piece);
    void collectBounds(const QuadCurve& segment);

    RasterPool& m_memory;
    const EdgeDisplayState* m_displayList;
    int32_t m_contentVersion;
    REdge* m_edges = nullptr;
    MATRIX m_inverse;
    bool m_hasInverse = false;
};

} // namespace render
