/*
 * Turns a triangle's corners and texture coordinates into the linear functions that the
 * perspective walk evaluates. The caller passes the corner values from triangleTextureValues to
 * triangleTextureMap, which takes scales and limits from triangleTextureScale and solves one row
 * per value. No state is kept between calls.
 */
#include "render/raster/bitmap/TriangleTextureMap.h"

namespace render {

void triangleTextureValues(const float* const (&uvt)[3], int32_t stride, float (&values)[3][3])
{
    for (int i = 0; i < 3; ++i) {
        // In perspective only u t, v t and t are linear across the target, not u and v. Stride 2
        // has no third element to read.
        const float t = stride == 3 ? uvt[i][2] : 1.0f;
        values[0][i] = uvt[i][0] * t;
        values[1][i] = uvt[i][1] * t;
        values[2][i] = t;
    }
}

void triangleTextureScale(int32_t w, int32_t h, bool clipped, float& su, float& sv, int32_t& W, int32_t& H)
{
    if (!clipped) {
        su = sv = 65536.0f;
        W = w >= 2 && w <= 8191 ? w - 1 : 0;
        H = h >= 2 && h <= 8191 ? h - 1 : 0;
    } else {
        // A width of 256 gives 255 * 65536 = 16711680 and W = 16711679; the largest accepted
        // width, 32767, still fits int32_t.
        su = w >= 2 && w <= 32767 ? float(w - 1) * 65536.0f : 1.0f;
        sv = h >= 2 && h <= 32767 ? float(h - 1) * 65536.0f : 1.0f;
        W = int32_t(su) - 1;
        H = int32_t(sv) - 1;
    }
}

void triangleTextureMap(const FloatPoint (&device)[3], float antialias, const float (&values)[3][3], int32_t width,
    int32_t height, bool clipped, TextureMap3D& map)
{
    float x[3], y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = device[i].x / antialias;
        y[i] = device[i].y / antialias;
    }
    // One over twice the signed area. Reversing the corner order flips its sign and the
    // numerators' too, so either winding gives the same map.
    const float inverse = 1.0f / ((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]));
    float su, sv;
    triangleTextureScale(width, height, clipped, su, sv, map.W, map.H);
    const float scale[3] = { su, sv, 1.0f };
    // Each row is the linear function of (x, y) that takes the corner's value at each corner.
    for (int row = 0; row < 3; ++row) {
        const float* v = values[row];
        const float a = ((v[1] - v[0]) * (y[2] - y[0]) - (v[2] - v[0]) * (y[1] - y[0])) * inverse;
        const float b = ((v[2] - v[0]) * (x[1] - x[0]) - (v[1] - v[0]) * (x[2] - x[0])) * inverse;
        map.m[row * 4 + 0] = a * scale[row];
        map.m[row * 4 + 1] = b * scale[row];
        map.m[row * 4 + 2] = (v[0] - a * x[0] - b * y[0]) * scale[row];
        map.m[row * 4 + 3] = 0;
    }
}

} // namespace render
