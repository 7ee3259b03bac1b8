#pragma once
// The flattened contours of one outline as the scan converter draws them,
// and the test that lets it skip its per-row winding work: when every
// contour is a simple closed polygon, no two contours share a point, and
// each contour turns against the one it lies in (the outer ones all the
// same way), the winding is 0 or one sign everywhere, so the non-zero
// coverage of every pixel is that sign times the signed area summed over
// the pixel.
//
// The test is exact (integer orientation tests): two edges that touch
// anywhere but at the vertex they share, a contour that turns back on
// itself, and contours nested the same way are all refused, as is any
// coordinate of 8192 pixels or more (where the products could overflow).

#include "text/engine/fonts/math/GrowableArray.h"
#include "text/engine/fonts/scaler/PathElement.h"

#include <cstdint>

namespace fontengine {

struct FontEngineContext;

class ContourNesting {
public:
    static constexpr int32_t kCoordinateLimit = 1 << 29;

    ContourNesting(FontEngineContext* context, uint32_t* error);

    void reset();
    // A line of the outline, from the end of the last one; the first after
    // a reset or an end starts a new contour. Horizontal lines count: they
    // bound the shape.
    void line(PathPoint from, PathPoint to)
    {
        if (!(from == to))
            addEdge(from, to);
    }
    // The contour is closed back to its start (the line closing it, if
    // any, already given).
    void end()
    {
        if (m_open)
            endContour();
    }

    // Whether a line or an end has refused the outline already; the edges
    // kept so far, in the order given (lines of no length left out).
    bool refused() const { return m_refused; }
    uint32_t edgeCount() const { return m_edges.count(); }
    PathPoint edgeStart(uint32_t i) { return m_edges.data()[i].a; }
    PathPoint edgeEnd(uint32_t i) { return m_edges.data()[i].b; }

    // +1 or -1 when the contours are shown to wind only 0 and that sign
    // (the sign of the scan converter's winding: +1 right of a line drawn
    // downwards); 0 when they are not, or when there are none.
    int32_t windingSign();

private:
    struct Edge {
        PathPoint a, b;
        int32_t xMin, xMax, yMin, yMax;
        uint32_t prev, next;  // the edges before and after it on its contour
    };
    struct Box {
        int32_t xMin, xMax, yMin, yMax;
    };
    void addEdge(PathPoint from, PathPoint to);
    void endContour();
    bool edgesApart();
    int32_t nestedSign();

    uint32_t* m_error;
    GrowableArray<Edge> m_edges;
    GrowableArray<uint32_t> m_contourEdges;  // each contour's first edge
    GrowableArray<int32_t> m_turns;          // per contour: its winding inside, +1 or -1
    GrowableArray<uint32_t> m_rowCounts;
    GrowableArray<uint32_t> m_sweep;
    GrowableArray<Box> m_boxes;              // per contour, while counting crossings
    uint32_t m_lowest = 0;  // the open contour's edge leaving its lowest (then leftmost) vertex
    bool m_open = false;
    bool m_refused = false;
};

} // namespace fontengine
