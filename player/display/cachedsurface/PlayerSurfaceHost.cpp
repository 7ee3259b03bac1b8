/*
 * Passes the cached surfaces' questions on to the player and holds only a reference to it, so the
 * player must outlive this host.
 */
#include "player/display/cachedsurface/PlayerSurfaceHost.h"

#include "player/core/player/CorePlayer.h"
#include "player/core/services/ConsoleMessages.h"

namespace coreplayer {

int32_t PlayerSurfaceHost::contentVersion() const { return m_player.contentVersion(); }

bool PlayerSurfaceHost::isBitmapSizeValid(int64_t width, int64_t height)
{
    return m_player.isBitmapSizeValid(width, height);
}

void PlayerSurfaceHost::consoleWarning(int id, const std::vector<std::string>& texts)
{
    // Without a debugger connection the warning is dropped.
    if (DebuggerConnection* debugger = m_player.debuggerConnection())
        debugger->sendMessage(id, texts);
}

} // namespace coreplayer
