#include "shell/view/CTWorkerViewClient.h"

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

coreplayer::DisplayContext* CTWorkerViewClient::createDisplayContext(int32_t, int32_t, const coreplayer::SRECT& size,
    const coreplayer::SRECT&)
{
    if (m_renderingEngineType == kGPUEngine || m_renderingEngineType == kDirectEngine)
        return nullptr;
    coreplayer::View* shown = view();
    if (!shown || !shown->player() || size.isEmpty())
        return nullptr;
    auto context = std::make_unique<coreplayer::SoftwareDisplayContext>(shown, shown->player()->globals().pixelStoreLock(),
        size.xmax - size.xmin, size.ymax - size.ymin);
    coreplayer::LockablePixelStore* screen = context->getScreenSurface();
    if (!screen || !screen->isValid())
        return nullptr;
    return context.release();
}

} // namespace shell
