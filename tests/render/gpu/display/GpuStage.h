/*
 * Builds a display context in one constructor call: the platform context is made first, given its
 * limit, then moved into the display context, leaving tests a borrowed pointer to it.
 */
#pragma once
// A "gpu" display context over a surfaceless drawable on Mesa's software
// rasteriser, with a maximum texture size laid over the driver's when given.

#include "render/gpu/context/LinuxGlPlatformContext.h"
#include "render/gpu/display/GpuModeDisplayContext.h"
#include "tests/render/gpu/support/SurfacelessGl.h"

#include <memory>

namespace render::testing {

struct GpuStage {
    static constexpr int32_t kWidth = 40;
    static constexpr int32_t kHeight = 24;
    static constexpr uint32_t kStageColor = 0x30a050;
    static constexpr int32_t kModeGpu = 2;

    explicit GpuStage(int32_t maxSize = 0)
        : drawableHost(kWidth, kHeight, true)
    {
        useMesaSoftwareRasterizer();
        displayHost.color = kStageColor;
        displayHost.mode = kModeGpu;
        auto made = std::make_unique<LinuxGlPlatformContext>(&drawableHost, nullptr);
        // Zero leaves the driver's limit alone; any override is in place before the display
        // context's constructor runs.
        if (maxSize) {
            CapabilityOverride limits;
            limits.maxSize = maxSize;
            made->setCapabilityOverride(limits);
        }
        platform = made.get();
        context = std::make_unique<GpuModeDisplayContext>(nullptr, displayHost, globalsLock, std::move(made), kWidth, kHeight);
        // Without a platform context held there, the raw pointer could dangle, so tests can check
        // it for null.
        if (!context->platformContext())
            platform = nullptr;
    }

    // Members are destroyed in reverse order, so the context goes before the hosts and lock it was
    // given.
    base::SpinLock globalsLock;
    TestDrawableHost drawableHost;
    TestDisplayHost displayHost;
    LinuxGlPlatformContext* platform = nullptr;
    std::unique_ptr<GpuModeDisplayContext> context;
};

} // namespace render::testing
