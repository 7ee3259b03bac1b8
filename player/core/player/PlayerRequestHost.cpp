#include "player/core/player/PlayerRequestHost.h"

#include "player/core/movie/MovieLevels.h"
#include "player/core/player/CorePlayer.h"

namespace coreplayer {

ASyncOwner& PlayerRequestHost::asyncOwner() { return m_player; }
CTGlobals& PlayerRequestHost::globals() { return m_player.globals(); }
PlayerSecurity& PlayerRequestHost::security() { return m_player.security(); }
KKgc::GC* PlayerRequestHost::gc() { return m_player.gc(); }
PlayerOxmCore* PlayerRequestHost::oxmCore() { return m_player.oxmCore(); }
int PlayerRequestHost::contentVersion() const { return m_player.contentVersion(); }
bool PlayerRequestHost::isClosing() const { return m_player.isClosing(); }

void PlayerRequestHost::debuggerNotifyURL(std::string_view url, std::string_view contextURL, int messageId)
{
    m_player.debuggerNotifyURL(url, contextURL, messageId);
}

const RootMovie& PlayerRequestHost::rootMovie() const { return m_player.rootMovie(); }
void PlayerRequestHost::unloadLevel(int32_t level) { m_player.levels().unload(level); }

void PlayerRequestHost::resolveURL(UrlResolution& out, std::string_view url, SecurityContext* context)
{
    m_player.resolveURL(out, url, context);
}

void PlayerRequestHost::resolveURLForNavigation(UrlResolution& out, std::string_view url, SecurityContext* context)
{
    m_player.resolveURLForNavigation(out, url, context);
}

const std::string& PlayerRequestHost::basePath() const { return m_player.basePath(); }
void PlayerRequestHost::openURLInSystem(const URLRequest& request) { m_player.openURLInSystem(request); }
DebuggerConnection* PlayerRequestHost::debuggerConnection() const { return m_player.debuggerConnection(); }
bool PlayerRequestHost::contentAborted() const { return m_player.contentAborted(); }
bool PlayerRequestHost::checkContentAborted() { return m_player.checkContentAborted(); }
bool PlayerRequestHost::quitSent() const { return m_player.quitSent(); }

} // namespace coreplayer
