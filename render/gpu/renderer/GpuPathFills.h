#pragma once
// The one crossing from the path sink's fill and stroke records (built by
// drawing lists and path buffers below the renderer) into the renderer's
// own fills and line styles.

#include "render/gpu/renderer/GpuFillStyles.h"
#include "render/raster/paths/GpuPathSink.h"

#include <memory>

namespace render::gpu {

std::unique_ptr<GpuFill> fillFromPathRecord(const render::GpuFill& record);
// A stroke without a fill record draws opaque black.
std::unique_ptr<GpuLineStyle> lineStyleFromPathRecord(const render::GpuStroke& record);

} // namespace render::gpu
