#pragma once
// The Python socket policy server of the tests (socket_policy_server.py)
// on a free loopback port, plain or over TLS, stopped with the fixture.

#include "tests/support/LoopbackServer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {

class SocketPolicyServer {
public:
    // The server's certificate and key files (PEM); empty for a plain server.
    // With 'plainAnswer' set, a TLS server answers a connection that opens
    // without a TLS handshake in plain text, with that answer.
    struct TlsFiles {
        std::string certificate;
        std::string key;
        std::string plainAnswer;
    };

    // 'mode': "nul", "close", "hold" or "silent" (see the script), on a
    // free port, or on 'fixedPort' when it is not 0. port() is 0 when the
    // server could not be started.
    SocketPolicyServer(const std::filesystem::path& folder, const std::string& mode, const std::string& answer,
        uint16_t fixedPort = 0, const TlsFiles& tls = {});
    SocketPolicyServer(const SocketPolicyServer&) = delete;
    SocketPolicyServer& operator=(const SocketPolicyServer&) = delete;

    uint16_t port() const { return m_server->port(); }
    // The requests received, one hex line each.
    std::vector<std::string> requests() const;

private:
    std::filesystem::path m_log;
    std::unique_ptr<qx::test::LoopbackServer> m_server;
};

// The hex form of "<policy-file-request/>" and its NUL.
std::string policyRequestHex();

} // namespace coreplayer::test
