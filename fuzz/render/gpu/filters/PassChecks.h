#pragma once
// What every planned filter pass must hold, whatever the parameters: finite
// rectangles and offsets, outputs and clears inside the largest scratch
// texture, and a bounded number of passes. A broken rule aborts.

#include "render/gpu/filters/GpuFilterProgram.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace render::gpu::fuzzing {

[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "filter pass fuzzer: %s\n", what);
    std::abort();
}

// Any float, NaN and infinities included.
inline float anyFloat(FuzzedDataProvider& data) { return std::bit_cast<float>(data.ConsumeIntegral<uint32_t>()); }

inline void finite(const FilterRect& r)
{
    if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) || !std::isfinite(r.y1))
        fail("a rectangle that is not finite");
}

inline void insideTextures(const SRECT& r)
{
    for (int32_t v : {r.xmin, r.xmax, r.ymin, r.ymax})
        if (v < 0 || v > kMaxFilterTextureSize)
            fail("an output beyond the texture limits");
    if (r.xmin > r.xmax || r.ymin > r.ymax)
        fail("an output out of order");
}

inline void plan(GpuFilterProgram& program, FilterRect rect, int32_t maxPasses)
{
    FilterPass pass;
    const int32_t n = program.passCount(rect, rect);
    if (n < 0 || n > maxPasses)
        fail("a pass count out of range");
    for (int32_t i = 0; i < n; ++i) {
        pass.flags = 0;
        pass.filtered = 0;
        pass.clearColor = {};
        FilterRect copy = rect;
        program.setupPass(i, rect, copy, pass);
        for (const FilterRect& r : {pass.srcRect, pass.dstRect, pass.tex0Rect})
            finite(r);
        if (!std::isfinite(pass.offsetX) || !std::isfinite(pass.offsetY))
            fail("an offset that is not finite");
        insideTextures(pass.outRect);
        if (pass.flags & FilterPassFlags::kClearFrame) {
            insideTextures(pass.innerRect);
            insideTextures(pass.outerRect);
        }
        rect = toFilterRect(pass.outRect);
    }
}

} // namespace render::gpu::fuzzing
