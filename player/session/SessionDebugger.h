#pragma once
// The debugger of a session's player, when the host configured one: the
// settings written into the player's store, the shared connection, the
// player's PlayerDebugger, and the host hooks: the host prompt answers
// "debuggerMachine" once (a second prompt in the same loop cancels), and
// listening waits a minute of the player's clock with a count-down line a
// second and the player's one-line alerts.

#include "services/debugger/connection/DebuggerPlayers.h"
#include "services/debugger/player/DebuggerSetup.h"
#include "services/debugger/player/PlayerDebugger.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace coreplayer {

class CTPlayer;

class SessionDebugger final : public services::debugger::PlayerDebuggerHost {
public:
    using LineSink = std::function<void(std::string_view line)>;

    // 'log' (may be empty) gets the listen wait's count-down lines.
    SessionDebugger(CTPlayer& player, services::debugger::DebuggerSetup setup, LineSink log);
    ~SessionDebugger() override;

    services::debugger::PlayerDebugger& debugger() { return *m_debugger; }
    void setRootUrl(std::string url) { m_rootUrl = std::move(url); }

    bool debuggingEnabled() override { return true; }
    DebuggerSettings readSettings() override;
    void writeSettings(const DebuggerSettings& settings) override;
    std::optional<std::string> promptHost() override;
    int listenForDebugger(const std::string& address, uint16_t port) override;
    int32_t contentVersion() override;
    std::string rootUrl() override { return m_rootUrl; }

private:
    CTPlayer& m_player;
    services::debugger::DebuggerSetup m_setup;
    LineSink m_log;
    services::debugger::DebuggerPlayers m_players;
    std::unique_ptr<services::debugger::PlayerDebugger> m_debugger;
    std::string m_rootUrl;
    bool m_prompted = false;
};

} // namespace coreplayer
