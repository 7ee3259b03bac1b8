// Runs the declgen command (path in $DECLGEN) the way the build does.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DeclgenCommand : public testing::Test {
protected:
    void SetUp() override
    {
        const char* tool = std::getenv("DECLGEN");
        ASSERT_NE(tool, nullptr) << "DECLGEN is not set";
        m_tool = tool;
        m_dir = fs::path(testing::TempDir()) / ("declgen-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    int run(const std::string& args, std::string& stderrText)
    {
        fs::path err = m_dir / "stderr.txt";
        std::string command = "'" + m_tool + "' " + args + " 2>'" + err.string() + "'";
        int status = std::system(command.c_str());
        stderrText = readFile(err);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string m_tool;
    fs::path m_dir;
};

} // namespace

TEST_F(DeclgenCommand, WritesTheBlockFilesOrReportsTheFault)
{
    std::ofstream(m_dir / "good.decl") << "package {\n  public dynamic class Object {}\n}\npackage p {\n  public class A {}\n}\n";
    std::ofstream(m_dir / "bad.decl") << "package p {\n  public class A extends Missing {}\n}\n";
    const std::string out = "--out-dir '" + m_dir.string() + "' --tvx '" + (m_dir / "b.tvx").string() + "' ";
    std::string err;
    ASSERT_EQ(run("--block b " + out + "'" + (m_dir / "good.decl").string() + "'", err), 0) << err;
    EXPECT_NE(readFile(m_dir / "BBlockIds.h").find("struct A {"), std::string::npos);
    EXPECT_NE(readFile(m_dir / "BBlock.cpp").find("const EmbeddedBlockDescriptor descriptor"), std::string::npos);
    EXPECT_GT(fs::file_size(m_dir / "b.tvx"), 4u);

    EXPECT_EQ(run("--block b " + out + "'" + (m_dir / "bad.decl").string() + "'", err), 1);
    EXPECT_NE(err.find("bad.decl:2: unknown type 'Missing'"), std::string::npos) << err;
    EXPECT_EQ(run("--block b", err), 2);
    EXPECT_NE(err.find("usage:"), std::string::npos);
}
