/*
 * The test and the Python server signal each other through two files in the certificate folder,
 * whose names both derive from the mode and certificate name.
 */
#include "tests/net/script/sockets/TlsTestServer.h"

#include "platform/tls/TlsChannel.h"
#include "tests/support/ChildProcess.h"

#include <fstream>

namespace coreplayer::test {

TestCertificates::TestCertificates(const std::filesystem::path& folder) : m_folder(folder)
{
    std::filesystem::create_directories(folder);
    // A clean exit is not enough: ca.pem must exist too, or the trust setting is left alone.
    m_made = qx::test::runTool({ "python3", TLS_TEST_CERTS, folder.string() }).succeeded()
        && std::filesystem::exists(folder / "ca.pem");
    if (m_made)
        platform::setTlsTrustFile((folder / "ca.pem").string());
}

TestCertificates::~TestCertificates() { platform::setTlsTrustFile(""); }

TlsTestServer::TlsTestServer(const TestCertificates& certificates, const std::string& mode, const std::string& name)
    : m_go(certificates.folder() / ("go-" + mode + "-" + name))
{
    // Files left by an earlier run with the same mode and name would make halfSent() true too
    // early.
    std::filesystem::remove(m_go);
    std::filesystem::remove(m_go.string() + ".sent");
    const std::string cert = (certificates.folder() / (name + ".pem")).string();
    const std::string key = (certificates.folder() / (name + ".key")).string();
    const std::string go = m_go.string();
    // The lambda captures this constructor's locals by reference, so it must not be called after
    // the constructor returns.
    m_server = std::make_unique<qx::test::LoopbackServer>([&](uint16_t port) {
        return qx::test::ChildOptions { .argv = { "python3", TLS_TEST_SERVER, std::to_string(port), mode, cert, key, go } };
    });
}

bool TlsTestServer::halfSent() const { return std::filesystem::exists(m_go.string() + ".sent"); }

// Opening for output creates the file, empty; calling again only truncates it.
void TlsTestServer::release() const { std::ofstream(m_go).close(); }

} // namespace coreplayer::test
