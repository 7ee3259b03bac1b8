/*
 * Chooses the GPU program for a filter effect by its filterId and registers that choice with a
 * renderer. A program is built from the renderer and the effect, downcast to its concrete class,
 * and the caller owns the result.
 */
#include "render/gpu/filters/GpuFilterFactory.h"

#include "render/bitmaps/filters/BlurEffect.h"
#include "render/bitmaps/filters/ColorMatrixEffect.h"
#include "render/bitmaps/filters/ConvolutionEffect.h"
#include "render/bitmaps/filters/DisplacementMapEffect.h"
#include "render/bitmaps/filters/ShadowEffects.h"
#include "render/gpu/filters/BlurProgram.h"
#include "render/gpu/filters/ColorMatrixProgram.h"
#include "render/gpu/filters/ConvolutionProgram.h"
#include "render/gpu/filters/DisplacementProgram.h"
#include "render/gpu/filters/ShadowProgram.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"

namespace render::gpu {

// The static_casts are unchecked, so filterId must agree with the effect's real class, and a new
// kind needs a case with the matching cast. DisplacementProgram keeps a reference to the effect,
// which therefore has to outlive the returned step.
std::unique_ptr<GpuFilterStep> createGpuFilter(GpuDisplayRenderer& renderer, FilterEffect& filter)
{
    switch (filter.filterId()) {
    case FilterId::Convolution:
        return std::make_unique<ConvolutionProgram>(&renderer, static_cast<ConvolutionEffect&>(filter));
    case FilterId::ColorMatrix:
        return std::make_unique<ColorMatrixProgram>(&renderer, static_cast<ColorMatrixEffect&>(filter));
    case FilterId::DisplacementMap:
        return std::make_unique<DisplacementProgram>(&renderer, static_cast<DisplacementMapEffect&>(filter));
    case FilterId::Blur:
        return std::make_unique<BlurProgram>(&renderer, static_cast<BlurEffect&>(filter));
    case FilterId::DropShadow:
        return std::make_unique<DropShadowProgram>(&renderer, static_cast<ShadowEffectBase&>(filter));
    case FilterId::Glow:
        return std::make_unique<GlowProgram>(&renderer, static_cast<ShadowEffectBase&>(filter));
    case FilterId::Bevel:
        return std::make_unique<BevelProgram>(&renderer, static_cast<ShadowEffectBase&>(filter));
    // Both gradient kinds share one program class, which is given nothing but the renderer and the
    // effect.
    case FilterId::GradientGlow:
    case FilterId::GradientBevel:
        return std::make_unique<GradientShadowProgram>(&renderer, static_cast<ShadowEffectBase&>(filter));
    default:
        // Shader filters never run on the GPU.
        return nullptr;
    }
}

void installGpuFilters(GpuDisplayRenderer& renderer) { renderer.setFilterFactory(&createGpuFilter); }

} // namespace render::gpu
