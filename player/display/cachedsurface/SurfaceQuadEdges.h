#pragma once
// The edges of a quadrilateral filled with one colour source: the shape of
// a surface's background, scroll clip and bitmap fill.

#include "render/raster/context/REdge.h"
#include "render/raster/geometry/SPoint.h"

namespace coreplayer {

class RColor;

// Sides from corner i to corner i + 1 (mod 4), in sub-samples; a side whose
// corners share y (in their low 16 bits) is skipped. Coordinates are held to
// ±32767. Each side is a straight edge pointing down with its direction,
// filled with 'colour' alone and linked to the one before. Returns how many
// of 'edges' were used.
int buildQuadEdges(const SPOINT corners[4], RColor* colour, REdge edges[4]);

} // namespace coreplayer
