#pragma once
// A drawing list with strokes, drawn by the GPU from the rasteriser's own
// edges of it: the list built into raster edges under the node's matrix
// (buildDrawingEdges), each colour source's edges one renderer path filled
// under its edges' rule, in the sources' order. The paths' coordinates are
// the edges' sub-samples, so they hold for that matrix only.
//
// The rasteriser's strokes are not the exact offset of their centre line: a
// side is a whole number of sub-samples from it, a sharp curve is stroked in
// halves (at most five levels deep) whose sides' controls are the centre's
// legs scaled by the ratio of the chords (at a tight turn the last piece's
// sides span several times its chord, and bulge), and edges of curves
// taller (or wider) than 256 sub-samples are halved at floor midpoints,
// which moves a long curve's pieces up to a sub-sample and a half left and
// up. The GPU's own strokes follow the exact outline, so a long, nearly
// straight curve lay up to half a pixel off the rasteriser's and the round
// end of a wide stroke around a tight turn 2.6 pixels below it. Filling the
// same edges puts them where the rasteriser does.
//
// Nor does the rasteriser's walk sample an edge where the GPU does: on each
// sub-row it takes the edge's x at the sub-row's top from its own steps,
// rounded to a whole sub-sample, and fills the sub-samples from there; the
// GPU's sixteen samples lie one in each sub-sample's square, none on its
// top. Where a curve turns level (the top of a ring, a stroke's side at
// the bottom of a curve) the walk reads a sub-row the curve only enters as
// empty, and the GPU filled it in part (up to 99 levels a pixel); where a
// curve turns upright the GPU's chords and its splits of curves at whole
// sub-samples lay a third of a pixel off. So each edge goes to the GPU as
// the walk reads it: a vertical piece a sub-row at the sub-sample the walk
// takes there, joined level to the next, and the GPU's samples then fall
// in the same sub-samples as the walk's spans.
//
// Only lists without shader fills or triangles entries take this form
// (path entries do: the builder strokes and fills them as it does the
// list's own commands); the sources' fills are the commands', gradients
// and bitmaps mapped into the sub-samples (the node's colour transform is
// the draw's, as for any path).

#include "render/raster/primitives/Matrix.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace coreplayer {
class DrawingList;
class GpuPaths;
}

namespace render {
struct GpuFill;
class GpuPathSink;
class GpuRendererPath;
class RasterHost;
struct REdge;
}

namespace render::gpu {

// Whether the list takes the edges' form: it strokes, and has no shader
// fill and no triangles entries.
bool drawsFromEdges(const coreplayer::DrawingList& list);

// The list's paths in sub-samples under 'matrix' (twips to sub-samples) at
// 'antialias' sub-samples a pixel, under the rules of 'host' (the player's;
// null: the newest), as the rasteriser builds them; null when its edges
// cannot be sent whole (a piece the builder dropped leaves an outline open).
// A source's outline of more than 'piecesAPath' pieces is cut into bands of
// whole pixel rows, a path each, so that no path passes the 65535 points its
// 16-bit indices reach (two a piece, and the points its fill adds).
inline constexpr size_t kEdgePiecesAPath = 8000;
std::unique_ptr<coreplayer::GpuPaths> edgePaths(const coreplayer::DrawingList& list, const MATRIX& matrix, int32_t antialias,
    const RasterHost* host, GpuPathSink& sink, size_t piecesAPath = kEdgePiecesAPath);

// The edges of 'edges' whose colour is 'color' as paths filled under their
// rule with what 'fill' makes (one a path), appended to 'out': one path, or
// bands of whole pixel rows of 'antialias' sub-samples past 'piecesAPath'
// pieces. None when no edge has the colour; false when an outline stays
// open.
bool sourcePaths(const REdge* edges, const void* color, bool floatStepping, int32_t antialias, GpuPathSink& sink,
    const std::function<std::unique_ptr<GpuFill>()>& fill, std::vector<std::unique_ptr<GpuRendererPath>>& out,
    size_t piecesAPath = kEdgePiecesAPath);

// Sends the edges of one colour source to 'sink' as a closed outline: each
// edge in its own direction as the walk reads it (stepped in floats, as
// the walk of content past version 12 steps, or in fixed point), and on
// each row the level pieces the builder left out (it makes no edge of them)
// put back from the ends left unpaired. False when an outline stays open.
bool sendEdgeOutline(const REdge* edges, const void* color, GpuPathSink& sink, bool floatStepping = true);

} // namespace render::gpu
