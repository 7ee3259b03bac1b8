#pragma once
// How the pixels of one bitmap-mapped triangle find their texels: its
// corners in target pixels and their texture coordinates (u, v and t) give
// three linear functions of a pixel's top left corner, u t, v t and t, in
// the perspective walk's 16.16 texel positions (TextureMap3D), and limits
// of those positions for the bitmap's size. The software fill of drawn
// triangles walks these maps; the GPU renderer draws its triangle meshes
// from the same maps.

#include "render/raster/kernels/SpanKernels.h"
#include "render/raster/primitives/SPoint.h"

#include <cstdint>

namespace render {

// The corners' values (u t, v t, t) by row from their texture coordinates
// ('stride' 3: u, v, t; 2: u, v with t = 1).
void triangleTextureValues(const float* const (&uvt)[3], int32_t stride, float (&values)[3][3]);

// The scale from u and v to the walk's 16.16 texel positions and the
// limits of those (the map's W and H) for a bitmap of 'width' x 'height':
// clipped bitmaps map u = 0..1 onto positions 0 .. width - 1 and hold
// their edge texels; repeated ones wrap the fraction of u over the span
// up to the last column (W, H: the last column and row).
void triangleTextureScale(int32_t width, int32_t height, bool clipped, float& su, float& sv, int32_t& W, int32_t& H);

// The map of a triangle with corners 'device' (sub-samples, 'antialias' a
// pixel) and corner values 'values' over a bitmap of 'width' x 'height'.
void triangleTextureMap(const FloatPoint (&device)[3], float antialias, const float (&values)[3][3], int32_t width,
    int32_t height, bool clipped, TextureMap3D& map);

} // namespace render
