#pragma once
// The GPU programs of the filter kinds written so far (convolution,
// colour matrix, displacement map), and the renderer's factory over them.

#include "render/gpu/renderer/GpuFilterStep.h"

#include <memory>

namespace render::gpu {

// The program of the effect's kind; null for kinds without one.
std::unique_ptr<GpuFilterStep> createGpuFilter(GpuDisplayRenderer& renderer, FilterEffect& filter);
// Gives the renderer this factory.
void installGpuFilters(GpuDisplayRenderer& renderer);

} // namespace render::gpu
