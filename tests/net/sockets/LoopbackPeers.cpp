#include "tests/net/sockets/LoopbackPeers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qnet::testing {

namespace {

bool isIPv6(const char* host) { return std::strchr(host, ':') != nullptr; }

void loopbackAddress(const char* host, uint16_t port, sockaddr_storage& address, socklen_t& length)
{
    std::memset(&address, 0, sizeof address);
    if (isIPv6(host)) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&address);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        inet_pton(AF_INET6, host, &a->sin6_addr);
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&address);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        inet_pton(AF_INET, host, &a->sin_addr);
        length = sizeof *a;
    }
}

// A socket bound to 'host' at a free port (its address in 'address'), or -1.
int boundSocket(const char* host, sockaddr_storage& address, socklen_t& length)
{
    loopbackAddress(host, 0, address, length);
    int descriptor = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    if (bind(descriptor, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        close(descriptor);
        return -1;
    }
    getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
    return descriptor;
}

uint16_t portOf(const sockaddr_storage& address)
{
    return ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(address).sin6_port
                                              : reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

} // namespace

bool connects(const char* host, uint16_t port)
{
    sockaddr_storage target;
    socklen_t length;
    loopbackAddress(host, port, target, length);
    int probe = socket(target.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    bool ok = connect(probe, reinterpret_cast<sockaddr*>(&target), length) == 0;
    close(probe);
    return ok;
}

uint16_t freePort(const char* host)
{
    sockaddr_storage address;
    socklen_t length;
    int descriptor = boundSocket(host, address, length);
    if (descriptor < 0)
        return 0;
    uint16_t port = portOf(address);
    close(descriptor);
    return port;
}

bool awaitSpawnedServer(pid_t pid, int steps, const std::function<bool()>& answers)
{
    for (int wait = 0; wait < steps; ++wait) {
        if (answers())
            return true;
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return false;
}

bool SocatEcho::available()
{
    return access("/usr/bin/socat", X_OK) == 0;
}

SocatEcho::SocatEcho(const char* host)
{
    if (!available())
        return;
    for (int tries = 0; tries < 5 && m_port == 0; ++tries) {
        uint16_t port = freePort(host);
        if (port == 0)
            continue;
        std::string listen = std::string(isIPv6(host) ? "TCP6-LISTEN:" : "TCP4-LISTEN:") + std::to_string(port)
            + ",bind=" + (isIPv6(host) ? "[" + std::string(host) + "]" : std::string(host)) + ",reuseaddr,fork,nodelay";
        const char* argv[] = { "socat", "-T", "30", listen.c_str(), "PIPE", nullptr };
        pid_t pid = -1;
        if (posix_spawn(&pid, "/usr/bin/socat", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            continue;
        if (awaitSpawnedServer(pid, 300, [&] { return connects(host, port); })) {
            m_pid = pid;
            m_port = port;
        }
    }
}

SocatEcho::~SocatEcho()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

SpawnedServer::SpawnedServer(const std::function<std::vector<std::string>(uint16_t port)>& command, const std::string& folder)
{
    for (int tries = 0; tries < 5 && m_port == 0; ++tries) {
        const uint16_t port = freePort("127.0.0.1");
        if (port == 0)
            continue;
        std::vector<std::string> words = command(port);
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        // Their connection reports would fill the test's output.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (!folder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        pid_t pid = -1;
        const bool spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (spawned && awaitSpawnedServer(pid, 500, [&] { return connects("127.0.0.1", port); })) {
            m_pid = pid;
            m_port = port;
        }
    }
}

SpawnedServer::~SpawnedServer()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

Listener::Listener(const char* host, bool fillBacklog)
{
    sockaddr_storage address;
    socklen_t length;
    int descriptor = boundSocket(host, address, length);
    if (descriptor < 0)
        return;
    if (listen(descriptor, fillBacklog ? 0 : 16) != 0) {
        close(descriptor);
        return;
    }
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
    return poll(&waited, 1, 0) == 1 && (waited.revents & POLLIN);
}

} // namespace qnet::testing
