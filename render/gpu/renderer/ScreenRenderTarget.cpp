/*
 * Binds the screen and reads its size from the display context on each call.
 */
#include "render/gpu/renderer/ScreenRenderTarget.h"

#include "render/gpu/context/GLDisplayContext.h"

namespace render::gpu {

bool ScreenRenderTarget::activate(GpuDisplayRenderer& renderer)
{
    // Binding comes first; if it fails, scissor and mask state stay untouched.
    if (!m_context.bindScreen(false, nullptr, true))
        return false;
    return RenderTargetState::activate(renderer);
}

int32_t ScreenRenderTarget::width() const { return m_context.drawableWidth(); }

int32_t ScreenRenderTarget::height() const { return m_context.drawableHeight(); }

} // namespace render::gpu
