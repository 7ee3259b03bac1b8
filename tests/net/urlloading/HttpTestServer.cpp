/*
 * Runs the Python test server as a child process and steers it through files in a control folder
 * shared by both. The constructor prepares the folder before it starts the server; afterwards the
 * methods write or remove small files there, and requests reads back the log.
 */
#include "tests/net/urlloading/HttpTestServer.h"

#include <fstream>

namespace qnet::testing {

HttpTestServer::HttpTestServer(const std::string& script, const std::filesystem::path& folder,
    const std::string& certificate, const std::string& key)
    : m_control(folder)
    , m_tls(!certificate.empty())
{
    std::filesystem::create_directories(m_control);
    // Emptied before the server starts, so lines of an earlier run in the same folder are not
    // counted.
    std::ofstream(m_control / "requests.txt", std::ios::trunc).close();
    const std::string control = m_control.string();
    m_server = std::make_unique<qx::test::LoopbackServer>([&](uint16_t port) {
        qx::test::ChildOptions options { .argv = { "python3", script, std::to_string(port), control } };
        if (m_tls)
            options.argv.insert(options.argv.end(), { certificate, key });
        return options;
    });
}

std::string HttpTestServer::url(const std::string& path, const std::string& host) const
{
    return std::string(m_tls ? "https://" : "http://") + host + ":" + std::to_string(port()) + path;
}

void HttpTestServer::setPolicy(const std::string& host, const std::string& policy) const
{
    std::ofstream(m_control / ("policy-" + host + ".xml"), std::ios::binary) << policy;
}

// The file stays empty, as its presence alone is the signal.
void HttpTestServer::holdPolicy(const std::string& host) const { std::ofstream(m_control / ("hold-" + host)).close(); }

void HttpTestServer::releasePolicy(const std::string& host) const
{
    // Removing a file that is not there is no error, so a release without a hold does nothing.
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
    // The second term breaks the 256-byte repeat of i * 7: byte 251 is 1757 + 1 = 1758, and 1758 &
    // 255 is 222.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 255);
    return bytes;
}

} // namespace qnet::testing
