#pragma once
// The Python HTTP server of the HTTP connection and download tests
// (http_test_server.py, whose paths its comment lists) on a free loopback
// port, with a control folder of its own; stopped with the fixture.

#include "tests/support/LoopbackServer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qnet::testing {

class HttpTestServer {
public:
    // 'script' is the server's path; with 'certificate' and 'key' (PEM
    // files) it speaks TLS. port() is 0 when it could not be started.
    HttpTestServer(const std::string& script, const std::filesystem::path& folder,
        const std::string& certificate = {}, const std::string& key = {});
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    uint16_t port() const { return m_server->port(); }
    // "http://HOST:PORT" + path ("https" for a TLS server).
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const;

    // The policy file served to requests naming 'host'.
    void setPolicy(const std::string& host, const std::string& policy) const;
    // Policy requests naming 'host' wait until released.
    void holdPolicy(const std::string& host) const;
    void releasePolicy(const std::string& host) const;
    // Lets /slowdata send its second half.
    void go() const;
    // "METHOD PATH HOST" per request so far.
    std::vector<std::string> requests() const;

    // The bytes /data and /status/N send: byte i is (i * 7 + i / 251) & 255.
    static std::string pattern(size_t size);

private:
    std::filesystem::path m_control;
    bool m_tls = false;
    std::unique_ptr<qx::test::LoopbackServer> m_server;
};

} // namespace qnet::testing
