// The view's display context: made by the client for the render mode,
// fitted to the client's rectangle, released when it cannot be used (the
// next frame makes a new one), and the per-frame render and present over
// the display list's dirty rectangles, after the "render" broadcast.

#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/context/DisplayContext.h"
#include "player/display/list/DisplayList.h"
#include "player/events/broadcast/ScriptBroadcasts.h"
#include "player/events/view/View.h"
#include "player/events/view/ViewResize.h"
#include "render/bitmaps/core/LockablePixelStore.h"

namespace coreplayer {

namespace {

constexpr uint32_t kModeAuto = 0;
constexpr uint32_t kModeGpu = 2;
constexpr uint32_t kModeDirect = 3;
constexpr int32_t kHardwareEngine = 1;
constexpr int32_t kSoftwareEngine = 0;

bool validSurface(DisplayContext& context)
{
    render::LockablePixelStore* screen = context.getScreenSurface();
    return screen && screen->isValid();
}

}

void View::setRenderMode(uint32_t mode)
{
    if (mode == m_renderMode)
        return;
    m_renderMode = mode;
    releaseDisplayContext();
}

std::unique_ptr<DisplayContext> View::createDisplayContextForMode(const render::SRECT& rect)
{
    if (rect.isEmpty() || rect.xmax <= rect.xmin || rect.ymax <= rect.ymin)
        return nullptr;
    const bool full = m_client->isFullScreen();
    m_allowHardware = !(m_player && globalsOf(*m_player).settings().disableHardwareAcceleration);
    const uint32_t mode = m_renderMode;
    const render::SRECT size {0, rect.xmax - rect.xmin, 0, rect.ymax - rect.ymin};
    // Unless the settings disable hardware, "gpu" and "direct" (or "auto"
    // in full screen) ask for the hardware engine first.
    const bool hardwareFirst = m_allowHardware && (mode == kModeGpu || mode == kModeDirect || (mode == kModeAuto && full));
    for (int32_t engine : {kHardwareEngine, kSoftwareEngine}) {
        if (engine == kHardwareEngine && !hardwareFirst)
            continue;
        if (DisplayContext* made = m_client->createDisplayContext(engine, int32_t(mode), size, size))
            return std::unique_ptr<DisplayContext>(made);
    }
    return nullptr;
}

void View::attachDisplayContext(std::unique_ptr<DisplayContext> context)
{
    m_displayContext = std::move(context);
    // The new context is offered the stage-video planes at the next frame.
    m_stageVideosChanged = true;
    if (!m_displayList)
        return;
    m_displayList->setRenderTarget(m_displayContext.get());
    handleViewResize(*m_displayList, 0);
    if (!m_creatingContext && m_player)
        sendPendingStageVideoAvailability();
}

void View::releaseDisplayContext()
{
    if (!m_displayContext)
        return;
    m_videoPlanes.clear(m_displayContext.get());
    m_stageVideosChanged = true;
    if (m_displayList) {
        m_displayList->setRenderTarget(nullptr);
        m_displayList->invalidateAll();
    }
    m_displayContext.reset();
}

bool View::updateDisplaySize(bool render)
{
    if (!m_player || !m_displayList || isPlayerClosing(*m_player) || isContentAborted(*m_player))
        return false;
    render::SRECT rect;
    m_client->getClientRect(rect);
    const int32_t width = rect.isEmpty() ? 0 : rect.xmax - rect.xmin;
    const int32_t height = rect.isEmpty() ? 0 : rect.ymax - rect.ymin;
    if (m_displayContext) {
        bool usable = validSurface(*m_displayContext) && width >= 1 && height >= 1;
        if (usable && m_displayContext->screenNeedsResize(width, height)) {
            usable = m_displayContext->resizeScreen(width, height);
            if (usable) {
                m_displayList->invalidateAll();
                m_displayList->setRenderTarget(m_displayContext.get());
                handleViewResize(*m_displayList, 0);
            }
        }
        if (!usable)
            releaseDisplayContext();
    }
    if (!m_displayContext) {
        std::unique_ptr<DisplayContext> made = createDisplayContextForMode(rect);
        if (!made || !validSurface(*made))
            return false;
        attachDisplayContext(std::move(made));
    }
    if (!m_client->canRender())
        return false;
    if (render)
        m_displayList->render();
    return m_client->endRender();
}

void View::renderFrame()
{
    if (!m_displayList)
        return;
    updateStageVideoPlanes();
    sendPendingStageVideoAvailability();
    // Listeners a Stage invalidation reaches may still change what is drawn.
    if (m_player)
        broadcastRender(oxmCoreOf(*m_player), *m_displayList);
    invalidateCompositedPlane();
    render::SRECT dirty[DisplayList::kMaxUpdateRects];
    const bool fresh = !m_displayContext;
    if (m_displayList->computeUpdateRects(dirty) == 0 && !fresh)
        return;
    m_client->beginPaint();
    if (m_displayContext && !m_displayContext->keepsFrame())
        m_displayList->invalidateAll();
    if (updateDisplaySize(true))
        present();
    m_displayList->clearUpdateRects();
    // What the draw walk found for script waits until the picture is out.
    if (m_player)
        sendQueuedPaintEvents(*m_player);
}

void View::present()
{
    if (m_displayContext && validSurface(*m_displayContext))
        m_displayContext->present();
}

} // namespace coreplayer
