#include "shell/view/ViewDisplayContext.h"

#include "player/core/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/display/context/SoftwareDisplayContext.h"
#include "player/events/view/View.h"
#include "render/bitmaps/core/LockablePixelStore.h"

#include <memory>

namespace shell {

namespace {
constexpr int32_t kGPUEngine = 3;
constexpr int32_t kDirectEngine = 4;
}

coreplayer::DisplayContext* displayContextForEngine(coreplayer::View* view, int32_t renderingEngineType,
    const coreplayer::SRECT& size)
{
    if (renderingEngineType == kGPUEngine || renderingEngineType == kDirectEngine)
        return nullptr;
    if (!view || !view->player() || size.isEmpty())
        return nullptr;
    auto context = std::make_unique<coreplayer::SoftwareDisplayContext>(view, view->player()->globals().pixelStoreLock(),
        size.xmax - size.xmin, size.ymax - size.ymin);
    coreplayer::LockablePixelStore* screen = context->getScreenSurface();
    if (!screen || !screen->isValid())
        return nullptr;
    return context.release();
}

} // namespace shell
