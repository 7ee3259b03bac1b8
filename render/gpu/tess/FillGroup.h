#pragma once
// The triangles of one fill style of a shape. sweep() cuts the area the
// group's edges bound into trapezoid-like regions with vertical sides, slab
// by slab along x, under the even-odd or the non-zero rule, scheduling
// crossing events where edges cross; regions that continue one another are
// linked into x-monotone strips. triangulate() turns each strip, over the
// shape's flattened points, into two chains of point indices and those into
// triangles with a monotone-polygon stack walk.

#include "render/gpu/tess/TessEdge.h"

#include <array>
#include <cstdint>
#include <vector>

namespace render {

class TessellatedShape;

struct FillRegion {
    static constexpr uint16_t kNone = 0xFFFF;
    int32_t xLeft = 0, yTopLeft = 0;
    int32_t xRight = 0, yTopRight = 0;
    int32_t yBottomRight = 0;
    int32_t yBottomLeft = 0;
    uint16_t prev = kNone;
    uint16_t next = kNone;
    int32_t bottomEdge = 0;
    int32_t topEdge = 0;
    uint16_t firstCorner = kNone;   // the strip's corner points, once flattened
};

struct SweepEvent {
    enum Kind : int32_t { kEnd = 1, kCrossing = 2, kStart = 3 };
    float x = 0;
    int32_t y = 0;
    int32_t dx = 0, dy = 0;   // orders events at one point
    int32_t kind = kStart;
    int32_t edge = 0;         // a crossing's upper edge
    int32_t other = 0;        // a crossing's lower edge
};

// One edge of the active list.
struct SweepEdge {
    int32_t leftY = 0;    // at the slab's left x
    int32_t rightY = 0;   // at its right x
    int32_t midY = 0;     // at its middle
    int32_t dx = 0, dy = 0;
    SweepEvent start;
};

class FillGroup {
public:
    static constexpr int32_t kCrossingSlots = 16;

    FillGroup(TessellatedShape& shape, uint32_t fillIndex, bool evenOdd);

    uint32_t fillIndex() const { return m_fillIndex; }
    bool evenOdd() const { return m_evenOdd; }

    // Edges (indices into the shape's edge array) with this fill on one side only.
    void addEdge(uint16_t edgeIndex) { m_edges.push_back(edgeIndex); }
    const std::vector<uint16_t>& edgeList() const { return m_edges; }
    void shrinkToFit()
    {
        m_edges.shrink_to_fit();
        m_triangles.shrink_to_fit();
        m_regions.shrink_to_fit();
    }
    // The triangles of an earlier flattening are dropped when it changes.
    void clearTriangles() { m_triangles.clear(); }

    // False when there are no edges. Consumes the edge list. A group whose
    // regions outgrow their 16-bit links keeps none and says so.
    bool sweep();
    bool overflowed() const { return m_overflowed; }
    // The triangle list from the regions over the shape's points; 1.
    int32_t triangulate();

    const std::vector<FillRegion>& regions() const { return m_regions; }
    std::vector<FillRegion>& regions() { return m_regions; }
    const std::vector<uint16_t>& triangles() const { return m_triangles; }

    // The order of two events: > 0 when 'a' comes after 'b'. The active list
    // orders its entries the same way with x ignored.
    int compareEvents(const SweepEvent& a, const SweepEvent& b, bool ignoreX) const;

    // The pieces of the triangulation, public for their tests.
    void appendEdgePoints(int32_t edgeIndex, float x, float y, std::vector<uint32_t>& chain) const;
    int64_t lastPointAtOrLeftOf(int32_t edgeIndex, float x) const;
    void trimChain(std::vector<uint32_t>& chain, float x, float y) const;
    void triangulateMonotone(const std::vector<uint32_t>& bottom, const std::vector<uint32_t>& top);
    void addTriangle(uint32_t a, uint32_t b, uint32_t c);

private:
    struct CrossingSlot {
        int32_t first = -1, second = -1;
        std::array<float, 8> points{};
        int32_t count = 0;
    };
    class Sweep;

    const CrossingSlot& crossingsOf(int32_t edgeA, int32_t edgeB);

    TessellatedShape& m_shape;
    std::array<CrossingSlot, kCrossingSlots> m_crossings{};
    uint32_t m_fillIndex;
    bool m_evenOdd;
    bool m_overflowed = false;
    std::vector<uint16_t> m_edges;
    std::vector<uint16_t> m_triangles;
    std::vector<FillRegion> m_regions;
};

} // namespace render
