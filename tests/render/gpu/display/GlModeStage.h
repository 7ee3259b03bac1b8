#pragma once
// A GL display context of either mode over a surfaceless drawable on
// Mesa's software rasteriser, with a maximum texture size laid over the
// driver's when given; the platform context may be a test's subclass.

#include "render/gpu/context/LinuxGlPlatformContext.h"
#include "render/gpu/display/DirectModeDisplayContext.h"
#include "render/gpu/display/GpuModeDisplayContext.h"
#include "tests/render/gpu/support/SurfacelessGl.h"

#include <algorithm>
#include <memory>
#include <type_traits>

namespace render::testing {

template<typename Context, typename Platform = LinuxGlPlatformContext>
struct GlModeStage {
    // 'window': the stage presents into that window (null: headless).
    GlModeStage(int32_t width, int32_t height, uint32_t stageColor, int32_t maxSize = 0,
                const eagl::EaglWindow* window = nullptr)
        : drawableHost(width, height, std::is_same_v<Context, GpuModeDisplayContext>)
    {
        useMesaSoftwareRasterizer();
        displayHost.color = stageColor;
        if (std::is_same_v<Context, GpuModeDisplayContext>)
            displayHost.mode = 2;
        auto made = std::make_unique<Platform>(&drawableHost, window);
        if (maxSize) {
            CapabilityOverride limits;
            limits.maxSize = maxSize;
            made->setCapabilityOverride(limits);
        }
        platform = made.get();
        context = std::make_unique<Context>(nullptr, displayHost, globalsLock, std::move(made), width, height);
        if (!context->platformContext())
            platform = nullptr;
    }

    base::SpinLock globalsLock;
    TestDrawableHost drawableHost;
    TestDisplayHost displayHost;
    Platform* platform = nullptr;
    std::unique_ptr<Context> context;
};

// Clears a context's screen surface to transparent black (so that video
// planes under it show through); false without one.
inline bool clearScreenSurface(coreplayer::DisplayContext& context)
{
    LockablePixelStore* screen = context.getScreenSurface();
    if (!screen || !screen->lock(nullptr, 0))
        return false;
    for (int32_t y = 0; y < screen->height(); ++y)
        std::fill_n(screen->getPixels() + intptr_t(y) * screen->getRowBytes(), size_t(screen->width()) * 4, uint8_t(0));
    screen->unlock(false);
    return true;
}

// The gpu-mode stage of these tests.
struct GpuStage : GlModeStage<GpuModeDisplayContext> {
    static constexpr int32_t kWidth = 40;
    static constexpr int32_t kHeight = 24;
    static constexpr uint32_t kStageColor = 0x30a050;

    explicit GpuStage(int32_t maxSize = 0)
        : GlModeStage(kWidth, kHeight, kStageColor, maxSize)
    {
    }
};

} // namespace render::testing
