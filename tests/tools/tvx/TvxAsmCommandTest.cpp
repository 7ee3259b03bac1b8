// Runs the tvxasm command (path in $TVXASM) on files in a temporary folder.

#include "tests/tools/support/ToolCommandTest.h"
#include "tools/tvx/Assembler.h"
#include "tools/tvx/TvxWriter.h"

namespace fs = std::filesystem;
using qorex::test::readFile;
using qorex::test::writeFile;

namespace {

class TvxAsmCommand : public qorex::test::ToolCommandTest {
protected:
    TvxAsmCommand() : ToolCommandTest("TVXASM") {}

    // Exit status of tvxasm <in> <out>, standard error in 'stderrText'.
    int run(const fs::path& in, const fs::path& out, std::string& stderrText)
    {
        return ToolCommandTest::run(quoted(in) + " " + quoted(out), stderrText);
    }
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
    EXPECT_EQ(err, "tvxasm: " + (m_dir / "bad.tasm").string() + ": line 3: unknown instruction 'bogus'\n");
    EXPECT_FALSE(fs::exists(m_dir / "bad.tvx"));

    EXPECT_EQ(run(m_dir / "missing.tasm", m_dir / "out.tvx", err), 1);
    EXPECT_EQ(err, "tvxasm: " + (m_dir / "missing.tasm").string() + ": cannot read: No such file or directory\n");
}
