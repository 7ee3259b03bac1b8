/*
 * Runs a Python child process as the socket policy server of a test and reads back the requests it
 * logs. The constructor passes data through files in the given folder: it writes the answer and
 * empties the log before it starts the child with their paths. requests() reads that log afresh on
 * each call, and policyRequestHex() gives the line to expect there.
 */
#include "tests/net/policy/SocketPolicyServer.h"

#include <fstream>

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
    // Lines of an earlier server with the same folder and mode would otherwise count as requests
    // to this one.
    std::ofstream(m_log, std::ios::trunc).close();
    const std::string answerText = answerPath.string(), logText = m_log.string(), plainText = plainPath.string();
    m_server = std::make_unique<qx::test::LoopbackServer>(
        [&](uint16_t port) {
            qx::test::ChildOptions options { .argv = { "python3", SOCKET_POLICY_SERVER, "127.0.0.1", std::to_string(port),
                mode, answerText, logText } };
            if (!tls.certificate.empty())
                options.argv.insert(options.argv.end(), { tls.certificate, tls.key });
            if (!tls.certificate.empty() && !tls.plainAnswer.empty())
                options.argv.push_back(plainText);
            return options;
        },
        qx::test::LoopbackServerOptions { .fixedPort = fixedPort });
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
    // The appended NUL makes 23 bytes, so the result has 46 digits.
    for (char c : std::string("<policy-file-request/>") + '\0') {
        out += kHex[uint8_t(c) >> 4];
        out += kHex[uint8_t(c) & 15];
    }
    return out;
}

} // namespace coreplayer::test
