#pragma once
// Loopback peers of the socket tests: a socat echo started on a free port,
// other server programs, and plain listeners made here.

#include "tests/support/LoopbackServer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qnet::testing {

using qx::test::connects;
using qx::test::freePort;

// socat echoing every connection back, bound to one loopback address.
class SocatEcho {
public:
    // Starts socat on 'host'; port() is 0 when it could not be started.
    explicit SocatEcho(const char* host);

    uint16_t port() const { return m_server ? m_server->port() : 0; }
    static bool available();

private:
    std::unique_ptr<qx::test::LoopbackServer> m_server;
};

// A server program on a free port of 127.0.0.1: 'command' gives its words
// for a port; it runs in 'folder' (when given) with its output dropped.
// port() is 0 when it could not be started.
class SpawnedServer {
public:
    SpawnedServer(const std::function<std::vector<std::string>(uint16_t port)>& command, const std::string& folder = {});

    uint16_t port() const { return m_server.port(); }

private:
    qx::test::LoopbackServer m_server;
};

// A listener on a loopback address and a free port; -1 when it failed.
// With 'fillBacklog' its accept queue is made full, so that a further
// connect to it stays pending.
class Listener {
public:
    Listener(const char* host, bool fillBacklog);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int descriptor() const { return m_descriptor; }
    uint16_t port() const { return m_port; }
    // True when a connection waits to be accepted (never blocks).
    bool hasPendingConnection() const;

private:
    int m_descriptor = -1;
    uint16_t m_port = 0;
    int m_fillers[4] = { -1, -1, -1, -1 };
};

} // namespace qnet::testing
