#pragma once
// A renderer in a frame over the screen of a surfaceless GL stage, for the
// renderer's benchmarks; 'error' says why there is none.

#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/renderer/ScreenRenderTarget.h"
#include "tests/render/gpu/support/SurfacelessGl.h"

#include <memory>

namespace render::gpu::bench {

struct BenchFrame {
    BenchFrame(int32_t size, bool singleSample)
        : stage(size, size)
    {
        if (!stage.platformContext || !stage.context->initialize()) {
            error = "no GL ES context on the surfaceless display";
            return;
        }
        screen = std::make_unique<ScreenRenderTarget>(*stage.context);
        renderer = std::make_unique<GpuDisplayRenderer>(*stage.context);
        if (!renderer->init() || !renderer->beginFrame(*screen, SRECT {0, size, 0, size}, singleSample))
            error = "no frame";
    }
    ~BenchFrame()
    {
        if (renderer && renderer->inFrame())
            renderer->endFrame();
    }
    render::testing::GlStage stage;
    std::unique_ptr<ScreenRenderTarget> screen;
    std::unique_ptr<GpuDisplayRenderer> renderer;
    const char* error = nullptr;
};

} // namespace render::gpu::bench
