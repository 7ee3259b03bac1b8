// Runs the tvxasm command (path in $TVXASM) on files in a temporary folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include "tools/tvx/Assembler.h"
#include "tools/tvx/TvxWriter.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class TvxAsmCommand : public testing::Test {
protected:
    void SetUp() override
    {
        const char* tool = std::getenv("TVXASM");
        ASSERT_NE(tool, nullptr) << "TVXASM is not set";
        m_tool = tool;
        m_dir = fs::path(testing::TempDir()) / ("tvxasm-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Exit status of tvxasm <in> <out>, standard error in 'stderrText'.
    int run(const fs::path& in, const fs::path& out, std::string& stderrText)
    {
        fs::path err = m_dir / "stderr.txt";
        std::string command = "'" + m_tool + "' '" + in.string() + "' '" + out.string() + "' 2>'" + err.string() + "'";
        int status = std::system(command.c_str());
        stderrText = readFile(err);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string m_tool;
    fs::path m_dir;
};

} // namespace

TEST_F(TvxAsmCommand, WritesTheBlockBytes)
{
    const std::string source =
        ".method main\n.body main max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
        "    getlocal0\n    pushscope\n    returnvoid\n.script main\n";
    writeFile(m_dir / "ok.tasm", source);
    std::string err;
    ASSERT_EQ(run(m_dir / "ok.tasm", m_dir / "ok.tvx", err), 0) << err;
    std::vector<uint8_t> expected = qorex::tvx::writeBlock(qorex::tvx::assemble(source).block);
    EXPECT_EQ(readFile(m_dir / "ok.tvx"), std::string(expected.begin(), expected.end()));
}

TEST_F(TvxAsmCommand, ReportsErrorsWithFileAndLine)
{
    writeFile(m_dir / "bad.tasm", ".method m\n.body m max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=0\n    bogus\n");
    std::string err;
    EXPECT_EQ(run(m_dir / "bad.tasm", m_dir / "bad.tvx", err), 1);
    EXPECT_EQ(err, (m_dir / "bad.tasm").string() + ": line 3: unknown instruction 'bogus'\n");
    EXPECT_FALSE(fs::exists(m_dir / "bad.tvx"));

    EXPECT_EQ(run(m_dir / "missing.tasm", m_dir / "out.tvx", err), 1);
    EXPECT_NE(err.find("cannot open"), std::string::npos) << err;
}
