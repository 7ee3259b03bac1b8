#pragma once
// The gap distance between two rectangles, used by focus navigation.

#include <cstdint>

namespace coreplayer {

struct GapRect {
    int32_t xmin, ymin, xmax, ymax;
};

// sqrt(gx² + gy²) in single precision, gx and gy being the distances between
// the x ranges and the y ranges (0 where they overlap).
float rectGapDistance(const GapRect& a, const GapRect& b);

} // namespace coreplayer
