#pragma once
// The dirty region of a surface: at most three rectangles between calls
// (four while one is being added), with the area of each. Merging picks the
// pair whose union wastes least; optimising then cuts overlapping pairs into
// pieces that do not overlap.

#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace coreplayer {

struct DirtyRects {
    static constexpr int kMaxRects = 3;
    static constexpr int kSlots = 4;

    int32_t count = 0;
    int64_t areas[kSlots] = {};
    render::SRECT rects[kSlots];

    void clear() { count = 0; }
    // Appends r (not empty) with its area and merges: forced when the fourth
    // slot was just filled, so at most three remain.
    void add(const render::SRECT& r);
};

// width × height; 0 for an empty rectangle.
int64_t rectArea(const render::SRECT& r);
// Both overlap with a positive area on each axis.
bool rectsOverlap(const render::SRECT& a, const render::SRECT& b);
// The common part of two rectangles, where a shared edge counts as touching
// (a strip of zero width); empty when either is empty or they are apart.
render::SRECT touchingPart(const render::SRECT& a, const render::SRECT& b);

// Merges the pair of least cost area(union) − area[j] − area[k], the first
// pair winning ties. Without force only a pair of negative cost (they
// overlap) is merged. Answers whether a pair was merged.
bool mergeDirtyRects(bool force, int32_t& count, render::SRECT* rects, int64_t* areas);
// Merges without force until nothing merges, then splits every overlapping
// pair into non-overlapping bands. The areas are left as they were.
void optimizeDirtyRects(int32_t& count, render::SRECT* rects, int64_t* areas);

} // namespace coreplayer
