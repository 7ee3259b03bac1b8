#pragma once
// The test's end of a loopback connection: writing bytes to the player's
// side and taking what it has sent, never waiting.

#include <gtest/gtest.h>

#include <poll.h>
#include <string>
#include <sys/socket.h>

namespace coreplayer::test {

inline void sendAll(int peer, const std::string& bytes)
{
    ASSERT_EQ(::send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
}

// Everything the peer side has received so far, without waiting; 'ended'
// (when given) is set once the other side has closed.
inline std::string received(int peer, bool* ended = nullptr)
{
    std::string out;
    char buffer[4096];
    for (;;) {
        pollfd waited {peer, POLLIN, 0};
        if (poll(&waited, 1, 0) != 1)
            return out;
        ssize_t count = ::recv(peer, buffer, sizeof buffer, 0);
        if (count <= 0) {
            if (ended)
                *ended = true;
            return out;
        }
        out.append(buffer, size_t(count));
    }
}

} // namespace coreplayer::test
