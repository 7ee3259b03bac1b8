#pragma once
// The TLS side of the socket tests: certificates made fresh in a folder
// (make_test_certs.py) and the Python TLS server (tls_test_server.py) on a
// free loopback port, stopped with the fixture. The test CA is trusted
// through the TLS trust-file setting for the fixture's life.

#include "tests/support/LoopbackServer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace coreplayer::test {

class TestCertificates {
public:
    // made() is false when the certificates could not be made.
    explicit TestCertificates(const std::filesystem::path& folder);
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    bool made() const { return m_made; }
    const std::filesystem::path& folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
    bool m_made = false;
};

class TlsTestServer {
public:
    // 'mode': "echo", "tls1" or "half"; 'name' one of the certificates.
    // port() is 0 when the server could not be started.
    TlsTestServer(const TestCertificates& certificates, const std::string& mode, const std::string& name);
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    uint16_t port() const { return m_server->port(); }
    // "half": whether the first half of the record has been sent; lets
    // the rest of it go.
    bool halfSent() const;
    void release() const;

private:
    std::filesystem::path m_go;
    std::unique_ptr<qx::test::LoopbackServer> m_server;
};

} // namespace coreplayer::test
