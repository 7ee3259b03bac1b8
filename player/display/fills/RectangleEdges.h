#pragma once
// Straight edges and the four edges of a transformed rectangle (bitmap and
// video nodes, selection highlights, overlays). Edges come from the
// caller's pool and are pushed at the front of its list.

#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SPoint.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace render {
class RColor;
class RasterPool;
class SBitmapCore;
class Stroker;
struct REdge;
}

namespace coreplayer {


// What the rectangle edges read of the display list drawn for.
struct RectangleTarget {
    int32_t antialias = 1;
    bool softwareOnly = true;       // the list renders in software only
    bool limitsCoordinates = false; // corners clamped to +-32767 (GPU lists)
    bool readBack = false;          // graphics data are being read back
    bool version9Rules = true;      // the player applies rules of version 9 or later
};

// The bitmap a rectangle is filled with, as the alignment reads it.
struct RectangleBitmap {
    render::SBitmapCore* core = nullptr;
    bool snapEdges = false;
    bool hasAlpha = false;
    bool smoothed = false;
};

// One edge, top first (direction -1 when the points were swapped); false
// when the pool gave nothing.
bool addLineEdge(const render::SPOINT& from, const render::SPOINT& to, render::RColor* source, render::REdge*& list, render::RasterPool& pool,
    uint8_t rule = 2);
// Through 'stroker' when given; otherwise an edge, except for a horizontal
// one outside read-back.
void addEdgeOrStroke(const render::SPOINT& from, const render::SPOINT& to, render::RColor* source, uint8_t rule, const RectangleTarget& target,
    render::REdge*& list, render::Stroker* stroker, render::RasterPool& pool);
// The four sides of 'rect' (twips) under 'matrix'.
void addRectangleEdges(const render::SRECT& rect, const render::MATRIX& matrix, render::RColor* source, const RectangleTarget& target,
    render::REdge*& list, render::Stroker* stroker, render::RasterPool& pool, const RectangleBitmap* bitmap);
// A rectangle of two vertical edges with matching ends moves its sides and
// (when taller than 4 s) its top and bottom inward onto multiples of s.
void snapRectangleEdges(render::REdge* list, int32_t antialias);

} // namespace coreplayer
