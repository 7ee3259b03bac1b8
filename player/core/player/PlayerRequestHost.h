#pragma once
// What the player's URL requests and their streams ask of it, answered by
// the player: its PlayerRequests holds one.

#include "player/core/requests/RequestHost.h"

namespace coreplayer {

class CorePlayer;

class PlayerRequestHost final : public RequestHost {
public:
    explicit PlayerRequestHost(CorePlayer& player) : m_player(player) { }

    // ---- StreamHost ----
    ASyncOwner& asyncOwner() override;
    CTGlobals& globals() override;
    PlayerSecurity& security() override;
    KKgc::GC* gc() override;
    PlayerOxmCore* oxmCore() override;
    int contentVersion() const override;
    bool isClosing() const override;
    void debuggerNotifyURL(std::string_view url, std::string_view contextURL, int messageId) override;

    // ---- RequestHost ----
    const RootMovie& rootMovie() const override;
    void unloadLevel(int32_t level) override;
    void resolveURL(UrlResolution& out, std::string_view url, SecurityContext* context) override;
    void resolveURLForNavigation(UrlResolution& out, std::string_view url, SecurityContext* context) override;
    const std::string& basePath() const override;
    void openURLInSystem(const URLRequest& request) override;
    DebuggerConnection* debuggerConnection() const override;
    bool contentAborted() const override;
    bool checkContentAborted() override;
    bool quitSent() const override;

private:
    CorePlayer& m_player;
};

} // namespace coreplayer
