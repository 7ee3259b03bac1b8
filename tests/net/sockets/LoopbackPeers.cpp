/*
 * Provides the peers that socket tests connect to, in two ways. Echo and other server programs are
 * child processes, started by LoopbackServer from a command built for the port it passes in.
 * Listeners are made in this process: bound to a free port, then optionally filled with
 * connections nobody accepts, so that a later connect hangs. Failures are not thrown here but show
 * as port 0 or descriptor -1, which callers check first.
 */
#include "tests/net/sockets/LoopbackPeers.h"

#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace qnet::testing {

namespace {

bool isIPv6(const char* host) { return std::strchr(host, ':') != nullptr; }

// A socket bound to 'host' at a free port (its address in 'address'), or -1.
int boundSocket(const char* host, sockaddr_storage& address, socklen_t& length)
{
    length = qx::test::loopbackAddress(host, 0, address);
    int descriptor = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    if (bind(descriptor, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        close(descriptor);
        return -1;
    }
    // Port 0 let the kernel choose, so the real port is known only after asking for it.
    getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
    return descriptor;
}

uint16_t portOf(const sockaddr_storage& address)
{
    return ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(address).sin6_port
                                              : reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

} // namespace

bool SocatEcho::available()
{
    return access("/usr/bin/socat", X_OK) == 0;
}

SocatEcho::SocatEcho(const char* host)
{
    if (!available())
        return;
    // socat separates the parts of an address with colons, so an IPv6 literal needs brackets.
    const std::string bind = isIPv6(host) ? "[" + std::string(host) + "]" : std::string(host);
    const std::string family = isIPv6(host) ? "TCP6-LISTEN:" : "TCP4-LISTEN:";
    m_server = std::make_unique<qx::test::LoopbackServer>(
        [&](uint16_t port) {
            // fork lets one socat serve several connections, PIPE sends what it reads back, and -T
            // 30 ends a connection after 30 s of silence.
            return qx::test::ChildOptions { .argv = { "/usr/bin/socat", "-T", "30",
                family + std::to_string(port) + ",bind=" + bind + ",reuseaddr,fork,nodelay", "PIPE" } };
        },
        qx::test::LoopbackServerOptions { .host = host });
}

SpawnedServer::SpawnedServer(const std::function<std::vector<std::string>(uint16_t port)>& command, const std::string& folder)
    // Their connection reports would fill the test's output.
    : m_server([&](uint16_t port) {
        return qx::test::ChildOptions { .argv = command(port), .folder = folder, .output = qx::test::ChildOutput::Discard };
    })
{
}

Listener::Listener(const char* host, bool fillBacklog)
{
    sockaddr_storage address;
    socklen_t length;
    int descriptor = boundSocket(host, address, length);
    if (descriptor < 0)
        return;
    // Linux still queues one connection with a backlog of 0; the first filler takes that place.
    if (listen(descriptor, fillBacklog ? 0 : 16) != 0) {
        close(descriptor);
        return;
    }
    // Set only once listening works, so a failed listener keeps -1 and port 0.
    m_descriptor = descriptor;
    m_port = portOf(address);
    if (!fillBacklog)
        return;
    // Non-blocking fillers: the first completes into the queue, the rest stay pending.
    for (int& filler : m_fillers) {
        filler = socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (filler >= 0)
            connect(filler, reinterpret_cast<sockaddr*>(&address), length);
    }
    // Gives the fillers time to settle; a test connecting sooner could take the free place itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

Listener::~Listener()
{
    for (int filler : m_fillers) {
        if (filler >= 0)
            close(filler);
    }
    if (m_descriptor >= 0)
        close(m_descriptor);
}

bool Listener::hasPendingConnection() const
{
    pollfd waited { m_descriptor, POLLIN, 0 };
    // A listening socket polls readable while its queue holds a connection. poll ignores a
    // descriptor of -1, so a failed listener answers false.
    return poll(&waited, 1, 0) == 1 && (waited.revents & POLLIN);
}

} // namespace qnet::testing
