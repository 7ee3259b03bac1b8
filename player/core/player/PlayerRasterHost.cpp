#include "player/core/player/PlayerRasterHost.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"

namespace coreplayer {

int32_t PlayerRasterHost::contentVersion() const { return m_player.contentVersion(); }

bool PlayerRasterHost::isVersion8Content() const { return m_player.contentVersion() >= 8; }

void PlayerRasterHost::abortContent() { m_player.setContentAborted(); }

render::GradientRampCache* PlayerRasterHost::gradientRampCache() { return &m_player.gradientRampCache(); }

render::BitmapCache* PlayerRasterHost::bitmapCache() { return &m_player.bitmapCache(); }

platform::BackgroundThreadManager* PlayerRasterHost::backgroundThreads()
{
    return m_player.multicoreRenderingEnabled() ? m_player.globals().backgroundThreads() : nullptr;
}

bool PlayerRasterHost::multicoreRenderingEnabled() const { return m_player.multicoreRenderingEnabled(); }

} // namespace coreplayer
