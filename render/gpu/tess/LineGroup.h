#pragma once
// The strokes of one line style of a shape. The cached mesh (the body of
// every stroked edge as two offset copies of its polyline, round caps,
// bevel and round joins) is built once per flattening over the shape's
// points and extrusion vectors; square caps and miter joins depend on the
// draw's matrix and are built for each draw into arrays of their own.
// Hairline strokes are point index pairs for GL lines instead.

#include "render/gpu/tess/TessEdge.h"
#include "render/raster/primitives/FloatMatrix.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace render {

struct GpuStroke;
class TessellatedShape;

// The per-draw additions of a stroke mesh: vertices (x, y pairs) with
// their extrusion vectors and triangles over them.
struct StrokeAdditions {
    std::vector<float> points;
    std::vector<float> vectors;
    std::vector<uint16_t> triangles;
    void clear()
    {
        points.clear();
        vectors.clear();
        triangles.clear();
    }
    // Each vertex moved by its vector as the vertex stage extrudes it,
    // 'halfWidth' device units under the matrix whose inverse is 'inverse';
    // the vectors are dropped (position-only triangles).
    void extrude(float halfWidth, const FloatMatrix& inverse);
    // The new vertex's index; its vector only where the additions carry
    // vectors.
    int32_t addVertex(float x, float y);
    int32_t addVertex(float x, float y, float vx, float vy);
    // Dropped when an index passes what 16-bit indices name (the additions
    // are drawn with indices of their own).
    void addTriangle(int32_t a, int32_t b, int32_t c);
};

// Where a draw moves stroke points so that long horizontal and vertical
// sides of a 1, 2 or 3 pixel stroke lie as the rasteriser puts them: on
// pixel centres (odd widths) or boundaries (even). Moves are in path units,
// found by the point they move; a point no side moves stays.
class AxisSnaps {
public:
    bool empty() const { return m_moves.empty(); }
    size_t size() const { return m_moves.size(); }
    // (x, y) moved by delta device units along x (else y);
    // a point already moved keeps the first move along that axis.
    void add(float x, float y, bool alongX, float delta);
    // Turns the device moves into path moves under 'inverse' (the draw's
    // 2 x 2 part inverted) and sorts them and the kept polylines; before
    // any lookup.
    void finish(const FloatMatrix& inverse);
    // The point as the draw places it.
    void moved(float& x, float& y) const;
    // Every (x, y) pair of 'points' (count pairs) moved into 'out', but
    // for those of the kept polylines.
    void movedCopy(const float* points, size_t count, std::vector<float>& out) const;
    // The 'count' points from 'first' keep their places whatever the moves
    // (an edge no side moves whose end is a moved side's end: the
    // rasteriser moves the side, not the edge beside it).
    void keep(uint32_t first, uint32_t count);

private:
    struct Move {
        float x, y, dx, dy;
        bool movesX, movesY;
    };
    std::vector<Move> m_moves;
    std::vector<std::pair<uint32_t, uint32_t>> m_kept;   // first, end
};

// The rasteriser's axis snap of one straight side from a to b (path units)
// under 'matrix' (path to device sub-samples): the device move across the
// side (along x for an upright side) at each end, when a whole 1-3 pixel
// stroke of 'width' sub-samples at 2 or 4 samples moves it.
struct AxisMove {
    bool alongX = false;
    double start = 0, end = 0;
};
std::optional<AxisMove> axisMoveOf(TessPoint a, TessPoint b, int32_t width, int32_t samples, const std::array<float, 6>& matrix);

// The path segment a stroked edge is a piece of: its ends and control in
// path order, and the map from the edge's own curve parameter t (from
// (x0, y0)) to the segment's: base + scale * t.
struct StrokeSource {
    TessPoint start, control, end;
    double base = 0, scale = 1;
};

// Where a draw puts a stroke's square caps as the rasteriser's stroker
// does: its whole width in sub-samples and the matrix from path to device
// sub-samples.
struct StrokerPlacement {
    int32_t width = 0;
    std::array<float, 6> matrix {};
};

class LineGroup {
public:
    // Joins are ten path coordinates each: incoming point, corner, outgoing
    // point (the segments' other ends, or their controls when curved), then
    // the incoming segment's start and the outgoing segment's end.
    static constexpr size_t kJoinValues = 10;
    static constexpr size_t kFirstJoinReserve = 120;
    // Below this cross product two directions count as parallel.
    static constexpr float kParallel = 0.0001f;

    LineGroup(TessellatedShape& shape, int32_t styleIndex)
        : m_shape(shape)
        , m_styleIndex(styleIndex)
    {
    }

    int32_t styleIndex() const { return m_styleIndex; }
    void addEdge(uint16_t edgeIndex, const StrokeSource& source = StrokeSource());
    // 'closing': the join where a closed subpath's last segment meets its
    // first. 'inStart' and 'outEnd' are the segments' far ends (the same as
    // 'incoming' and 'outgoing' for lines).
    void addJoin(TessPoint inStart, TessPoint incoming, TessPoint corner, TessPoint outgoing, TessPoint outEnd,
        bool closing = false);
    // The last edge that starts a subpath (from the end of the list) loses
    // its start cap: its subpath closed.
    void clearLastStartCap();

