#pragma once
// glprobe's "framediff" subcommand: two frames written as binary PPM (a
// software frame first, a GPU frame second) compared at interior and edge
// bounds.

#include "render/gpu/context/FrameCompare.h"

#include <cstdint>
#include <string>
#include <vector>

namespace glprobe {

struct PpmImage {
    int32_t width = 0;
    int32_t height = 0;
    // 0xFFRRGGBB words, row by row.
    std::vector<uint32_t> pixels;
};

// A binary PPM (P6, maxval 255); false with 'error' set otherwise.
bool readPpm(const std::string& bytes, PpmImage& out, std::string& error);

// The report framediff prints.
std::string describeComparison(const render::FrameComparison& result, int32_t interiorBound, int32_t edgeBound);

} // namespace glprobe
