#pragma once
// A shape made only of solid, axis-aligned rectangles (at most 16, each in
// its own colour source) filled directly through a pixel store's drawing
// interface instead of being painted from its edges.

#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace render { class IGPUCompositing; struct REdge; }

namespace coreplayer {


struct RectangleFill {
    render::IGPUCompositing* store = nullptr;
    int32_t storeWidth = 0;     // pixels
    int32_t storeHeight = 0;
    render::SRECT area;                 // the raster context's area, sub-samples
    int32_t antialias = 1;
    const render::SRECT* clip = nullptr;   // a rectangular enclosing clip, pixels
    bool blendStackEmpty = true;
    const void* state = nullptr;
};

inline constexpr int32_t kMaxFastRectangles = 16;

// True when the edges were all filled this way; false leaves them to the
// edge path (rectangles already filled stay filled).
bool fillRectangles(const render::REdge* edges, const RectangleFill& fill);

} // namespace coreplayer
