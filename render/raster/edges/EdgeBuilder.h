#pragma once
// Collects one shape's segments as raster edges. addCurve splits a segment
// until its pieces are monotonic in y (and short enough for the walk),
// orders each piece top to bottom with a direction of +1 or -1 and pushes
// it onto the builder's edge list with the builder's colour sources,
// fill-rule byte and centre-line width. Horizontal pieces cross no row and
// make no edge. Edges live in the caller's pool and never move; the list and
// the pool must outlive the paint that uses them.
//
// This is the part of the display list's edge builder that strokes and
// paths need: bounds collection and the renderers that draw edges
// themselves (which keep the direction +1) belong to the display list.

#include "render/raster/geometry/QuadCurve.h"

#include <cstdint>

namespace coreplayer {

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

    void addCurve(const QuadCurve& segment);

    // The edges made so far, the last first (linked by REdge::next).
    REdge* edges() const { return m_edges; }
    void clearEdges() { m_edges = nullptr; }

    RColor* leftColor = nullptr;
    RColor* rightColor = nullptr;
    uint8_t fillRule = 0;
    int16_t centreLineWidth = 0;
    int32_t depth = 0;

protected:
    const EdgeDisplayState* displayList() const { return m_displayList; }

private:
    bool shortEdges() const { return m_contentVersion <= kLastShortEdgeVersion; }
    void makeEdge(const QuadCurve& piece);

    RasterPool& m_memory;
    const EdgeDisplayState* m_displayList;
    int32_t m_contentVersion;
    REdge* m_edges = nullptr;
};

} // namespace coreplayer
