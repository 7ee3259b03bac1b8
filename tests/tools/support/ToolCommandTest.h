#pragma once
// A fixture that runs a host tool, whose path is in an environment variable,
// on files in a temporary folder of its own.

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace qorex::test {

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

class ToolCommandTest : public testing::Test {
protected:
    explicit ToolCommandTest(const char* toolVariable) : m_variable(toolVariable) {}

    void SetUp() override
    {
        const char* tool = std::getenv(m_variable);
        ASSERT_NE(tool, nullptr) << m_variable << " is not set";
        m_tool = tool;
        m_dir = std::filesystem::path(testing::TempDir())
              / (std::string(m_variable) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Exit status of the tool run with 'args' (already quoted), standard
    // error in 'stderrText'.
    int run(const std::string& args, std::string& stderrText)
    {
        std::filesystem::path err = m_dir / "stderr.txt";
        std::string command = "'" + m_tool + "' " + args + " 2>'" + err.string() + "'";
        int status = qx::test::shell(command.c_str());
        stderrText = readFile(err);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

    const char* m_variable;
    std::string m_tool;
    std::filesystem::path m_dir;
};

} // namespace qorex::test
