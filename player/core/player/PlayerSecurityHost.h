#pragma once
// What the player's security asks of it, answered by the player: its
// collector and state, its URL resolution and host page, its debugger, the
// local-security notice, the stored settings and the settings page, which it
// opens through its URL requests.

#include "player/core/security/SecurityHost.h"

namespace coreplayer {

class CorePlayer;

class PlayerSecurityHost final : public SecurityHost {
public:
    explicit PlayerSecurityHost(CorePlayer& player) : m_player(player) { }

    KKgc::GC* collector() const override;
    bool closingOrAborted() const override;
    int contentVersion() const override;
    bool isRootPlayer() const override;
    void resolveURL(UrlResolution& out, std::string_view url, SecurityContext* context) override;
    void resolveURLForNavigation(UrlResolution& out, std::string_view url, SecurityContext* context) override;
    void queryHostPageURL(int& status, std::string& url, bool second) override;
    DebuggerConnection* debuggerConnection() const override;
    void debuggerNotifyURL(std::string_view url, std::string_view contextURL, int messageId) override;
    int localSecurityNotice(const std::string& path, const std::string& other, bool otherIsLocal) override;
    void rememberLocalSecurityPath(std::string_view path, int64_t timeMs) override;
    int64_t nowMs() const override;
    std::string deviceLanguageCode() const override;
    void openSettingsPage(const std::string& url) override;
    std::optional<std::string> settingsHostCommand(int32_t value, const std::string* text) override;

private:
    CorePlayer& m_player;
};

} // namespace coreplayer
