#pragma once
// Bitmaps and video frames drawn as one rectangle filled with a bitmap
// colour source: the inverse fill matrix (target pixels back to bitmap
// pixels, both 16.16), pixel-exact placement with snapping, and the
// rectangle's edges.

#include "player/display/fills/PixelSnapping.h"
#include "player/display/fills/RectangleEdges.h"
#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"

#include <cstdint>

namespace render {
class RColor;
class RasterContext;
class RasterPool;
class SBitmapCore;
struct REdge;
}

namespace coreplayer {


// Within this of s / 20 a scale counts as one bitmap pixel per device pixel.
inline constexpr double kPixelExactTolerance = 0.000152587890625;

// The inverse of 'bitmap' (bitmap pixels to node twips) then 'node' (to
// device sub-samples) then 1 / 'antialias', fixed form. Float-form players
// work in doubles; terms that overflow 16.16 or a zero determinant give
// the identity. True when the inverse was computed.
bool computeBitmapFillMatrix(const render::MATRIX& node, const render::MATRIX& bitmap, int32_t antialias, render::MATRIX& out,
    bool floatPlayer);

// 'matrix' moves one twip by s / 20 sub-samples along both axes, without
// rotation or skew.
bool isPixelExact(const render::MATRIX& matrix, int32_t antialias);

struct BitmapRectangle {
    render::SBitmapCore* bitmap = nullptr;
    bool hasExternalSource = false;
    bool smoothing = false;
    PixelSnapping snapping = PixelSnapping::Auto;
    bool snapEdges = false;
    bool clipLayer = false;    // coverage only
    bool fullDraw = true;      // false: edges for hit tests, no fill matrix
    render::ColorTransform colorTransform;
};

// Makes 'source' (zero-filled, caller's) the fill and adds the bitmap's
// four edges under 'matrix' (node twips to device sub-samples). False when
// nothing is drawn (no pixels and no external source).
bool drawBitmapRectangle(const BitmapRectangle& what, const render::MATRIX& matrix, const RectangleTarget& target,
    bool floatPlayer, render::RasterContext* context, render::RColor& source, render::REdge*& edges, render::RasterPool& pool);

} // namespace coreplayer
