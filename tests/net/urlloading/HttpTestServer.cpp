#include "tests/net/urlloading/HttpTestServer.h"

#include "tests/net/sockets/LoopbackPeers.h"

#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace qnet::testing {

HttpTestServer::HttpTestServer(const std::string& script, const std::filesystem::path& folder,
    const std::string& certificate, const std::string& key)
    : m_control(folder)
    , m_tls(!certificate.empty())
{
    std::filesystem::create_directories(m_control);
    std::ofstream(m_control / "requests.txt", std::ios::trunc).close();
    const std::string control = m_control.string();
    for (int tries = 0; tries < 5 && m_port == 0; ++tries) {
        const uint16_t port = freePort("127.0.0.1");
        if (port == 0)
            continue;
        const std::string portText = std::to_string(port);
        std::vector<const char*> argv = { "python3", script.c_str(), portText.c_str(), control.c_str() };
        if (m_tls)
            argv.insert(argv.end(), { certificate.c_str(), key.c_str() });
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawnp(&pid, "python3", nullptr, nullptr, const_cast<char**>(argv.data()), environ) != 0)
            continue;
        if (awaitSpawnedServer(pid, 500, [&] { return connects("127.0.0.1", port); })) {
            m_pid = pid;
            m_port = port;
        }
    }
}

HttpTestServer::~HttpTestServer()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

std::string HttpTestServer::url(const std::string& path, const std::string& host) const
{
    return std::string(m_tls ? "https://" : "http://") + host + ":" + std::to_string(m_port) + path;
}

void HttpTestServer::setPolicy(const std::string& host, const std::string& policy) const
{
    std::ofstream(m_control / ("policy-" + host + ".xml"), std::ios::binary) << policy;
}

void HttpTestServer::holdPolicy(const std::string& host) const { std::ofstream(m_control / ("hold-" + host)).close(); }

void HttpTestServer::releasePolicy(const std::string& host) const
{
    std::filesystem::remove(m_control / ("hold-" + host));
}

void HttpTestServer::go() const { std::ofstream(m_control / "go").close(); }

std::vector<std::string> HttpTestServer::requests() const
{
    std::vector<std::string> lines;
    std::ifstream in(m_control / "requests.txt");
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string HttpTestServer::pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 255);
    return bytes;
}

} // namespace qnet::testing
