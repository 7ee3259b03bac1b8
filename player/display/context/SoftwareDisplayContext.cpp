#include "player/display/context/SoftwareDisplayContext.h"

#include "player/display/context/DisplayGPULock.h"
#include "render/bitmaps/core/LockablePixelStore.h"

namespace coreplayer {

SoftwareDisplayContext::SoftwareDisplayContext(View* view, base::SpinLock& globalsLock, int32_t width, int32_t height,
                                               ScreenStoreMaker maker)
    : DisplayContext(view)
    , m_globalsLock(globalsLock)
    , m_maker(std::move(maker))
{
    resizeScreen(width, height);
}

SoftwareDisplayContext::~SoftwareDisplayContext() = default;

render::LockablePixelStore* SoftwareDisplayContext::getScreenSurface() { return m_screen.get(); }

bool SoftwareDisplayContext::resizeScreen(int32_t width, int32_t height)
{
    // The old store goes first: two screens of memory are never held.
    const int32_t format = m_screen ? m_screen->format() : render::kStoreArgbOpaque;
    m_screen.reset();
    if (m_maker)
        m_screen = m_maker(m_globalsLock, width, height, format);
    else
        m_screen = std::make_unique<render::CpuPixelStore>(m_globalsLock, width, height, format);
    return m_screen && m_screen->isValid();
}

void SoftwareDisplayContext::present()
{
    DisplayGPULockScope hold(lock(), DisplayGPULock::Reason::Presenting);
    ++m_presentCount;
    if (!m_presenter || !m_screen || !m_screen->lock(nullptr, 0))
        return;
    m_presenter(*m_screen, m_screen->getPixels());
    // Read, not drawn: nothing to write back or upload.
    m_screen->unlock(true);
}

render::LockablePixelStore* SoftwareDisplayContext::createSurface(int32_t width, int32_t height, int32_t format, int32_t flags)
{
    // A store in plain memory only where CPU memory is allowed; any other
    // request (a GPU-only one too) gets null before anything is allocated.
    if (!(flags & kSurfaceCpuAllowed) || (flags & kSurfaceGpuOnly))
        return nullptr;
    auto store = std::make_unique<render::CpuPixelStore>(m_globalsLock, width, height, format);
    return store->isValid() ? store.release() : nullptr;
}

} // namespace coreplayer
