#pragma once
// A surfaceless GL stage with the texture host of a display context, and
// word access to locked stores.

#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/textures/GLTextureHost.h"
#include "tests/render/gpu/support/SurfacelessGl.h"

#include <cstdint>
#include <memory>

namespace render::testing {

struct TextureStage {
    // 'gpuMode' makes a GPU renderer; otherwise the host is in direct mode.
    explicit TextureStage(bool gpuMode, const CapabilityOverride* limits = nullptr, int32_t width = 64, int32_t height = 64)
        : stage(width, height, gpuMode, limits,
            gpuMode ? coreplayer::DisplayContextKind::Gpu : coreplayer::DisplayContextKind::Direct)
    {
        if (!stage.platformContext || !stage.context->initialize())
            return;
        if (gpuMode) {
            renderer = std::make_unique<gpu::GpuDisplayRenderer>(*stage.context);
            if (!renderer->init())
                return;
        }
        host = std::make_unique<BasicTextureHost>(*stage.context, stage.globalsLock, renderer.get(), !gpuMode);
    }
    ~TextureStage()
    {
        host.reset();
        renderer.reset();
    }

    GlStage stage;
    std::unique_ptr<gpu::GpuDisplayRenderer> renderer;
    std::unique_ptr<BasicTextureHost> host;
};

// Row y of a locked store as words (store coordinates).
inline uint32_t* rowOf(LockablePixelStore& store, int32_t y)
{
    return reinterpret_cast<uint32_t*>(store.getPixels() + intptr_t(y) * store.getRowBytes());
}

// The word a store pixel becomes in a texture uploaded as GL_RGBA and read
// back as 0xAARRGGBB: red and blue exchanged.
constexpr uint32_t exchangedRedBlue(uint32_t argb)
{
    return (argb & 0xff00ff00u) | ((argb >> 16) & 0xffu) | ((argb & 0xffu) << 16);
}

} // namespace render::testing
