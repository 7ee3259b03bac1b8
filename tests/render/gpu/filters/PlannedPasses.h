#pragma once
// A filter program's pass descriptors from passCount and setupPass, with
// no renderer: each pass starts from the previous one as applyFilter's do,
// and reads the previous output.

#include "render/gpu/filters/GpuFilterProgram.h"

#include <vector>

namespace render::gpu {

inline std::vector<FilterPass> planned(GpuFilterProgram& program, const FilterRect& rect, const FilterRect& bounds)
{
    std::vector<FilterPass> passes;
    FilterPass pass;
    FilterRect input = rect;
    const int32_t n = program.passCount(rect, bounds);
    for (int32_t i = 0; i < n; ++i) {
        pass.flags = 0;
        pass.filtered = 0;
        pass.clearColor = {};
        FilterRect copy = input;
        program.setupPass(i, input, copy, pass);
        passes.push_back(pass);
        input = toFilterRect(pass.outRect);
    }
    return passes;
}

inline std::vector<FilterPass> planned(GpuFilterProgram& program, const FilterRect& rect)
{
    return planned(program, rect, rect);
}

} // namespace render::gpu
