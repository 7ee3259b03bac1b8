#pragma once
// Raster edges chained back into path commands, for reading a node's
// drawing back as data: the drawing is built into edges with strokes kept
// as centre lines (each edge carrying its stroke width), and the reader
// turns every colour source's edges, in drawing order, into move, line and
// curve commands.
//
// Each edge is taken in the direction it was drawn (its direction flag
// undoes the builder's top-to-bottom ordering). A chain continues with an
// edge of the same source starting where the last one ended; even-odd
// sources also take an edge ending there, reversed. A stroke's chain is
// first walked back to its earliest edge (a closed one starts where it was
// drawn).

#include "render/raster/primitives/SPoint.h"

#include <cstdint>
#include <vector>

namespace render {

class RColor;
struct REdge;

struct GraphicsDataPath {
    static constexpr int32_t kMoveTo = 1;
    static constexpr int32_t kLineTo = 2;
    static constexpr int32_t kCurveTo = 3;

    RColor* source = nullptr;
    int32_t winding = 1;   // 1 even-odd, 2 non-zero
    int32_t width = 0;     // the stroke's centre-line width; 0 for a fill
    std::vector<int32_t> commands;
    std::vector<SPOINT> points;   // one for moves and lines, control and end for curves
};

class GraphicsDataReader {
public:
    // Takes every edge of the list (linked by REdge::next).
    void collect(const REdge* edges);
    // One path per colour source that has edges, lowest drawing order
    // (RColor::layerOrder) first. Consumes what was collected.
    std::vector<GraphicsDataPath> emitPaths();

private:
    struct Link {
        SPOINT start, control, end;
        bool isLine = true;
        RColor* fill0 = nullptr;
        RColor* fill1 = nullptr;
        int32_t width = 0;
        uint8_t rule = 0;
        bool visited = false;
    };
    // The first link with 'source' on a side (made its fill0) for which
    // 'accept' holds, or null.
    template<class Accept>
    Link* find(RColor* source, Accept accept);
    void chain(GraphicsDataPath& out, Link* first);

    std::vector<Link> m_links;
    std::vector<RColor*> m_sources;
};

} // namespace render
