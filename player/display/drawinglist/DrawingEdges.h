#pragma once
// A drawing list turned into raster edges and colour sources for the
// software rasteriser: fills become even-odd fill edges with one colour
// source per fill command, line styles start strokes whose widths are
// mapped into device space, cubic curves are cut into quadratic pieces
// measured through the drawing matrix. The result is owned by a
// DrawingShape until the node frees its cache.

#include "render/raster/edges/EdgeBuilder.h"
#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/QuadCurve.h"
#include "render/raster/primitives/RasterPool.h"
#include "render/raster/primitives/SPoint.h"

#include "player/display/drawinglist/DrawingCommands.h"

#include <cstdint>
#include <vector>

namespace render {
class RColor;
class RasterContext;
class RasterHost;
class Stroker;
struct REdge;
}

namespace coreplayer {

class DrawingList;
class SObject;

// Where a node's nine-slice grid puts a list's points (list twips to
// device sub-samples) and its scaled stroke widths.
class DrawingGridMap {
public:
    virtual ~DrawingGridMap() = default;
    virtual void mapPoint(const render::SPOINT& twips, render::SPOINT& out) const = 0;
    virtual int32_t mapLength(int32_t twips) const = 0;
};

// Where a build puts its edges and colour sources: edges in 'pool',
// sources at the head of 'colors' (heap objects, deleted by whoever owns
// the chain), numbered by 'counter'.
struct DrawingOutput {
    render::RasterPool& pool;
    render::REdge*& edges;
    render::RColor*& colors;
    int32_t& counter;

    // A new source at the head of the chain; null when memory fails.
    render::RColor* newColor();
};

// Edges and colour sources of one build, and the memory they live in.
class DrawingShape {
public:
    DrawingShape() = default;
    ~DrawingShape();
    DrawingShape(const DrawingShape&) = delete;
    DrawingShape& operator=(const DrawingShape&) = delete;

    DrawingOutput output() { return { pool, edges, colors, colorCounter }; }
    void reset();

    render::REdge* edges = nullptr;
    render::RColor* colors = nullptr;
    int32_t colorCounter = 0;
    render::RasterPool pool;
};

// A colour source of a build and the command it was made from: a fill
// command (line fills included) or, for a solid stroke, its line style.
struct DrawingSource {
    render::RColor* color = nullptr;
    drawing::Command command;
};

struct DrawingBuild {
    render::MATRIX matrix;                  // list twips to device sub-samples
    render::ColorTransform colorTransform;
    render::RasterContext* context = nullptr;   // sources are built against it when set
    const render::RasterHost* host = nullptr;
    render::EdgeDisplayState display;       // its anti-alias size is the context's
    bool floatPlayer = true;
    bool hitTestOnly = false;
    // The exact-bounds pass of old content: cubics, paths and triangles
    // are skipped.
    bool strokeBoundsPass = false;
    // Only the strokes are built (the exact pass takes the fills' part
    // from the list's fill bounds).
    bool strokesOnly = false;
    // When set, every colour source made is noted here with its command.
    std::vector<DrawingSource>* sources = nullptr;
    // The node's nine-slice mapping (it includes 'matrix'): when set, pen
    // points and scaled stroke widths go through it instead, as a shape's
    // records do. Path and triangle commands still use 'matrix'.
    const DrawingGridMap* scale9 = nullptr;
};

// The device width of a line style's stroke.
int32_t deviceStrokeWidth(int32_t width, uint16_t flags, const render::MATRIX& matrix, int32_t antialias, bool readBack);

// Builds 'list' into 'out': its edges go in front of those already there.
void buildDrawingEdges(const DrawingList& list, const DrawingBuild& build, DrawingOutput out);
// The same into an emptied shape.
void buildDrawingEdges(const DrawingList& list, const DrawingBuild& build, DrawingShape& out);

// The box of every edge built, or empty.
render::SRECT edgeBounds(const render::REdge* edges);

// Runs the exact bounds pass when the list asks for it: the stroke edges
// under the identity with the fill bounds; a non-empty result replaces the
// stroke bounds.
void updateExactBounds(DrawingList& list);

} // namespace coreplayer
