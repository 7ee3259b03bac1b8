#pragma once
// 200 flat-coloured triangles over a 550 x 400 stage, drawn once through a
// 3D context with a depth test and alpha blending and once through Graphics
// in the order that gives the same picture: the first 150 are opaque and
// each lies behind the one before it (so the depth test keeps the earlier
// one where they overlap, as Graphics does drawing them last to first); the
// last 50 are half transparent, each in front of everything before it, and
// blend in their own order.

#include <cmath>
#include <cstdint>
#include <vector>

namespace coreplayer::test {

struct FlatTriangle {
    double x[3], y[3];   // stage pixels
    double z;            // depth, 0 near to 1 far
    uint32_t rgb;
    double alpha;
};

inline constexpr int kFlatStageWidth = 550;
inline constexpr int kFlatStageHeight = 400;
inline constexpr uint32_t kFlatClearColour = 0x203040;
inline constexpr int kFlatOpaqueCount = 150;
inline constexpr int kFlatBlendedCount = 50;

// In the 3D context's drawing order.
inline std::vector<FlatTriangle> flatTriangles()
{
    uint32_t seed = 259;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    std::vector<FlatTriangle> out;
    for (int i = 0; i < kFlatOpaqueCount + kFlatBlendedCount; ++i) {
        FlatTriangle t {};
        const double cx = double(next() % kFlatStageWidth), cy = double(next() % kFlatStageHeight);
        for (int k = 0; k < 3; ++k) {
            t.x[k] = cx + double(int(next() % 161) - 80);
            t.y[k] = cy + double(int(next() % 161) - 80);
        }
        t.rgb = next() & 0xFFFFFF;
        const bool blended = i >= kFlatOpaqueCount;
        t.alpha = blended ? 128.0 / 255 : 1;
        t.z = blended ? 0.15 - 0.002 * (i - kFlatOpaqueCount) : 0.2 + 0.004 * i;
        out.push_back(t);
    }
    return out;
}

// The same triangles in the order Graphics draws them.
inline std::vector<FlatTriangle> flatTrianglesPainterOrder()
{
    std::vector<FlatTriangle> drawn = flatTriangles();
    std::vector<FlatTriangle> out(drawn.rbegin() + kFlatBlendedCount, drawn.rend());
    out.insert(out.end(), drawn.end() - kFlatBlendedCount, drawn.end());
    return out;
}

// The distance from (px, py) to the segment a-b.
inline double distanceToSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Whether the centre of pixel (x, y) lies at least 'margin' pixels from
// every edge of every triangle; 'blended' counts the half-transparent
// triangles covering it.
inline bool clearOfEdges(const std::vector<FlatTriangle>& triangles, int x, int y, double margin, int& blended)
{
    const double px = x + 0.5, py = y + 0.5;
    blended = 0;
    for (const FlatTriangle& t : triangles) {
        for (int k = 0; k < 3; ++k) {
            const int j = (k + 1) % 3;
            if (distanceToSegment(px, py, t.x[k], t.y[k], t.x[j], t.y[j]) < margin)
                return false;
        }
        if (t.alpha < 1) {
            double sign = 0;
            bool inside = true;
            for (int k = 0; k < 3; ++k) {
                const int j = (k + 1) % 3;
                const double cross = (t.x[j] - t.x[k]) * (py - t.y[k]) - (t.y[j] - t.y[k]) * (px - t.x[k]);
                if (sign == 0)
                    sign = cross;
                else if ((cross < 0) != (sign < 0))
                    inside = false;
            }
            blended += inside ? 1 : 0;
        }
    }
    return true;
}

} // namespace coreplayer::test
