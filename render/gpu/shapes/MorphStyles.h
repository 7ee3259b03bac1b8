#pragma once
// The fill and line styles of a morph shape: a start and an end record of
// the same kind, and the record in between at a ratio (0 the start, 1 the
// end) that a shape drawn at that ratio gets.

#include "render/raster/paths/GpuPathSink.h"

#include <memory>

namespace render::gpu {

struct MorphFill {
    render::GpuFill start;
    render::GpuFill end;
    // Colours, stop ratios and matrices in between (the start's kind,
    // stop count and modes).
    std::unique_ptr<render::GpuFill> at(float ratio) const;
};

struct MorphStroke {
    // Caps, joints and miter limit as drawn; the width and fill morph.
    render::GpuStroke style;
    float startWidth = 0;
    float endWidth = 0;
    MorphFill fill;
    std::unique_ptr<render::GpuStroke> at(float ratio) const;
};

} // namespace render::gpu
