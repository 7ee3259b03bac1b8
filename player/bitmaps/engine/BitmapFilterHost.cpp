#include "player/bitmaps/engine/BitmapFilterHost.h"

#include "player/core/player/PlayerFacts.h"
#include "render/bitmaps/core/LockablePixelStore.h"

namespace coreplayer {

int32_t BitmapFilterHost::contentVersion() const
{
    return m_owner.player ? contentVersionOf(*m_owner.player) : m_owner.contentVersion;
}

bool BitmapFilterHost::isBitmapSizeAllowed(int32_t width, int32_t height) const
{
    return m_owner.sizeAllowed(width, height);
}

std::unique_ptr<render::LockablePixelStore> BitmapFilterHost::createBitmapSurface(int32_t width, int32_t height, int32_t format,
                                                                          int32_t)
{
    if (width < 1 || height < 1)
        return nullptr;
    auto store = std::make_unique<render::CpuPixelStore>(m_owner.storeLock(), width, height, format);
    if (!store->isValid())
        return nullptr;
    return store;
}

} // namespace coreplayer