    // Fills the hairline pairs or the cached triangles; a list that holds
    // data is kept unless 'rebuild' (the shape was flattened again).
    // Round caps and joins add vertices to the shape's arrays.
    void buildMesh(const GpuStroke& style, float tolerance, bool rebuild, bool hairline);
    // Square caps and miter joins for a draw under 'matrix' (its 2 x 2 part:
    // x' = a x + c y, y' = b x + d y), whose stroke is 'halfWidth' device
    // units on each side.
    // 'snaps' moves the points they start from.
    // Joins 'splitJoins' marks get no miter (their sides end apart).
    // With 'placement', square caps the snaps leave are the stroker's
    // (strokeCapCorners), joined to the mesh's side ends.
    void addDeviceJoinsAndCaps(const GpuStroke& style, float halfWidth, const FloatMatrix& matrix,
        const FloatMatrix& inverse, StrokeAdditions& out, const AxisSnaps& snaps = AxisSnaps(),
        const std::vector<uint8_t>* splitJoins = nullptr, const StrokerPlacement* placement = nullptr) const;
    // The corners of the square cap the stroker draws at the start (else
    // the end) of the segment of the group's edge 'g' (its place in the
    // edge list), in path units in drawing order (x, y pairs):
    // strokecaps::squareCap from the side ends of the segment's first (or
    // last) piece; false when the segment leaves the device range or
    // has no pieces.
    bool strokeCapCorners(size_t g, bool start, const StrokerPlacement& placement, float (&corners)[8]) const;

    // The snaps of this draw: under 'matrix' (path to device sub-samples,
    // 'samples' of them a pixel) a straight side whose rounded device ends
    // share an x (or y) and are at least 3.25 pixels apart (3.5 at two
    // samples) moves onto the pixel centre (boundary for 2 pixels) of its
    // first end, when the stroke is 'width' sub-samples, a whole 1 to 3
    // pixels, at 2 or 4 samples; false when nothing moves.
    bool findAxisSnaps(int32_t width, int32_t samples, const std::array<float, 6>& matrix, const FloatMatrix& inverse,
        AxisSnaps& out) const;
    // Pixel hinting under 'matrix' (path to device sub-samples, 'samples'
    // of them a pixel, a grid size): every end of the group's edges moves
    // onto the pixel centre (odd whole-pixel 'width') or boundary (even) of
    // its rounded device point; false when the samples hold no grid.
    bool findHintedSnaps(int32_t width, int32_t samples, const std::array<float, 6>& matrix,
        const FloatMatrix& inverse, AxisSnaps& out) const;
    // The inner polyline points of the group's curves in 'points' (the
    // shape's points already moved by 'snaps'; both sides of a mesh
    // stroke), moved onto the curve whose ends and control are hinted, at
    // the curve parameter the flattening gave each point.
    void moveHintedCurves(int32_t width, int32_t samples, const std::array<float, 6>& matrix,
        const FloatMatrix& inverse, std::vector<float>& points) const;
    // What GL lines leave out of a hairline 'halfWidth' device units to
    // each side: half a width past the open ends with round or square caps
    // and, at joins, past both sides' ends (round and miter joints) or the
    // bevel's triangle. Position-only triangles, drawn with the hairlines.
    // Joins 'splitJoins' marks (splitAxisCorners) are left out: their ends
    // came apart and splitAxisCorners joins them.
    void addHairlineEnds(const GpuStroke& style, float halfWidth, const FloatMatrix& matrix,
        const FloatMatrix& inverse, StrokeAdditions& out, const AxisSnaps& snaps = AxisSnaps(),
        const std::vector<uint8_t>* splitJoins = nullptr) const;
    // The axis snaps of a mesh stroke as the rasteriser's stroker makes
    // them, in 'points' (the shape's points moved by findAxisSnaps' snaps):
    // each straight side moves across itself only and other edges stay, so
    // the two sides at a corner can end apart. With round joints a join then
    // goes with its incoming side's end, and 'extra' gets (with extrusion
    // vectors) what joins the two ends: the hull of both ends' widths, or,
    // where a closed subpath's last and first ends no longer meet, round
    // caps at both when its caps are round. Bevel and miter joints join such
    // ends round too, as the stroker does: their cached bevel goes with the
    // incoming end, 'extra' gets the arc there, and 'splitJoins' (one entry
    // a join) marks the joins whose ends came apart. Same arguments as
    // findAxisSnaps. Hairlines ('hairline': GL lines, no cached joins) get
    // the arc at every joint.
    void splitAxisCorners(const GpuStroke& style, int32_t width, int32_t samples, const std::array<float, 6>& matrix,
        const FloatMatrix& inverse, std::vector<float>& points, StrokeAdditions& extra,
        std::vector<uint8_t>* splitJoins = nullptr, bool hairline = false) const;

