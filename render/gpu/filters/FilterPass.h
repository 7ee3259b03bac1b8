#pragma once
// One full-quad pass of a GPU filter as its program describes it: what
// to clear first, how to sample, which program text (by key), the areas
// read and drawn, the output rectangle the next pass reads, and how far
// the destination bounds move after the filter.

#include "render/gpu/renderer/GpuFilterStep.h"
#include "render/raster/primitives/SRect.h"

#include <array>
#include <cstdint>

namespace render::gpu {

namespace FilterPassFlags {
// Clear the target before drawing.
constexpr uint8_t kClear = 0x01;
// Clear only the frame between innerRect and outerRect (scissored).
constexpr uint8_t kClearFrame = 0x02;
// Texture 0 is the primary filter texture, texture 1 the pass source.
constexpr uint8_t kTwoTextures = 0x08;
// Draw into the primary filter texture instead of the ping-pong pair.
constexpr uint8_t kIntoPrimary = 0x40;
} // namespace FilterPassFlags

struct FilterPass {
    uint8_t flags = 0;
    // 1: the source is sampled linearly, else at the nearest texel.
    uint32_t filtered = 0;
    // Equal keys mean equal program text.
    uint32_t key = 0;
    FilterRect tex0Rect;
    FilterRect srcRect;
    FilterRect dstRect;
    // The output; the next pass's input, and at least the size of the
    // scratch texture drawn into.
    SRECT outRect {0, 0, 0, 0};
    SRECT innerRect {0, 0, 0, 0};
    SRECT outerRect {0, 0, 0, 0};
    float offsetX = 0;
    float offsetY = 0;
    std::array<float, 4> clearColor {};
};

// Ceiling of the minima, floor of the maxima; each pair put in order.
// Values are limited to the coordinates a texture can have, NaN to 0.
SRECT roundInward(const FilterRect& rect);
// Floor of the minima, ceiling of the maxima, limited the same way.
SRECT roundOutward(const FilterRect& rect);
// The nearest integers.
SRECT roundNearest(const FilterRect& rect);
FilterRect toFilterRect(const SRECT& rect);

// The inner rectangle from the quad, the outer from the output.
void setClearFrame(FilterPass& pass);

// The largest side a scratch texture is made with: outputs are limited
// to it, and margins that would pass it are cut.
inline constexpr int32_t kMaxFilterTextureSize = 16384;
// outRect = dstRect rounded to the nearest integers, inside 0 and the
// largest texture side.
void setOutput(FilterPass& pass);
SRECT limitedToTexture(const SRECT& rect);

} // namespace render::gpu
