#pragma once
// The pictures and meshes of the textured movies, over the clear colour of
// the flat-triangle movies:
// - the nearest quad: 256 x 256 opaque pixels, each unlike its neighbours,
//   at the stage's top-left corner, drawn 1:1;
// - the linear mesh: a 16 x 16 picture whose channels rise by 16 (8 for
//   blue) from texel to texel, magnified about 25 times over four triangles
//   of a convex quadrilateral (each triangle mapped on its own), so that a
//   nearest sampler is off by up to 8;
// - the rendered texture: the nearest quad's picture drawn into a 256 x 256
//   texture with a depth buffer, a flat square in front at its bottom-right
//   corner and a flat half behind it (hidden), then that texture drawn 1:1
//   at the top-left and its mip level 1 at kMipLeft.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace coreplayer::test {

inline constexpr int kQuadSide = 256;

inline uint32_t quadPixel(int x, int y)
{
    return 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t((x * 7 + y * 13) & 0xFF);
}

// ---- The linear mesh ----

inline constexpr int kLinearSide = 16;
// The stream texture movie's pictures, drawn 1:1 at the stage's top left.
inline constexpr int kStreamPictureWidth = 96;
inline constexpr int kStreamPictureHeight = 64;

inline uint32_t linearPixel(int x, int y)
{
    return 0xFF000000u | uint32_t(16 * x + 8) << 16 | uint32_t(16 * y + 8) << 8 | uint32_t(8 * (x + y) + 8);
}

struct MeshVertex {
    double x, y;   // stage pixels
    double u, v;   // texture fractions, v 0 at the picture's top
};

// Graphics' uvt data names texel centres (u 0 the first column's centre, 1
// the last's) where a Stage3D texture coordinate names texel edges: the
// Stage3D mesh gets (u (side - 1) + 0.5) / side to read the same places.
inline std::vector<MeshVertex> onTexelCentres(std::vector<MeshVertex> mesh, int side)
{
    for (MeshVertex& v : mesh) {
        v.u = (v.u * (side - 1) + 0.5) / side;
        v.v = (v.v * (side - 1) + 0.5) / side;
    }
    return mesh;
}

// The quadrilateral's corners A, B, C, D (clockwise on the stage) and its
// centre E; the triangles ABE, BCE, CDE, DAE.
inline std::vector<MeshVertex> linearMeshVertices()
{
    return { { 70, 50, 0, 0 }, { 470, 80, 1, 0 }, { 430, 350, 1, 1 }, { 100, 320, 0, 1 }, { 265, 200, 0.5, 0.5 } };
}

inline std::vector<uint32_t> linearMeshIndices() { return { 0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4 }; }

// The distance of the pixel centre (px, py) inside the quadrilateral's
// outline (negative outside).
inline double insideDistance(double px, double py)
{
    const std::vector<MeshVertex> v = linearMeshVertices();
    double least = 1e9;
    for (int i = 0; i < 4; ++i) {
        const MeshVertex& a = v[size_t(i)];
        const MeshVertex& b = v[size_t((i + 1) % 4)];
        const double ex = b.x - a.x, ey = b.y - a.y;
        // Clockwise on a y-down stage: the inside is to the right of each edge.
        const double d = (ex * (py - a.y) - ey * (px - a.x)) / std::sqrt(ex * ex + ey * ey);
        least = std::min(least, d);
    }
    return least;
}

// What a bilinear sampler with clamped edges reads at the pixel centre
// (px, py) of the mesh, channel 'shift' (16 red, 8 green, 0 blue); the
// centre must lie inside.
inline double linearMeshSample(double px, double py, int shift)
{
    const std::vector<MeshVertex> v = linearMeshVertices();
    const std::vector<uint32_t> order = linearMeshIndices();
    double u = 0, w = 0;
    for (size_t t = 0; t < order.size(); t += 3) {
        const MeshVertex &a = v[order[t]], &b = v[order[t + 1]], &c = v[order[t + 2]];
        const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        const double l1 = ((px - a.x) * (c.y - a.y) - (c.x - a.x) * (py - a.y)) / area;
        const double l2 = ((b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y)) / area;
        if (l1 < -1e-9 || l2 < -1e-9 || l1 + l2 > 1 + 1e-9)
            continue;
        u = a.u + l1 * (b.u - a.u) + l2 * (c.u - a.u);
        w = a.v + l1 * (b.v - a.v) + l2 * (c.v - a.v);
        break;
    }
    // (u, w) name texel centres, as Graphics reads them.
    const double tx = std::clamp(u * (kLinearSide - 1), 0.0, double(kLinearSide - 1));
    const double ty = std::clamp(w * (kLinearSide - 1), 0.0, double(kLinearSide - 1));
    const int x0 = std::min(int(tx), kLinearSide - 2), y0 = std::min(int(ty), kLinearSide - 2);
    const double fx = tx - x0, fy = ty - y0;
    auto at = [shift](int x, int y) { return double((linearPixel(x, y) >> shift) & 0xFF); };
    return (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) + fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
}

// ---- The rendered texture ----

inline constexpr uint32_t kFrontSquareColour = 0xC08040;   // drawn in front: shows
inline constexpr uint32_t kHiddenHalfColour = 0x00FF00;    // drawn behind the picture: hidden
inline constexpr int kFrontSquareFrom = 192;                // to kQuadSide on both axes
inline constexpr int kMipLeft = 300;                        // the 128 x 128 copy of mip level 1
inline constexpr int kMipSide = kQuadSide / 2;

// A pixel of the texture drawn into.
inline uint32_t renderedPixel(int x, int y)
{
    if (x >= kFrontSquareFrom && y >= kFrontSquareFrom)
        return 0xFF000000u | kFrontSquareColour;
    return quadPixel(x, y);
}

// A pixel of its mip level 1: the mean of the 2 x 2 pixels it covers.
inline uint32_t renderedMipPixel(int x, int y)
{
    uint32_t out = 0xFF000000u;
    for (int shift : { 16, 8, 0 }) {
        uint32_t sum = 0;
        for (int k = 0; k < 4; ++k)
            sum += (renderedPixel(2 * x + (k & 1), 2 * y + (k >> 1)) >> shift) & 0xFF;
        out |= ((sum + 2) / 4) << shift;
    }
    return out;
}

} // namespace coreplayer::test
