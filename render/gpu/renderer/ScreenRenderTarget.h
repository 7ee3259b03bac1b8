#pragma once
// The display context's screen as a render target: activation binds the
// screen (its offscreen target when antialiasing needs one) with a
// viewport of the whole drawable.

#include "render/gpu/renderer/RenderTargetState.h"

namespace render {
class GLDisplayContext;
}

namespace render::gpu {

class ScreenRenderTarget final : public RenderTargetState, public RenderTargetProvider {
public:
    explicit ScreenRenderTarget(GLDisplayContext& context)
        : m_context(context)
    {
    }

    bool activate(GpuDisplayRenderer& renderer) override;
    int32_t width() const override;
    int32_t height() const override;
    bool isWholeScreen() const override { return true; }

    RenderTargetState* renderTarget() override { return this; }

private:
    GLDisplayContext& m_context;
};

} // namespace render::gpu
