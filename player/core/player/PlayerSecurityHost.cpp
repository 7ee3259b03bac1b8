#include "player/core/player/PlayerSecurityHost.h"

#include "player/core/player/CorePlayer.h"
#include "player/core/player/SettingsManager.h"
#include "player/core/requests/PlayerRequests.h"

namespace coreplayer {

KKgc::GC* PlayerSecurityHost::collector() const { return m_player.gc(); }

bool PlayerSecurityHost::closingOrAborted() const { return m_player.isClosing() || m_player.contentAborted(); }

int PlayerSecurityHost::contentVersion() const { return m_player.contentVersion(); }

bool PlayerSecurityHost::isRootPlayer() const { return m_player.isRootPlayer(); }

void PlayerSecurityHost::resolveURL(UrlResolution& out, std::string_view url, SecurityContext* context)
{
    m_player.resolveURL(out, url, context);
}

void PlayerSecurityHost::resolveURLForNavigation(UrlResolution& out, std::string_view url, SecurityContext* context)
{
    m_player.resolveURLForNavigation(out, url, context);
}

void PlayerSecurityHost::queryHostPageURL(int& status, std::string& url, bool second)
{
    if (second)
        m_player.queryHostPageURL2(status, url);
    else
        m_player.queryHostPageURL(status, url);
}

DebuggerConnection* PlayerSecurityHost::debuggerConnection() const { return m_player.debuggerConnection(); }

void PlayerSecurityHost::debuggerNotifyURL(std::string_view url, std::string_view contextURL, int messageId)
{
    m_player.debuggerNotifyURL(url, contextURL, messageId);
}

int PlayerSecurityHost::localSecurityNotice(const std::string& path, const std::string& other, bool otherIsLocal)
{
    return m_player.localSecurityNotice(path, other, otherIsLocal);
}

void PlayerSecurityHost::rememberLocalSecurityPath(std::string_view path, int64_t timeMs)
{
    SettingsManager& settings = m_player.settingsManager();
    settings.setString("localSecPath", path);
    settings.setNumber("localSecPathTime", double(timeMs));
}

int64_t PlayerSecurityHost::nowMs() const { return m_player.clock().nowMs(); }

std::string PlayerSecurityHost::deviceLanguageCode() const { return m_player.deviceLanguageCode(); }

void PlayerSecurityHost::openSettingsPage(const std::string& url)
{
    m_player.requests().openURLInSystem(url.c_str(), "_blank", nullptr, 0, nullptr);
}

std::optional<std::string> PlayerSecurityHost::settingsHostCommand(int32_t value, const std::string* text)
{
    return m_player.settingsHostCommand(value, text);
}

} // namespace coreplayer
