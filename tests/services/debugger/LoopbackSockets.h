#pragma once
// The debugger's end in the tests and benchmarks: a listening socket on a
// free port of 127.0.0.1, and a bounded accept.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace services::debugger::testing {

inline sockaddr_in loopbackAddress(uint16_t port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A listening socket on 127.0.0.1 (its port in 'port'), or -1.
inline int listenOnLoopback(uint16_t& port, int backlog = 4)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopbackAddress(0);
    socklen_t length = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

// The accepted connection, or -1 when none came within 'boundMs'.
inline int acceptWithin(int listening, int boundMs)
{
    pollfd ready { listening, POLLIN, 0 };
    if (::poll(&ready, 1, boundMs) != 1)
        return -1;
    return ::accept(listening, nullptr, nullptr);
}

// The debugger's end: listens on a free loopback port and takes one player.
class LoopbackPeer {
public:
    static constexpr int kBoundMs = 10000;

    LoopbackPeer() { m_listen = listenOnLoopback(m_port); }
    ~LoopbackPeer()
    {
        closePeer();
        if (m_listen >= 0)
            ::close(m_listen);
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    bool listening() const { return m_listen >= 0; }
    uint16_t port() const { return m_port; }
    int peer() const { return m_peer; }
    // Waits at most kBoundMs for the player.
    bool accept()
    {
        m_peer = acceptWithin(m_listen, kBoundMs);
        return m_peer >= 0;
    }
    bool write(const uint8_t* bytes, size_t length)
    {
        return ::send(m_peer, bytes, length, MSG_NOSIGNAL) == ssize_t(length);
    }
    void closePeer()
    {
        if (m_peer >= 0)
            ::close(m_peer);
        m_peer = -1;
    }

private:
    int m_listen = -1;
    int m_peer = -1;
    uint16_t m_port = 0;
};

} // namespace services::debugger::testing
