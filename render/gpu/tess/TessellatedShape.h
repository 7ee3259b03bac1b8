#pragma once
// The tessellated form of one shape: its edges (split into pieces monotone
// in x and y, in path order), one fill group per fill style, and the
// flattened points the triangles index. This holds the fill half; line
// groups, GPU buffers and drawing belong to the GPU renderer above it.

#include "render/gpu/tess/FillGroup.h"
#include "render/gpu/tess/TessEdge.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace render {

class TessellatedShape {
public:
    // Point indices are 16-bit: 0 to 0xFFFE.
    static constexpr size_t kMaxPoints = 0xFFFF;
    // Group edge lists name edges by 16-bit index.
    static constexpr size_t kMaxEdges = 0x10000;

    TessellatedShape() = default;
    TessellatedShape(const TessellatedShape&) = delete;
    TessellatedShape& operator=(const TessellatedShape&) = delete;

    const std::vector<TessEdge>& edges() const { return m_edges; }
    const std::vector<std::unique_ptr<FillGroup>>& fillGroups() const { return m_fillGroups; }
    // (x, y) pairs.
    const std::vector<float>& points() const { return m_points; }
    size_t pointCount() const { return m_points.size() / 2; }
    bool isEmpty() const { return m_edges.empty(); }
    // False once a flattening failed or the shape outgrew its edge indices:
    // such a shape is never drawn.
    bool usable() const { return m_minTolerance > 0; }
    int32_t lastTolerance() const { return m_lastTolerance; }

    // The group of a fill style, made on first use (groups keep their
    // creation order).
    FillGroup* findFillGroup(uint32_t fillIndex, bool evenOdd);

    // Adds a path segment bounding 'fill0' on one side and 'fill1' on the
    // other (either may be absent): oriented, split where a curve turns in x
    // or y, each piece listed by the groups it separates. Pieces whose ends
    // coincide are dropped.
    void addEdge(TessEdge edge, FillGroup* fill0, FillGroup* fill1, bool wide);

    // Sweeps every fill group in creation order; the shape is then not
    // flattened yet (and unusable when a group's regions overflowed).
    void sweepFills();

    // The area the fill groups' triangles cover (each triangle's counted
    // whole), in path units squared.
    double triangleArea() const;

    // The strips' corner points and every edge's polyline at 'tolerance';
    // false (and the shape unusable) past 65535 points.
    bool flatten(float tolerance);

private:
    void appendEdge(const TessEdge& edge, FillGroup* fill0, FillGroup* fill1);

    std::vector<TessEdge> m_edges;
    std::vector<std::unique_ptr<FillGroup>> m_fillGroups;
    std::vector<float> m_points;
    int32_t m_lastTolerance = -1;
    int32_t m_minTolerance = 1;
};

} // namespace render
