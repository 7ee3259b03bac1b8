/*
 * Makes the GL display contexts for a view, direct or gpu mode, through one template that differs
 * only in the base class. Each context is one object together with the hosts it calls back: one
 * describes the drawable, the other answers for the stage from the view's display list and player.
 * The stage answers are looked up at each call and have a fallback for a view that lacks either.
 */
#include "shell/view/StageGlContexts.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/list/DisplayList.h"
#include "player/events/view/View.h"
#include "render/gpu/context/LinuxGlPlatformContext.h"
#include "render/gpu/display/DirectModeDisplayContext.h"
#include "render/gpu/display/GpuModeDisplayContext.h"

#include <memory>

namespace shell {

namespace {

// The hosts are made before the context that refers to them.
struct StageGlHosts {
    StageGlHosts(coreplayer::View& view, bool inWindow) : drawable(view, inWindow), display(view) { }
    StageDrawableDescription drawable;
    StageGlHost display;
};

// A context of either GL mode over its hosts and a Linux platform context.
template <typename Mode>
class StageGlDisplayContext final : private StageGlHosts, public Mode {
public:
    // The player is dereferenced here, so the caller must have checked it. A window given also
    // makes the drawable host measure the window's client area instead of the screen rectangle.
    StageGlDisplayContext(coreplayer::View& view, int32_t width, int32_t height, const eagl::EaglWindow* window)
        : StageGlHosts(view, window != nullptr)
        , Mode(&view, display, coreplayer::globalsOf(*view.player()).pixelStoreLock(),
               std::make_unique<render::LinuxGlPlatformContext>(&drawable, window), width, height)
    {
    }
};

template <typename Mode>
coreplayer::DisplayContext* makeGlDisplayContext(coreplayer::View& view, int32_t width, int32_t height,
                                                 const eagl::EaglWindow* window = nullptr)
{
    if (!view.player() || width <= 0 || height <= 0)
        return nullptr;
    auto context = std::make_unique<StageGlDisplayContext<Mode>>(view, width, height, window);
    // initialize() runs only when there is a platform context; on either failure the unique_ptr
    // destroys the half-made context with its hosts.
    if (!context->platformContext() || !context->initialize())
        return nullptr;
    // Ownership passes to the caller with the raw pointer.
    return context.release();
}

} // namespace

bool StageGlHost::hasDisplayList() const { return m_view.displayList(); }

uint32_t StageGlHost::stageColor() const
{
    // The mask drops the top byte, so 0xff336699 gives 0x336699; without a display list the stage
    // is white.
    return m_view.displayList() ? m_view.displayList()->backgroundColour() & 0xffffffu : 0xffffffu;
}

int32_t StageGlHost::renderMode() const { return m_view.player() ? int32_t(m_view.player()->renderMode()) : 0; }

void StageGlHost::gpuResourcesGoing()
{
    // The whole list is invalidated, not just the parts that changed; a view without a list has
    // nothing to mark.
    if (coreplayer::DisplayList* list = m_view.displayList())
        list->invalidateAll();
}

bool StageGlHost::depthAndStencil() const { return m_view.player() && m_view.player()->depthAndStencil(); }

coreplayer::DisplayContext* makeDirectDisplayContext(coreplayer::View& view, int32_t width, int32_t height,
                                                     const eagl::EaglWindow* window)
{
    return makeGlDisplayContext<render::DirectModeDisplayContext>(view, width, height, window);
}

coreplayer::DisplayContext* makeGpuDisplayContext(coreplayer::View& view, int32_t width, int32_t height,
                                                  const eagl::EaglWindow* window)
{
    return makeGlDisplayContext<render::GpuModeDisplayContext>(view, width, height, window);
}

} // namespace shell
