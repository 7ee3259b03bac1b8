#pragma once
// Debian's relay server (coturn, without credentials) on a port of 127.0.0.1
// free for UDP and TCP, relaying on 127.0.0.1, with its files in the test's folder;
// ready once it answers a Binding request. The relay client asks for no
// permissions, so the server runs with its permission check off
// (--server-relay).

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace turntest {

// A UDP socket on 127.0.0.1 and a free port, or -1.
inline int boundUdpSocket(uint16_t* port)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        if (s >= 0)
            ::close(s);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return s;
}

// A port of 127.0.0.1 free for UDP and for TCP alike (the server listens
// on both), or 0.
inline uint16_t freeUdpAndTcpPort()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        uint16_t port = 0;
        const int udp = boundUdpSocket(&port);
        if (udp < 0)
            return 0;
        const int tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool both = tcp >= 0 && bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (tcp >= 0)
            ::close(tcp);
        ::close(udp);
        if (both)
            return port;
    }
    return 0;
}

struct RelayServer {
    // On 'wanted' (0: a free port).
    explicit RelayServer(uint16_t wanted = 0)
    {
        folder = qx::test::temporaryPath("coturn");
        std::filesystem::create_directories(folder);
        port = wanted ? wanted : freeUdpAndTcpPort();
        process = std::make_unique<qx::test::ChildProcess>(qx::test::ChildOptions {
            .argv = { "/usr/bin/turnserver", "-n", "--no-auth", "--listening-ip", "127.0.0.1", "--relay-ip", "127.0.0.1",
                      "--listening-port", std::to_string(port), "--min-port", "40000", "--max-port", "60000", "--no-tls", "--no-dtls",
                      "--no-cli", "--allow-loopback-peers", "--server-relay", "--log-file", "stdout", "--simple-log",
                      "--db", folder + "/turndb", "--pidfile", folder + "/turnserver.pid" },
            .folder = folder,
            .output = qx::test::ChildOutput::Capture });
        uint16_t own = 0;
        const int s = boundUdpSocket(&own);
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A Binding request: type 1, no attributes, the magic cookie.
        const uint8_t binding[20] = { 0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
        ready = s >= 0 && process->waitUntil([&] {
            uint8_t reply[512];
            pollfd p { s, POLLIN, 0 };
            return sendto(s, binding, sizeof binding, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == ssize_t(sizeof binding) &&
                   poll(&p, 1, 100) == 1 && recv(s, reply, sizeof reply, 0) >= 20 && reply[0] == 0x01 && reply[1] == 0x01;
        }, qx::test::Milliseconds(10000), "the relay server answering");
        if (s >= 0)
            ::close(s);
    }

    std::string folder;
    uint16_t port = 0;
    std::unique_ptr<qx::test::ChildProcess> process;
    bool ready = false;
};

} // namespace turntest
