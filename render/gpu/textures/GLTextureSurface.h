#pragma once
// The surface a "gpu" display context makes for the screen and for every
// GPU-renderable bitmap: a render texture the GPU renderer can also push
// as a render target. Activation binds its pooled framebuffer chain; the
// end of the target resolves it back into the texture.

#include "render/gpu/renderer/RenderTargetState.h"
#include "render/gpu/textures/GLRenderTexture.h"

namespace render {

class GLTextureSurface final : public GLRenderTexture, public gpu::RenderTargetState, public gpu::RenderTargetProvider {
public:
    // The screen is made with flags 0x4800 (renderable, screen).
    GLTextureSurface(GLTextureHost& host, int32_t width, int32_t height, int32_t flags);
    ~GLTextureSurface() override;

    // The target state.
    bool reset(bool singleSample) override;
    bool activate(gpu::GpuDisplayRenderer& renderer) override;
    bool end() override;
    bool isWholeScreen() const override { return flags() & kTextureScreen; }
    int32_t width() const override { return LockablePixelStore::width(); }
    int32_t height() const override { return LockablePixelStore::height(); }
    bool singleSample() const { return m_singleSample; }

    gpu::RenderTargetState* renderTarget() override { return this; }

protected:
    gpu::RenderTargetProvider* frameTarget() override { return this; }

private:
    bool m_singleSample = false;
};

} // namespace render
