#pragma once
// A shape's edges kept across a change that only moved the node. When the
// render walk rebuilds a node (its matrix or its parent's changed), the
// drawer keeps what the node's last draw built together with what it was
// built from; the next draw takes those edges again, moved by the
// difference of the translations, when everything else is the same: the
// character and its records, the morph ratio, the matrix's four terms and
// form, the colour transform, the raster context and display, the request
// (hit testing, clip layer). It does so only where the move gives the very
// edges a fresh build gives:
// - shapes and morph shapes from their records (no drawing list, no
//   scale-nine grid), every colour source solid or a clip mask (bitmap and
//   gradient sources carry the whole matrix);
// - the build read no absolute coordinate (EdgeBuilder::positionRules);
//   strokes snapped to the sub-sample grid move only by whole cells;
// - the edges lie, before and after the move, inside the rows and columns
//   where no position rule applies (16-bit content: its short range).
// Points map as the matrix's four terms (rounded on their own) plus the
// translation, and every later step reads differences or floor halves, so
// such a move is exact.

#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"

#include <cstdint>
#include <optional>

namespace coreplayer {

struct NodeDrawRequest;
struct NodeEdges;
class SCharacter;

struct EdgeBuildKey {
    const SCharacter* character = nullptr;
    const uint8_t* data = nullptr;
    int32_t dataLength = 0;
    int32_t characterType = 0;
    uint16_t ratio = 0;
    bool mask = false;
    bool hitTestOnly = false;
    bool textLinePass = false;
    const void* context = nullptr;
    const void* host = nullptr;
    int32_t antialias = 0;
    bool allStrokesAsCentreLines = false;
    bool plainStrokesAsCentreLines = false;
    render::MATRIX matrix;
    render::ColorTransform colorTransform;
};

// The box of a set of edges' points (anchors and controls).
struct EdgeBox {
    int32_t xmin = 1, ymin = 1, xmax = 0, ymax = 0;
    bool isEmpty() const { return xmin > xmax; }
};

// The key of a draw whose edges may be moved later; none when the node's
// kind or request rules it out (drawing lists are the caller's to exclude).
std::optional<EdgeBuildKey> edgeBuildKey(const NodeDrawRequest& request);

// Whether 'built' and 'now' differ only in their translation (given in
// dx, dy).
bool differsOnlyByMove(const EdgeBuildKey& built, const EdgeBuildKey& now, int32_t& dx, int32_t& dy);

// Notes the box of what a build left in 'edges'.
void noteEdgeBox(NodeEdges& edges);

// Whether what 'edges' holds (built under its position rules, its box
// noted) may move by (dx, dy) at 'antialias' sub-samples a pixel, for
// content that keeps 16-bit edges when 'shortEdges'.
bool movable(const NodeEdges& edges, int32_t dx, int32_t dy, int32_t antialias, bool shortEdges);

// Moves every edge, and the box, by (dx, dy).
void moveEdges(NodeEdges& edges, int32_t dx, int32_t dy);

} // namespace coreplayer
