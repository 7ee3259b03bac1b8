#pragma once
// Loopback peers of the socket tests: a socat echo started on a free port
// (and stopped by its process id), and plain listeners made here.

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qnet::testing {

// A free TCP port of 'host' ("127.0.0.1" or "::1") at the time of asking.
uint16_t freePort(const char* host);

// Whether a TCP connect to host:port succeeds now (the probe closes at once).
bool connects(const char* host, uint16_t port);

// Waits up to 'steps' times 10 ms for a server just spawned as 'pid' to
// answer; true when it does. A server that ends meanwhile is reaped, one
// that never answers is stopped and reaped.
bool awaitSpawnedServer(pid_t pid, int steps, const std::function<bool()>& answers);

// socat echoing every connection back, bound to one loopback address.
class SocatEcho {
public:
    // Starts socat on 'host'; port() is 0 when it could not be started.
    explicit SocatEcho(const char* host);
    ~SocatEcho();
    SocatEcho(const SocatEcho&) = delete;
    SocatEcho& operator=(const SocatEcho&) = delete;

    uint16_t port() const { return m_port; }
    static bool available();

private:
    pid_t m_pid = -1;
    uint16_t m_port = 0;
};

// A server program on a free port of 127.0.0.1: 'command' gives its words
// for a port; it runs in 'folder' (when given) with its output dropped, and
// is stopped by its process id. port() is 0 when it could not be started.
class SpawnedServer {
public:
    SpawnedServer(const std::function<std::vector<std::string>(uint16_t port)>& command, const std::string& folder = {});
    ~SpawnedServer();
    SpawnedServer(const SpawnedServer&) = delete;
    SpawnedServer& operator=(const SpawnedServer&) = delete;

    uint16_t port() const { return m_port; }

private:
    pid_t m_pid = -1;
    uint16_t m_port = 0;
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
