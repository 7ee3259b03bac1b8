/*
 * Starts a server on a loopback port and keeps it only once a TCP connect to it has succeeded.
 * Each try picks a port, builds the command for it, launches the child and probes until a connect
 * succeeds, the child ends or the bound passes. Port and process are stored together on success
 * alone, so after construction port 0 goes with a null process.
 */
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qx::test {

socklen_t loopbackAddress(const char* host, uint16_t port, sockaddr_storage& address)
{
    std::memset(&address, 0, sizeof address);
    if (std::strchr(host, ':')) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&address);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        inet_pton(AF_INET6, host, &a->sin6_addr);
        return sizeof *a;
    }
    auto* a = reinterpret_cast<sockaddr_in*>(&address);
    a->sin_family = AF_INET;
    a->sin_port = htons(port);
    inet_pton(AF_INET, host, &a->sin_addr);
    return sizeof *a;
}

uint16_t freePort(const char* host)
{
    sockaddr_storage address;
    // Port 0 lets the kernel choose an unused port at bind; getsockname then reads the choice
    // back.
    socklen_t length = loopbackAddress(host, 0, address);
    const int descriptor = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return 0;
    uint16_t port = 0;
    if (bind(descriptor, reinterpret_cast<sockaddr*>(&address), length) == 0
        && getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                                                   : reinterpret_cast<sockaddr_in&>(address).sin_port);
    // The port must be released here, or the server could not bind it.
    close(descriptor);
    return port;
}

bool connects(const char* host, uint16_t port)
{
    sockaddr_storage target;
    const socklen_t length = loopbackAddress(host, port, target);
    const int probe = socket(target.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const bool ok = connect(probe, reinterpret_cast<sockaddr*>(&target), length) == 0;
    close(probe);
    return ok;
}

LoopbackServer::LoopbackServer(const Command& command, LoopbackServerOptions options)
{
    const std::string host = options.host;
    for (int tries = 0; tries < (options.fixedPort ? 1 : 5) && m_port == 0; ++tries) {
        const uint16_t port = options.fixedPort ? options.fixedPort : freePort(options.host);
        if (port == 0) {
            m_failure = "no free port on " + host;
            continue;
        }
        auto process = std::make_unique<ChildProcess>(command(port));
        if (!process->started()) {
            m_failure = process->failure();
            break;   // the same command would fail again
        }
        const std::string what = process->name() + " to answer on " + host + ":" + std::to_string(port);
        if (process->waitUntil([&] { return connects(options.host, port); }, options.bound, what)) {
            m_process = std::move(process);
            m_port = port;
            m_failure.clear();
            return;
        }
        // Copied now, since 'process' is destroyed, and its child stopped, when this try ends.
        m_failure = process->failure();
        // One that ended may have lost its port to another program; one
        // that still runs without answering would not answer elsewhere.
        if (process->running())
            break;
    }
    // With a fixed port the reason stays in failure() alone, for the caller to judge.
    if (!options.fixedPort)
        ADD_FAILURE() << m_failure;
}

} // namespace qx::test
