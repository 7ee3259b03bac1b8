#pragma once
// A server a test starts on a loopback port (nginx, openssl s_server, socat,
// a Python server): a ChildProcess given its command for a free port, and
// waited for, at most a bound, until a TCP connect to the port succeeds.
// Five ports are tried, since another program may bind the one asked for
// before the server does. A server that does not answer within the bound
// fails the test with a message naming it and its port; the fixture's port()
// is then 0. Destroying the server stops it (ChildProcess).

#include "tests/support/ChildProcess.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/socket.h>

namespace qx::test {

// How long a server may take to answer on its port.
inline constexpr Milliseconds kServerStartBound { 10000 };

// Fills 'address' with host:port ('host' a numeric IPv4 or IPv6 address);
// returns its length.
socklen_t loopbackAddress(const char* host, uint16_t port, sockaddr_storage& address);
// A free TCP port of 'host' ("127.0.0.1" or "::1") at the time of asking.
uint16_t freePort(const char* host);
// Whether a TCP connect to host:port succeeds now (the probe closes at once).
bool connects(const char* host, uint16_t port);

struct LoopbackServerOptions {
    const char* host = "127.0.0.1";
    // A port of the server's own instead of free ones (tried once); a server
    // that cannot take it leaves port() 0 without failing the test.
    uint16_t fixedPort = 0;
    Milliseconds bound = kServerStartBound;
};

class LoopbackServer {
public:
    using Command = std::function<ChildOptions(uint16_t port)>;

    explicit LoopbackServer(const Command& command, LoopbackServerOptions options = {});
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t port() const { return m_port; }
    // Why it did not start.
    const std::string& failure() const { return m_failure; }
    // The running server (null when it did not start).
    ChildProcess* process() const { return m_process.get(); }
    // Stops the server (also done by the destructor).
    void stop() { m_process.reset(); }

private:
    std::unique_ptr<ChildProcess> m_process;
    uint16_t m_port = 0;
    std::string m_failure;
};

} // namespace qx::test
