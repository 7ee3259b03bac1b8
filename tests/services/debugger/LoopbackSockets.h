#pragma once
// The debugger's end in the tests and benchmarks: a listening socket on a
// free port of 127.0.0.1, and a bounded accept.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

} // namespace services::debugger::testing
