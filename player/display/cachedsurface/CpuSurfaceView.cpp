/*
 * Makes a surface's pixel store in CPU memory with m_globalsLock, and answers null when the new
 * store does not report itself valid.
 */
#include "player/display/cachedsurface/BitmapSurfaceSource.h"

namespace coreplayer {

std::unique_ptr<render::LockablePixelStore> CpuSurfaceView::createBitmapSurface(int32_t width, int32_t height,
                                                                        int32_t format, int32_t)
{
    auto store = std::make_unique<render::CpuPixelStore>(m_globalsLock, width, height, format);
    if (!store->isValid())
        return nullptr;
    return store;
}

} // namespace coreplayer
