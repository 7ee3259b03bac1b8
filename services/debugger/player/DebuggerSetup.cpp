/*
 * Turns a host's command-line values into a DebuggerSetup. readDebuggerOptions refuses both
 * options together, then passes the one given to the connect or listen function, which checks its
 * input before it writes to the setup.
 */
#include "services/debugger/player/DebuggerSetup.h"

#include <charconv>

namespace services::debugger {

bool debuggerConnectSetup(const std::string& text, DebuggerSetup& setup)
{
    std::string host = text;
    uint16_t port = DebuggerSetup::kConnectPort;
    // Split at the last colon: "localhost:8000" gives localhost and 8000, and text without a colon
    // is all host with the default port.
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        host = text.substr(0, colon);
        uint32_t value = 0;
        const char* first = text.data() + colon + 1;
        const char* last = text.data() + text.size();
        const auto [end, error] = std::from_chars(first, last, value);
        // The digits must fill the rest of the text: "host:" fails to parse, "host:80x" stops
        // early, and "host:70000" parses but is out of range.
        if (error != std::errc() || end != last || value < 1 || value > 65535)
            return false;
        port = uint16_t(value);
    }
    if (host.empty())
        return false;
    setup.settings = {};
    setup.settings.localhost = host == "localhost";
    setup.settings.machine = setup.settings.localhost ? std::string() : host;
    setup.settings.dontShow = true;
    setup.connectPort = port;
    return true;
}

bool debuggerListenSetup(int64_t port, DebuggerSetup& setup)
{
    if (port < 0 || port > 65535)
        return false;
    setup.settings = {};
    setup.settings.localhost = false;
    setup.settings.dontShow = true;
    setup.settings.listenForConnection = true;
    setup.settings.port = int32_t(port);
    return true;
}

std::string readDebuggerOptions(const std::optional<std::string>& connect, const std::optional<std::string>& listen,
                                std::optional<DebuggerSetup>& out)
{
    // Cleared first, so a refusal never leaves an earlier setup behind.
    out.reset();
    if (connect && listen)
        return "--debugger and --debug-listen exclude each other";
    if (connect) {
        DebuggerSetup setup;
        if (!debuggerConnectSetup(*connect, setup))
            return "--debugger takes HOST or HOST:PORT (PORT 1 to 65535), not '" + *connect + "'";
        out = std::move(setup);
    }
    if (listen) {
        // Signed and wide, so that -5 or 70000 still parses and is then refused by the range check
        // in debuggerListenSetup.
        int64_t port = -1;
        const auto [end, error] = std::from_chars(listen->data(), listen->data() + listen->size(), port);
        DebuggerSetup setup;
        if (error != std::errc() || end != listen->data() + listen->size() || !debuggerListenSetup(port, setup))
            return "--debug-listen takes a port, 0 to 65535 (0: 7936), not '" + *listen + "'";
        out = std::move(setup);
    }
    return {};
}

} // namespace services::debugger
