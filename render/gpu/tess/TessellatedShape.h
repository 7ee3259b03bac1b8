#pragma once
// The tessellated form of one shape: its edges (split into pieces monotone
// in x and y, in path order), one fill group per fill style, one line group
// per line style, and the flattened points (with extrusion vectors when it
// has strokes) that the triangles index. It is drawn many times under
// different matrices, flattening again only when the drawing scale moves
// by more than a factor of 2, and keeps its points and triangles in GPU
// buffers between draws.

#include "render/gpu/tess/FillGroup.h"
#include "render/gpu/tess/LineGroup.h"
#include "render/gpu/tess/ShapeDrawTarget.h"
#include "render/gpu/tess/TessEdge.h"
#include "render/raster/paths/GpuPathSink.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace render {

class TessellatedShape final : public GpuRendererPath {
public:
    // Point indices are 16-bit: 0 to 0xFFFE.
    static constexpr size_t kMaxPoints = 0xFFFF;
    // Group edge lists name edges by 16-bit index.
    static constexpr size_t kMaxEdges = 0x10000;
    // The largest tolerance, also that of a matrix without scale.
    static constexpr int32_t kMaxTolerance = 16777216;

    TessellatedShape() = default;
    ~TessellatedShape() override;
    TessellatedShape(const TessellatedShape&) = delete;
    TessellatedShape& operator=(const TessellatedShape&) = delete;

    const std::vector<TessEdge>& edges() const { return m_edges; }
    std::vector<TessEdge>& mutableEdges() { return m_edges; }
    const std::vector<std::unique_ptr<FillGroup>>& fillGroups() const { return m_fillGroups; }
    // Indexed by line style, null where a style has no lines.
    const std::vector<std::unique_ptr<LineGroup>>& lineGroups() const { return m_lineGroups; }
    bool hasLineGroups() const { return m_lineGroupCount > 0; }
    // (x, y) pairs; the vectors, when the shape has strokes, one pair a point.
    const std::vector<float>& points() const { return m_points; }
    const std::vector<float>& vectors() const { return m_vectors; }
    size_t pointCount() const { return m_points.size() / 2; }
    bool isEmpty() const override { return m_edges.empty(); }
    // False once a flattening failed or the shape outgrew its edge indices:
    // such a shape is never drawn.
    bool usable() const { return m_minTolerance > 0; }
    int32_t lastTolerance() const { return m_lastTolerance; }

    // Styles by 1-based index (0 stays empty); setting at the count appends.
    void reserveStyles(int32_t fillCount, int32_t lineCount);
    void setFill(int32_t index, std::unique_ptr<GpuFill> fill) override;
    void setStroke(int32_t index, std::unique_ptr<GpuStroke> stroke) override;
    int32_t fillStyleCount() const { return int32_t(m_fills.size()); }
    int32_t lineStyleCount() const { return int32_t(m_strokes.size()); }
    const GpuFill* fillStyle(size_t index) const { return index < m_fills.size() ? m_fills[index].get() : nullptr; }
    const GpuStroke* lineStyle(size_t index) const
    {
        return index < m_strokes.size() ? m_strokes[index].get() : nullptr;
    }

    // The group of a fill style, made on first use (groups keep their
    // creation order).
    FillGroup* findFillGroup(uint32_t fillIndex, bool evenOdd);
    // The group of a line style, made on first use.
    LineGroup* findLineGroup(int32_t styleIndex);

    // Adds a path segment bounding 'fill0' on one side and 'fill1' on the
    // other (either may be absent), stroked by 'line' when given: oriented,
    // split where a curve turns in x or y, each piece listed by the groups
    // it separates. Pieces whose ends coincide are dropped.
    void addEdge(TessEdge edge, FillGroup* fill0, FillGroup* fill1, bool wide, LineGroup* line = nullptr);

    // Sweeps every fill group in creation order; the shape is then not
    // flattened yet (and unusable when a group's regions overflowed).
    void sweepFills();

    // The area the fill groups' triangles cover (each triangle's counted
    // whole), in path units squared.
    double triangleArea() const;

    // The strips' corner points and every edge's polyline at 'tolerance'
    // (stroked edges twice, with their normals and negated); false (and
    // the shape unusable) past 65535 points.
    bool flatten(float tolerance);
    // A vertex after the flattened points: its index, or -1 once the
    // 16-bit indices are used up.
    int32_t appendVertex(float x, float y, float vx, float vy);

    // The flattening tolerance of a draw under 'matrix' (a, b, c, d) with
    // 'samples' sub-samples a pixel: the square of a sixteenth of a pixel in
    // path units, at least 'minimum'.
    static int32_t toleranceFor(const std::array<float, 6>& matrix, int32_t samples, int32_t minimum);
    // Flattens again when 'tolerance' is more than 4 times off the last
    // one. 'flattened' tells whether it did; false when the shape is
    // unusable.
    bool ensureFlattened(int32_t tolerance, bool& flattened);

