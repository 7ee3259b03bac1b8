/*
 * Holds the base behaviour shared by render targets: emptying the clip state, and handing scissor
 * and masks to the renderer.
 */
#include "render/gpu/renderer/RenderTargetState.h"

#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"

namespace render::gpu {

bool RenderTargetState::reset(bool)
{
    depthTested = false;
    clips.clear();
    clipKinds.clear();
    // Listed as both x limits, then both y limits.
    bounds = {0, width(), 0, height()};
    return true;
}

bool RenderTargetState::activate(GpuDisplayRenderer& renderer)
{
    renderer.displayContext().setScissor(clips.empty() ? nullptr : &clips.back());
    renderer.applyMaskState(*this);
    return true;
}

} // namespace render::gpu
