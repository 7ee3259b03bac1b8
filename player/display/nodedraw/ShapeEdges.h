#pragma once
// A shape's records (or a glyph outline's) as raster edges: fills become
// edges carrying the colour sources of their two sides, lines become stroke
// outlines. With a scale-nine mapping the parser hands each record twice,
// as read and as mapped; the first builder pair then only collects the
// colour sources' bounds, the second makes the edges, and the bitmap and
// gradient fills are refitted from the first bounds onto the second.

#include "render/raster/context/REdge.h"

#include <cstdint>

namespace render {
class RasterHost;
class RasterPool;
class RColor;
struct EdgeDisplayState;
class RasterContext;
}

namespace coreplayer {

class MorphShapeReader;
class ShapeParser;

struct ShapeEdgeRequest {
    render::RasterPool* pool = nullptr;              // where the edges live
    const render::RasterHost* host = nullptr;        // the content version
    const render::EdgeDisplayState* display = nullptr;
    // The shape has style tables; without them (a glyph) only the index
    // widths are read and a selected fill is 'glyphColor'.
    bool styleTables = true;
    render::RColor* glyphColor = nullptr;
    // Edges only: no stroke outlines.
    bool hitTestOnly = false;
    // The node is a clip layer: one mask colour source, no strokes.
    bool mask = false;
    // When set, receives the builders' EdgeBuilder::positionRules.
    uint8_t* positionRules = nullptr;
};

// The edges of the walk, the last made first; false when the parser failed
// (the edges made so far are returned all the same).
bool buildShapeEdges(ShapeParser& parser, const ShapeEdgeRequest& request, render::REdge*& edges);

// A morph body at the reader's ratio, as buildShapeEdges. Morph edges use
// fill mode 0 while fill 1 is set and 1 otherwise.
bool buildMorphEdges(MorphShapeReader& reader, const ShapeEdgeRequest& request, render::REdge*& edges);

// Every fill of the parser's tables uses one mask colour source (made when
// 'create' is set, at the head of the parser's colour list); no line draws.
void buildMaskFill(ShapeParser& parser, bool create);

// A clip-kind colour source of layer 1 at the head of 'list', built at once
// against 'context' when that has a target (context may be null).
render::RColor* newMaskColor(render::RasterContext* context, render::RColor*& list);

// Puts the chain 'edges' (linked by REdge::next; may be null) before 'list'.
void prependEdges(render::REdge* edges, render::REdge*& list);

// Releases each source's cache, unlinks and deletes it; 'list' becomes null.
void freeColorList(render::RColor*& list);

} // namespace coreplayer