    // Draws the fills and strokes; 'fillOverride' replaces every fill and
    // suppresses the strokes. True when drawn or when there was nothing to
    // draw; false when the shape cannot be drawn or GL ran out of memory.
    bool draw(ShapeDrawTarget& target) { return drawWithFill(target, nullptr); }
    bool drawWithFill(ShapeDrawTarget& target, const GpuFill* fillOverride);
    // Flattens for the draw and tells whether the draw's nine-slice grid
    // keeps every fill triangle (true without a grid); false as well when
    // the shape is unusable. A definition of several shapes asks this of
    // each before drawing any, so that a refused one leaves nothing drawn.
    bool keepsNineSliceTriangles(ShapeDrawTarget& target);
    // Every line group, under the draw's matrix; 'rebuild' after a new
    // flattening.
    void drawStrokes(ShapeDrawTarget& target, bool rebuild, float tolerance);
    // The stroke scale of a scale mode under 'matrix' and whether a width
    // draws as hairlines.
    static float strokeScale(int32_t scaleMode, const std::array<float, 6>& matrix, int32_t samples);
    static bool drawsAsHairline(float width, float scale, int32_t samples)
    {
        return scale * width <= 2.0f * float(samples);
    }

    // Stops using GPU buffers and releases them.
    void dropGpuBuffers();
    void setNoGpuBuffers(bool on) { m_noGpuBuffers = on; }
    bool noGpuBuffers() const { return m_noGpuBuffers; }
    bool hasPointBuffer() const { return m_pointBuffer != nullptr; }
    const ShapeBuffer* pointBuffer() const { return m_pointBuffer.get(); }
    const ShapeBuffer* indexBuffer(size_t group) const { return m_indexBuffers[group].get(); }

    // Whether an edge is a curve flattened to more than a chord.
    bool hasCurvedFillEdge() const;
    // The points with every curved edge's inner points moved (under the
    // draw's matrix 'm', path to device sub-samples) onto where the
    // rasteriser's walk paints that curve; the fills are drawn from them.
    void readFillCurves(const std::array<float, 6>& m, std::vector<float>& out) const;

    void shrinkToFit();
    // Bytes of the shape's arrays and groups, styles not counted.
    size_t memorySize() const;

private:
    // 'source' maps the edge's curve parameter onto its path segment's.
    void addEdgeAt(TessEdge edge, FillGroup* fill0, FillGroup* fill1, bool wide, LineGroup* line, int32_t depth,
        StrokeSource source);
    void appendEdge(const TessEdge& edge, FillGroup* fill0, FillGroup* fill1, LineGroup* line, const StrokeSource& source);
    void putPoint(float x, float y, float vx, float vy);
    // Uploads the fills' points when they changed (a new flattening, or
    // their curves read under another matrix).
    bool uploadPoints(ShapeDrawTarget& target, const std::vector<float>& points, bool changed);
    // The fills' points for the draw's matrix: the curves read where the
    // walk paints them (kept while the matrix stays), else the points.
    const std::vector<float>& fillPoints(const ShapeDrawTarget& target, bool flattened, bool& changed);
    // Flattens at the draw's tolerance; 'flattened' also reports a
    // flattening made by an earlier check that no draw has uploaded yet.
    bool flattenForDraw(ShapeDrawTarget& target, bool& flattened);
    bool triangulatedInGrid(ShapeDrawTarget& target, bool flattened);
    // 'triangulated': the groups' triangles are already this flattening's.
    bool drawFills(ShapeDrawTarget& target, const GpuFill* fillOverride, const std::vector<float>& points, bool flattened,
        bool triangulated);

    std::vector<std::unique_ptr<GpuFill>> m_fills;
    std::vector<std::unique_ptr<GpuStroke>> m_strokes;
    std::vector<TessEdge> m_edges;
    std::vector<std::unique_ptr<FillGroup>> m_fillGroups;
    std::vector<std::unique_ptr<LineGroup>> m_lineGroups;
    int32_t m_lineGroupCount = 0;
    std::vector<float> m_points;
    std::vector<float> m_vectors;
    // The points with the fills' curves read under m_readMatrix.
    std::vector<float> m_readPoints;
    std::array<float, 6> m_readMatrix {};
    bool m_readValid = false;
    // One index buffer a fill group, in the groups' order.
    std::vector<std::unique_ptr<ShapeBuffer>> m_indexBuffers;
    std::unique_ptr<ShapeBuffer> m_pointBuffer;
    std::unique_ptr<ShapeRendererData> m_rendererData;
    bool m_noGpuBuffers = false;
    // Flattened by keepsNineSliceTriangles since the last draw.
    bool m_flattenedUndrawn = false;
    int32_t m_lastTolerance = -1;
    int32_t m_minTolerance = 1;
};

} // namespace render
