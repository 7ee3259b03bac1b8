#pragma once
// The vector part of a display list as a rasterscene scene, in stage
// pixels: each visible shape's fill styles as closed even-odd paths (an
// edge with the style on either side toggles it, each edge turned so that
// the style lies on its right, then chained) and its line styles
// as strokes, each drawing list's fills (even-odd) and strokes in command
// order, blend modes as groups, colour transforms applied to the colours.
// Bitmap nodes and text fields are left out. Content the scene cannot hold
// (gradient, bitmap or shader fills of shapes, radial gradients, cubics,
// paths and triangles of drawing lists, masks, clip layers, filters, cached
// or 3D nodes, static text, morphs) is refused with a reason.

#include "tools/rasterscene/Scene.h"

#include <string>

namespace coreplayer {

class SObject;

// 'root' and its subtree, under the identity stage matrix, onto an opaque
// 'background' (0xRRGGBB) at the rasteriser's anti-alias size 4.
bool exportVectorScene(SObject* root, int32_t width, int32_t height, uint32_t background, rasterscene::Scene& out,
    std::string& error);

} // namespace coreplayer
