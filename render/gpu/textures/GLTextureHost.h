#pragma once
// What a GL texture reads of the display context that owns it: the GL
// display context (current context, error check, limits, resource list),
// the GPU renderer of the "gpu" mode (none in "direct" mode), whether the
// player is shutting down, and the scratch texture that framebuffer copies
// go into. The display contexts of the two modes implement it; the basic
// host below serves both over a GL display context and an optional
// renderer.

#include "player/display/context/SurfaceLink.h"

#include <cstdint>

namespace base {
class SpinLock;
}

namespace render {

class GLDisplayContext;

namespace gpu {
class GpuDisplayRenderer;
}

// A texture of 'width' x 'height' texels; name 0 when there is none.
struct ScratchTexture {
    uint32_t name = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Sets both filters of the bound 2-D texture to 'filter' and clamps both
// axes to the edge.
void setTextureSampling(int32_t filter);

class GLTextureHost {
public:
    virtual ~GLTextureHost() = default;
    virtual GLDisplayContext& glContext() = 0;
    // The renderer of the "gpu" mode; null in "direct" mode.
    virtual gpu::GpuDisplayRenderer* gpuRenderer() = 0;
    virtual bool directMode() const = 0;
    virtual bool shuttingDown() const { return false; }
    virtual base::SpinLock& globalsLock() = 0;
    // A texture of at least width x height (RGBA), made or grown on
    // demand; 0 when none can be made.
    virtual ScratchTexture scratchTexture(int32_t width, int32_t height) = 0;
};

// The host over a GL display context and, in "gpu" mode, its renderer.
// It owns the scratch texture, linked with the context's resources.
class BasicTextureHost final : public GLTextureHost, private coreplayer::SurfaceLink {
public:
    BasicTextureHost(GLDisplayContext& context, base::SpinLock& globalsLock, gpu::GpuDisplayRenderer* renderer,
        bool directMode);
    ~BasicTextureHost() override;

    GLDisplayContext& glContext() override { return m_context; }
    gpu::GpuDisplayRenderer* gpuRenderer() override { return m_renderer; }
    bool directMode() const override { return m_direct; }
    bool shuttingDown() const override { return m_shuttingDown; }
    base::SpinLock& globalsLock() override { return m_globalsLock; }
    ScratchTexture scratchTexture(int32_t width, int32_t height) override;

    void setShuttingDown(bool on) { m_shuttingDown = on; }
    // The "gpu" context makes its renderer lazily and drops it on release.
    void setRenderer(gpu::GpuDisplayRenderer* renderer) { m_renderer = renderer; }

private:
    void releaseGpuResources() override;
    bool restoreOrTest() override { return true; }

    GLDisplayContext& m_context;
    base::SpinLock& m_globalsLock;
    gpu::GpuDisplayRenderer* m_renderer;
    bool m_direct;
    bool m_shuttingDown = false;
    ScratchTexture m_scratch;
};

} // namespace render
