#pragma once
// The rasteriser's host for fuzz targets that build colour sources: newest
// rules, float matrices, a gradient ramp cache, no workers; aborts are
// ignored (the targets check what the readers answer).

#include "render/raster/color/GradientRampCache.h"
#include "render/raster/context/RasterHost.h"

namespace coreplayer::fuzz {

struct FuzzRasterHost final : render::RasterHost {
    render::GradientRampCache ramps;
    int32_t contentVersion() const override { return 10; }
    bool isVersion8Content() const override { return true; }
    void abortContent() override { }
    render::GradientRampCache* gradientRampCache() override { return &ramps; }
};

} // namespace coreplayer::fuzz
