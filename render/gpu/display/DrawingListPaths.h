#pragma once
// The GPU form of a node's drawing list: its commands turned into renderer
// paths through the renderer's path sink (buildGpuPaths), kept on the list
// for the renderer that made them until the list's next change drops them.
// A list with a bitmap fill is turned again at each draw, since a fill
// holds its bitmap as it stood when the paths were made. Bitmap-filled
// triangles without a line style become the renderer's triangle meshes,
// drawn between the paths in the commands' order. The renderer draws no
// list with a shader fill (its paths have no form of one), nor one with
// bitmap-filled triangles that strokes (its strokes would be the
// renderer's own): those are left to the edges. A list that strokes, without shader fills or triangles, is
// drawn from the rasteriser's edges of it (DrawingEdgePaths.h), kept while
// the node's matrix stays.

#include "render/raster/primitives/Matrix.h"

#include <cstdint>

namespace coreplayer {
class DrawingList;
class GpuPaths;
struct TransformState;
}

namespace render {
class RasterHost;
}

namespace render::gpu {

class GpuDisplayRenderer;

// The list's paths for 'renderer' under 'matrix' (twips to sub-samples, at
// 'antialias' a pixel; 'host' the player's, or null for the newest rules),
// kept or made now; null when the renderer cannot draw the list.
coreplayer::GpuPaths* drawingListPaths(coreplayer::DrawingList& list, GpuDisplayRenderer& renderer, const MATRIX& matrix,
    int32_t antialias, const RasterHost* host);

// Draws the paths under 'state' (sub-samples, as the renderer's sample
// scale says); false when one could not be drawn.
bool drawGpuPaths(coreplayer::GpuPaths& paths, GpuDisplayRenderer& renderer, const coreplayer::TransformState& state);

} // namespace render::gpu