    // Whether the group has a curved edge stroked as a mesh.
    bool hasCurvedMesh() const;
    // The inner polyline points of both sides of the group's curved mesh
    // strokes in 'points' moved onto the rasteriser's offset sides of the
    // curve under 'matrix' (path to device sub-samples) for a stroke 'width'
    // whole sub-samples wide, each point at the curve parameter the
    // flattening gave it; 'halfWidth' is the extrusion the draw gives the
    // vectors (device sub-samples). 'asWalked': each point then moves to
    // the nearest point of the side as the rasteriser's walk paints it
    // (SideReader: the centre line of its staircase of sub-rows, from the
    // walk's own steps of the edges the edge builder makes of the side,
    // under the rules of content 'contentVersion').
    void moveCurveSides(int32_t width, float halfWidth, const std::array<float, 6>& matrix, std::vector<float>& points,
        bool asWalked = true, int32_t contentVersion = INT32_MAX) const;
    // A hairline's curved centre line in 'points' (the first side's inner
    // points, which its GL lines join) moved half way between the walked
    // sides the stroker gives a curve 'width' whole sub-samples wide: the
    // rasteriser strokes even its thinnest curves as two offset sides.
    void moveHairlineCurves(int32_t width, const std::array<float, 6>& matrix, std::vector<float>& points,
        int32_t contentVersion = INT32_MAX) const;
    // The round joins' vertices in 'points' moved onto the rasteriser's arcs
    // for a stroke 'width' whole sub-samples wide (strokearcs::roundArc from
    // the stroker's side ends around the corner under 'matrix'), each along
    // its own extrusion; 'halfWidth' as above. Joins whose vertices the axis
    // snaps moved are left.
    void moveJoinArcs(int32_t width, float halfWidth, const std::array<float, 6>& matrix, std::vector<float>& points) const;
    // The round caps' vertices in 'points' moved onto the stroker's cap arcs
    // the same way (from the side ends of the first or last piece of the
    // capped segment); caps the axis snaps moved are left.
    void moveCapArcs(int32_t width, float halfWidth, const std::array<float, 6>& matrix, std::vector<float>& points) const;

    // min x, min y, max x, max y over the group's edges' ends and control
    // points; false when the group has no edges.
    bool bounds(float (&out)[4]) const;

    const std::vector<uint16_t>& edgeList() const { return m_edges; }
    const std::vector<uint16_t>& hairlines() const { return m_hairlines; }
    const std::vector<uint16_t>& triangles() const { return m_triangles; }
    const std::vector<int32_t>& joins() const { return m_joins; }
    size_t joinCount() const { return m_joins.size() / kJoinValues; }
    void shrinkToFit();
    // Forgets the cached mesh (the points it indexed are gone).
    void clearMesh()
    {
        m_hairlines.clear();
        m_triangles.clear();
        m_joinVertices.clear();
        m_capVertices.clear();
    }

private:
    // moveCurveSides, or with 'centres' moveHairlineCurves.
    void placeOnCurveSides(int32_t width, float halfWidth, const std::array<float, 6>& matrix, std::vector<float>& points,
        bool asWalked, int32_t contentVersion, bool centres) const;
    struct Vec {
        float x = 0, y = 0;
    };
    struct Join {
        Vec in, corner, out;
    };
    Join joinAt(size_t i) const;
    // The join's two normals on its outer side and their cross product.
    static void orientJoin(const Join& j, Vec& s, Vec& t, float& cross);
    // The cap point and cap vector of an edge's path start or end.
    void capAt(const TessEdge& edge, bool start, Vec& point, Vec& vector) const;

    // Vertex index in the shape's arrays, or -1 once they are full.
    int32_t addVertex(Vec point, Vec vector);
    void addTriangle(int32_t a, int32_t b, int32_t c);
    void refineArc(Vec point, int32_t first, Vec firstVector, int32_t second, Vec secondVector, int32_t levels);
    void roundCap(Vec point, Vec vector, float halfWidth, float tolerance);
    void addJoins(const GpuStroke& style, float halfWidth, float tolerance);
    void addJoinMesh(size_t join, const GpuStroke& style, float halfWidth, float tolerance);

    TessellatedShape& m_shape;
    int32_t m_styleIndex;
    std::vector<uint16_t> m_edges;
    // The segment each edge of m_edges comes from.
    std::vector<StrokeSource> m_sources;
    std::vector<uint16_t> m_hairlines;
    std::vector<uint16_t> m_triangles;
    std::vector<int32_t> m_joins;
    // Indices of the joins that close a subpath.
    std::vector<uint32_t> m_closingJoins;
    // For each join of the cached mesh, the first and past-the-last shape
    // vertex it added.
    std::vector<uint32_t> m_joinVertices;
    // For each round cap of the cached mesh: its edge's place in m_edges, 1
    // for a start cap (0 an end cap), the first and past-the-last shape
    // vertex it added.
    std::vector<uint32_t> m_capVertices;
    static constexpr size_t kCapValues = 4;
};

// The refinement levels of an arc of radius 'radius' (in path units): the
// times it is multiplied by 1/4 until its square no longer exceeds
// 'tolerance'.
int32_t arcLevels(float radius, float tolerance);

} // namespace render
