#pragma once
// The repository's test debugger (tools/debugger/dbgclient.py) as a child
// of a test: listening on a free loopback port, its port written to a file
// in the test's folder, its standard output (one JSON line a message)
// captured. The child's own arguments follow "--listen 0 --port-file F".

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace services::debugger::testing {

class Dbgclient {
public:
    Dbgclient(const std::string& script, const std::vector<std::string>& arguments)
        : m_portFile(freshPortFile())
        , m_child({ argv(script, m_portFile, arguments), {}, {}, qx::test::ChildOutput::CaptureStandardOutput })
    {
    }
    qx::test::ChildProcess& child() { return m_child; }
    const std::string& output() const { return m_child.output(); }
    // The port it listens on once it does; 0 (and a test failure) when it
    // did not start or write its port within the bound.
    uint16_t port()
    {
        if (!m_child.started()) {
            ADD_FAILURE() << m_child.failure();
            return 0;
        }
        if (!m_child.waitUntil([&] { return std::filesystem::exists(m_portFile); }, std::chrono::seconds(30),
                               "the test debugger's port file")) {
            ADD_FAILURE() << m_child.failure();
            return 0;
        }
        std::string port;
        std::ifstream(m_portFile) >> port;
        return uint16_t(std::stoi(port));
    }

private:
    static std::string freshPortFile()
    {
        const std::string file = (std::filesystem::path(::testing::TempDir()) / "dbgclient.port").string();
        std::filesystem::remove(file);
        return file;
    }
    static std::vector<std::string> argv(const std::string& script, const std::string& portFile,
                                         const std::vector<std::string>& arguments)
    {
        std::vector<std::string> all { "/usr/bin/python3", script, "--listen", "0", "--port-file", portFile };
        all.insert(all.end(), arguments.begin(), arguments.end());
        return all;
    }

    std::string m_portFile;
    qx::test::ChildProcess m_child;
};

} // namespace services::debugger::testing
