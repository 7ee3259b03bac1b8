#include "render/gpu/filters/GpuFilterFactory.h"

#include "render/bitmaps/filters/ColorMatrixEffect.h"
#include "render/bitmaps/filters/ConvolutionEffect.h"
#include "render/bitmaps/filters/DisplacementMapEffect.h"
#include "render/gpu/filters/ColorMatrixProgram.h"
#include "render/gpu/filters/ConvolutionProgram.h"
#include "render/gpu/filters/DisplacementProgram.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"

namespace render::gpu {

std::unique_ptr<GpuFilterStep> createGpuFilter(GpuDisplayRenderer& renderer, FilterEffect& filter)
{
    switch (filter.filterId()) {
    case FilterId::Convolution:
        return std::make_unique<ConvolutionProgram>(&renderer, static_cast<ConvolutionEffect&>(filter));
    case FilterId::ColorMatrix:
        return std::make_unique<ColorMatrixProgram>(&renderer, static_cast<ColorMatrixEffect&>(filter));
    case FilterId::DisplacementMap:
        return std::make_unique<DisplacementProgram>(&renderer, static_cast<DisplacementMapEffect&>(filter));
    default:
        // The blurs, shadows, glows and bevels are not written yet; shader
        // filters never run on the GPU.
        return nullptr;
    }
}

void installGpuFilters(GpuDisplayRenderer& renderer) { renderer.setFilterFactory(&createGpuFilter); }

} // namespace render::gpu
