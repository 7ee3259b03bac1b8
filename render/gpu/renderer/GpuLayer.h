#pragma once
// An offscreen render target that is also a texture: the renderer draws
// into its render-to-texture framebuffer chain while it is pushed, and
// then binds the chain's texture to composite it, filter it or keep it.
// Idle layers wait in the renderer's two pools (multisample-capable and
// single-sample) for the next request of a similar size.

#include "render/bitmaps/core/TextureSource.h"
#include "render/gpu/context/GLFramebufferChain.h"
#include "render/gpu/renderer/RenderTargetState.h"

#include <cstdint>

namespace render {
class GLDisplayContext;
}

namespace render::gpu {

class GpuLayer final : public TextureSource, public RenderTargetState {
public:
    // Texture-source flag of every layer: the texels have alpha.
    static constexpr uint32_t kHasAlpha = 0x4;

    explicit GpuLayer(GLDisplayContext& context);
    ~GpuLayer() override;

    GLFramebufferChain& chain() { return m_chain; }
    const GLFramebufferChain& chain() const { return m_chain; }
    bool singleSample() const { return m_singleSample; }
    // Sets the chain's single-sample wish and resets the bounds.
    void setSingleSample(bool single);
    // A request of w x h from a layer of this size costs this much; at or
    // above kNeverPicked it is never taken.
    static constexpr int64_t kNeverPicked = 268435455;
    int64_t cost(int32_t w, int32_t h) const;

    // The texture source: the chain's final texture, of the logical size.
    bool bindTexture(render::GpuDisplayRenderer* renderer, int unit, int levels, int filter) override;
    void unbindTexture(render::GpuDisplayRenderer* renderer, int unit) override;
    void releaseTexture(render::GpuDisplayRenderer* renderer, bool keepName) override;
    uint32_t textureFormatFlags(render::GpuDisplayRenderer*) override { return kHasAlpha; }

    // The target: the chain's logical size; popping resolves the top clip
    // into the texture.
    bool reset(bool singleSample) override;
    bool end() override;
    bool activate(GpuDisplayRenderer& renderer) override;
    int32_t width() const override { return m_chain.logicalWidth(); }
    int32_t height() const override { return m_chain.logicalHeight(); }

private:
    GLFramebufferChain m_chain;
    bool m_singleSample = false;
};

} // namespace render::gpu
