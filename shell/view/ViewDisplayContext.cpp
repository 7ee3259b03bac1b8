/*
 * Picks the display context for a rendering engine: the matching GL context is tried first, and a
 * failure there drops through to a software context. That one gets its screen store from the maker
 * built here, which ties each store to the shared upload holder.
 */
#include "shell/view/ViewDisplayContext.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/events/view/View.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "shell/view/StageGlContexts.h"

namespace shell {

namespace {
constexpr int32_t kGPUEngine = 3;
constexpr int32_t kDirectEngine = 4;
}

coreplayer::SoftwareDisplayContext::ScreenStoreMaker screenStoreMaker(const ScreenUploads& uploads)
{
    return [uploads](base::SpinLock& lock, int32_t width, int32_t height, int32_t format) -> std::unique_ptr<render::LockablePixelStore> {
        auto store = std::make_unique<IOSTextureStore>(lock, width, height, format, IOSTextureStore::kScreenFlags);
        if (!store->initialise())
            return nullptr;
        if (uploads) {
            // The store's callback keeps its own share of the holder, so the holder lives as long
            // as the callback. The function inside is tested at each call because it can be set or
            // emptied after the store was made.
            store->setUpload([uploads](const render::LockablePixelStore& screen, const uint8_t* firstRow, int32_t y0, int32_t y1) {
                if (*uploads)
                    (*uploads)(screen, firstRow, y0, y1);
            });
        }
        return store;
    };
}

coreplayer::DisplayContext* displayContextForEngine(coreplayer::View* view, int32_t renderingEngineType,
    const render::SRECT& size, const ScreenUploads& uploads, bool gl, const eagl::EaglWindow* window)
{
    if (!view || !view->player() || size.isEmpty())
        return nullptr;
    // Without GL the GL engines fall back to software.
    const int32_t width = size.xmax - size.xmin, height = size.ymax - size.ymin;
    if (renderingEngineType == kDirectEngine && gl) {
        if (coreplayer::DisplayContext* direct = makeDirectDisplayContext(*view, width, height, window))
            return direct;
    }
    if (renderingEngineType == kGPUEngine && gl) {
        if (coreplayer::DisplayContext* made = makeGpuDisplayContext(*view, width, height, window))
            return made;
    }
    auto context = std::make_unique<coreplayer::SoftwareDisplayContext>(view, coreplayer::globalsOf(*view->player()).pixelStoreLock(),
        width, height, screenStoreMaker(uploads));
    // The software context can exist without a usable screen, so the screen is checked before the
    // context is given out. On null the unique_ptr destroys the context.
    render::LockablePixelStore* screen = context->getScreenSurface();
    if (!screen || !screen->isValid())
        return nullptr;
    return context.release();
}

} // namespace shell
