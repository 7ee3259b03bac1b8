#pragma once
// One of the test peers (a Python script in tests/net/realtime/peers) as a
// child process on a free loopback port it writes to a file, logging to a
// file; both in the test's folder.

#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace peertest {

inline const std::string kPeers = std::string(QX_SOURCE_DIR) + "/tests/net/realtime/peers/";

inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// One of the test peers (a Python script in the peers folder) on a free
// loopback port it writes to a file, logging to a file; both in the
// test's folder, under 'name'.
class TestPeer {
public:
    TestPeer(const std::string& script, const std::string& name, std::vector<std::string> extra)
        : m_log(qx::test::temporaryPath(name + ".log"))
        , m_portFile(qx::test::temporaryPath(name + ".port"))
    {
        std::vector<std::string> argv { "/usr/bin/python3", kPeers + script, "--port-file", m_portFile, "--log", m_log };
        argv.insert(argv.end(), extra.begin(), extra.end());
        m_child = std::make_unique<qx::test::ChildProcess>(qx::test::ChildOptions { .argv = argv });
        m_ready = m_child->started()
            && m_child->waitUntil([&] { return access(m_portFile.c_str(), F_OK) == 0; },
                qx::test::Milliseconds(10000), script + "'s port file");
        if (m_ready)
            m_port = std::stoi(qx::test::readFile(m_portFile));
    }

    bool ready() const { return m_ready; }
    int32_t port() const { return m_port; }
    // Waits (bounded) for the peer to end and returns its log's lines.
    std::vector<std::string> finish()
    {
        EXPECT_TRUE(m_child->waitForExit(qx::test::Milliseconds(25000))) << m_child->failure();
        return lines(qx::test::readFile(m_log));
    }
    std::vector<std::string> logSoFar() const { return lines(qx::test::readFile(m_log)); }

private:
    std::string m_log;
    std::string m_portFile;
    std::unique_ptr<qx::test::ChildProcess> m_child;
    bool m_ready = false;
    int32_t m_port = -1;
};

} // namespace peertest
