#pragma once
// The edges of a quadrilateral or polygon filled with one colour source:
// the shape of a surface's background, scroll clip, bitmap fill and
// projected 3D polygon.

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
// The same for a polygon of 'count' corners (side i from corner i to corner
// i + 1 mod count) into 'edges' (room for 'count').
int buildPolygonEdges(const SPOINT* corners, int count, RColor* colour, REdge* edges);

} // namespace coreplayer
