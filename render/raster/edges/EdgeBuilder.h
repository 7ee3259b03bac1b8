#pragma once
// Collects one shape's segments as raster edges. addCurve orders each
// segment top to bottom with a direction of +1 or -1, splits curves that
// turn in y or are taller than REdge::kMaxCurveRows (from version 8 also
// wider), and pushes each piece onto the builder's edge list with the
// builder's colour sources, fill-rule byte, centre-line width and a flat
// flag (a line, or a curve whose control lies within two units of its
// chord's middle). A segment is split over at most kMaxDepth levels: a
// piece that would need more is dropped, and 'depth' is back at 0 when the
// outermost call returns. Level pieces cross no row and make no edge.
//
// Content up to version 12 keeps its edges within 16 bits: its lines are
// halved until they span at most 0x8000, and a piece with a coordinate
// outside 16 bits is dropped when it lies wholly above or below the rows
// kShortEdgeMin to kShortEdgeMax, becomes a vertical line at the nearer
// border when it lies wholly left or right of them, and is halved again
// otherwise.
//
// While a drawing is read back (EdgeDisplayState::allStrokesAsCentreLines)
// segments are taken as they are: no orientation and no splitting, level
// ones included.
//
// Edges live in the caller's pool and never move; the list and the pool
// must outlive the paint that uses them. A builder may also collect, per
// colour source, the bounds of what it receives (RColor::getBoundsRects:
// the first rectangle for the unmapped geometry, the second for the
// scale-9-mapped one), so that fill matrices can be refitted to stretched
// content. The renderers that draw edges themselves (which keep the
// direction +1) belong to the display list.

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
    static constexpr int32_t kMaxDepth = 16;
    // Content up to this version keeps edges within 16-bit coordinates.
    static constexpr int32_t kLastShortEdgeVersion = 12;
    static constexpr int32_t kShortEdgeMin = -32640;
    static constexpr int32_t kShortEdgeMax = 32639;
    static constexpr int32_t kShortEdgeSpan = 0x8000;

    // 'player' gives the content version (none: the newest rules);
    // 'displayList' may be absent.
    EdgeBuilder(RasterPool& memory, const RasterHost* player, const EdgeDisplayState* displayList);
    // The rules of content 'contentVersion', for a reader of edges that
    // has no player.
    EdgeBuilder(RasterPool& memory, int32_t contentVersion, const EdgeDisplayState* displayList);

    // The mode word's bits: bounds only (no edges); grow the second
    // rectangle of bitmap and gradient sources; grow the first rectangle of
    // bitmap and gradient sources; without that bit, grow the first
    // rectangle of every source. Bounds are the tight bounds of each piece.
    static constexpr uint32_t kBoundsOnly = 0x1;
    static constexpr uint32_t kSecondOfFills = 0x2;
    static constexpr uint32_t kFirstOfFills = 0x4;
    static constexpr uint32_t kFirstOfAll = 0x8;
    // kBuildEdges makes edges only; kMappedPass collects into the second
    // rectangle and makes edges, kRecordPass and kBoundsPass collect into
    // the first and make none.
    static constexpr uint32_t kBuildEdges = 0;
    static constexpr uint32_t kMappedPass = kSecondOfFills;
    static constexpr uint32_t kRecordPass = kBoundsOnly | kFirstOfFills;
    static constexpr uint32_t kBoundsPass = kBoundsOnly | kFirstOfAll;

    void addCurve(const QuadCurve& segment);
    // A curve whose ends are in y order ('ordered': anchor1 not below
    // anchor2) and whose control lies less than 3 rows above or below both
    // ends gets the control on the nearer end's row, so that it no longer
    // turns in y, as addCurve takes it; false when it turns further (addCurve
    // splits it where it turns).
    static bool levelSmallTurn(QuadCurve& ordered);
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

    // What the edges made so far owe to where they lie, so whether the same
    // segments moved by (dx, dy) would make the same edges moved by (dx, dy):
    // kPlacedByPosition when a rule read absolute coordinates (16-bit
    // drops and clamps, rows beyond the maximal rectangle, a miter cut
    // square), kSnappedToSubsamples when points were snapped to the grid of
    // the display's sub-samples (the same only for moves by whole cells).
    // Every other rule reads differences of coordinates and shifts by
    // floor halves, which a move by whole units keeps.
    static constexpr uint8_t kPlacedByPosition = 0x1;
    static constexpr uint8_t kSnappedToSubsamples = 0x2;
    uint8_t positionRules = 0;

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
    // Adds both pieces one level down, or drops them at kMaxDepth.
    void subdivide(const QuadCurve& first, const QuadCurve& second);
    void splitInHalves(const QuadCurve& segment);
    // 'segment' as given and 'working' oriented (and its control snapped).
    void makeEdge(const QuadCurve& segment, const QuadCurve& working, int8_t direction);
    void collectBounds(const QuadCurve& working);

    RasterPool& m_memory;
    const EdgeDisplayState* m_displayList;
    int32_t m_contentVersion;
    REdge* m_edges = nullptr;
    MATRIX m_inverse;
    bool m_hasInverse = false;
};

} // namespace render
