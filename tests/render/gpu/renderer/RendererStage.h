#pragma once
// A renderer over the screen target of a surfaceless GL stage, and the
// screen's pixels read back in target coordinates.

#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/renderer/ScreenRenderTarget.h"
#include "tests/render/gpu/support/SurfacelessGl.h"

#include <memory>
#include <vector>

namespace render::gpu::testing {

struct RendererStage {
    RendererStage(int32_t w, int32_t h, const CapabilityOverride* limits = nullptr)
        : width(w)
        , height(h)
        , stage(w, h, true, limits)
    {
        if (!stage.platformContext || !stage.context->initialize())
            return;
        screen = std::make_unique<ScreenRenderTarget>(*stage.context);
        renderer = std::make_unique<GpuDisplayRenderer>(*stage.context);
        if (!renderer->init())
            renderer.reset();
    }
    // The screen's pixels as 0xAARRGGBB, row 0 at the top (target
    // coordinates, y down).
    std::vector<uint32_t> pixels()
    {
        auto store = render::testing::readFramebuffer(stage.globalsLock, stage.context->boundFramebuffer(), width, height);
        stage.context->markStateDirty();
        std::vector<uint32_t> out(size_t(width) * height);
        if (!store || !store->lock(nullptr, 0))
            return {};
        for (int32_t y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(store->getPixels() + size_t(y) * store->getRowBytes());
            for (int32_t x = 0; x < width; ++x)
                out[size_t(height - 1 - y) * width + x] = row[x];
        }
        store->unlock(false);
        return out;
    }
    int32_t width;
    int32_t height;
    render::testing::GlStage stage;
    std::unique_ptr<ScreenRenderTarget> screen;
    std::unique_ptr<GpuDisplayRenderer> renderer;
};

} // namespace render::gpu::testing
