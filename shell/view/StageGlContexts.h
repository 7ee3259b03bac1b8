#pragma once
// The GL display contexts of the stage view: what a GL context reads of
// the player (the stage colour, the render mode, the application's depth
// and stencil wish) and, for the "direct" engine, the context over a Linux
// GL platform context (surfaceless EGL) with the stage's drawable; the
// same for the "gpu" engine.

#include "render/gpu/context/GlDisplayHost.h"
#include "shell/view/StageDrawableDescription.h"

#include <cstdint>

namespace eagl { struct EaglWindow; }

namespace coreplayer {
class CorePlayer;
class DisplayContext;
class View;
}

namespace shell {

class StageGlHost final : public render::GlDisplayHost {
public:
    explicit StageGlHost(coreplayer::View& view) : m_view(view) { }

    bool hasDisplayList() const override;
    uint32_t stageColor() const override;
    int32_t renderMode() const override;
    int32_t antialiasSize() const override { return 1; }
    bool depthAndStencil() const override;
    bool outOfMemoryHandled() const override { return m_outOfMemory; }
    // The player has no shortage handling of its own to run: the one-shot
    // flag is all that is kept.
    void handleOutOfMemory() override { m_outOfMemory = true; }
    // The whole stage is drawn again once the resources are back.
    void gpuResourcesGoing() override;

private:
    coreplayer::View& m_view;
    bool m_outOfMemory = false;
};

// A "direct" or "gpu" context for the view's player, initialised; null
// when GL cannot be had (no EGL display, a failed initialisation), the
// context then destroyed. The caller owns the result. Given a window,
// either lives on the window's display and presents into it.
coreplayer::DisplayContext* makeDirectDisplayContext(coreplayer::View& view, int32_t width, int32_t height,
                                                     const eagl::EaglWindow* window = nullptr);
coreplayer::DisplayContext* makeGpuDisplayContext(coreplayer::View& view, int32_t width, int32_t height,
                                                  const eagl::EaglWindow* window = nullptr);

} // namespace shell
