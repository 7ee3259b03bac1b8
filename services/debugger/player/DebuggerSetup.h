#pragma once
// How a host configures a player's debugger: the settings it writes into
// the player's settings store, where connections go, where listening binds,
// and one pass of the host's run loop for the listen wait.

#include "player/core/player/DebuggerSettings.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace services::debugger {

struct DebuggerSetup {
    static constexpr uint16_t kConnectPort = 7935;
    static constexpr const char* kListenAddress = "127.0.0.1";

    coreplayer::DebuggerSettings settings;
    uint16_t connectPort = kConnectPort;
    std::string listenAddress = kListenAddress;
    // Between accepts while listening: the host's run loop (a manual
    // clock's step); empty for a clock that moves by itself.
    std::function<void()> listenIdle;
};

// "HOST" or "HOST:PORT" (PORT 1 to 65535, else 7935): connect to the
// debugger there ("localhost" is the localhost setting), no prompt. False
// for an empty host or a bad port.
bool debuggerConnectSetup(const std::string& text, DebuggerSetup& setup);
// Listen on 'port' (0: 7936) of 127.0.0.1 for the debugger. False for a
// port past 65535 or negative.
bool debuggerListenSetup(int64_t port, DebuggerSetup& setup);
// A host's --debugger HOST[:PORT] and --debug-listen PORT values (each may
// be absent): the setup in 'out' (none without either), or why they are
// refused (empty when they are not).
std::string readDebuggerOptions(const std::optional<std::string>& connect, const std::optional<std::string>& listen,
                                std::optional<DebuggerSetup>& out);

} // namespace services::debugger
