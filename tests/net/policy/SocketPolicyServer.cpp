#include "tests/net/policy/SocketPolicyServer.h"

#include "tests/net/sockets/LoopbackPeers.h"

#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace coreplayer::test {

SocketPolicyServer::SocketPolicyServer(const std::filesystem::path& folder, const std::string& mode,
    const std::string& answer, uint16_t fixedPort, const TlsFiles& tls)
    : m_log(folder / ("requests-" + mode + ".txt"))
{
    std::filesystem::create_directories(folder);
    const std::filesystem::path answerPath = folder / ("answer-" + mode + ".txt");
    std::ofstream(answerPath, std::ios::binary) << answer;
    const std::filesystem::path plainPath = folder / ("plain-answer-" + mode + ".txt");
    if (!tls.plainAnswer.empty())
        std::ofstream(plainPath, std::ios::binary) << tls.plainAnswer;
    std::ofstream(m_log, std::ios::trunc).close();
    for (int tries = 0; tries < (fixedPort ? 1 : 5) && m_port == 0; ++tries) {
        uint16_t port = fixedPort ? fixedPort : qnet::testing::freePort("127.0.0.1");
        if (port == 0)
            continue;
        const std::string portText = std::to_string(port), answerText = answerPath.string(), logText = m_log.string(),
            plainText = plainPath.string();
        std::vector<const char*> argv = { "python3", SOCKET_POLICY_SERVER, "127.0.0.1", portText.c_str(),
            mode.c_str(), answerText.c_str(), logText.c_str() };
        if (!tls.certificate.empty())
            argv.insert(argv.end(), { tls.certificate.c_str(), tls.key.c_str() });
        if (!tls.certificate.empty() && !tls.plainAnswer.empty())
            argv.push_back(plainText.c_str());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawnp(&pid, "python3", nullptr, nullptr, const_cast<char**>(argv.data()), environ) != 0)
            continue;
        if (qnet::testing::awaitSpawnedServer(pid, 500, [&] { return qnet::testing::connects("127.0.0.1", port); })) {
            m_pid = pid;
            m_port = port;
        }
    }
}

SocketPolicyServer::~SocketPolicyServer()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

std::vector<std::string> SocketPolicyServer::requests() const
{
    std::vector<std::string> lines;
    std::ifstream in(m_log);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string policyRequestHex()
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (char c : std::string("<policy-file-request/>") + '\0') {
        out += kHex[uint8_t(c) >> 4];
        out += kHex[uint8_t(c) & 15];
    }
    return out;
}

} // namespace coreplayer::test
