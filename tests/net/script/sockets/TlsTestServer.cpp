#include "tests/net/script/sockets/TlsTestServer.h"

#include "platform/tls/TlsChannel.h"
#include "tests/net/sockets/LoopbackPeers.h"

#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace coreplayer::test {

namespace {

bool run(const char* const* argv)
{
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TestCertificates::TestCertificates(const std::filesystem::path& folder) : m_folder(folder)
{
    std::filesystem::create_directories(folder);
    const std::string folderText = folder.string();
    const char* argv[] = { "python3", TLS_TEST_CERTS, folderText.c_str(), nullptr };
    m_made = run(argv) && std::filesystem::exists(folder / "ca.pem");
    if (m_made)
        platform::setTlsTrustFile((folder / "ca.pem").string());
}

TestCertificates::~TestCertificates() { platform::setTlsTrustFile(""); }

TlsTestServer::TlsTestServer(const TestCertificates& certificates, const std::string& mode, const std::string& name)
    : m_go(certificates.folder() / ("go-" + mode + "-" + name))
{
    std::filesystem::remove(m_go);
    std::filesystem::remove(m_go.string() + ".sent");
    const std::string cert = (certificates.folder() / (name + ".pem")).string();
    const std::string key = (certificates.folder() / (name + ".key")).string();
    const std::string go = m_go.string();
    for (int tries = 0; tries < 5 && m_port == 0; ++tries) {
        const uint16_t port = qnet::testing::freePort("127.0.0.1");
        if (port == 0)
            continue;
        const std::string portText = std::to_string(port);
        const char* argv[] = { "python3", TLS_TEST_SERVER, portText.c_str(), mode.c_str(), cert.c_str(), key.c_str(),
            go.c_str(), nullptr };
        pid_t pid = -1;
        if (posix_spawnp(&pid, "python3", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            continue;
        if (qnet::testing::awaitSpawnedServer(pid, 500, [&] { return qnet::testing::connects("127.0.0.1", port); })) {
            m_pid = pid;
            m_port = port;
        }
    }
}

TlsTestServer::~TlsTestServer()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

bool TlsTestServer::halfSent() const { return std::filesystem::exists(m_go.string() + ".sent"); }

void TlsTestServer::release() const { std::ofstream(m_go).close(); }

} // namespace coreplayer::test
