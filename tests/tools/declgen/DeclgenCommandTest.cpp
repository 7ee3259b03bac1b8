// Runs the declgen command (path in $DECLGEN) the way the build does.

#include "tests/tools/support/ToolCommandTest.h"

namespace qorex::test {
namespace {

class DeclgenCommand : public ToolCommandTest {
protected:
    DeclgenCommand() : ToolCommandTest("DECLGEN") {}
};

} // namespace

TEST_F(DeclgenCommand, WritesTheBlockFilesOrReportsTheFault)
{
    writeFile(m_dir / "good.decl", "package {\n  public dynamic class Object {}\n}\npackage p {\n  public class A {}\n}\n");
    writeFile(m_dir / "bad.decl", "package p {\n  public class A extends Missing {}\n}\n");
    const std::string out = "--out-dir " + quoted(m_dir) + " --tvx " + quoted(m_dir / "b.tvx") + " ";
    std::string err;
    ASSERT_EQ(run("--block b " + out + quoted(m_dir / "good.decl"), err), 0) << err;
    EXPECT_NE(readFile(m_dir / "BBlockIds.h").find("struct A {"), std::string::npos);
    EXPECT_NE(readFile(m_dir / "BBlock.cpp").find("const EmbeddedBlockDescriptor descriptor"), std::string::npos);
    EXPECT_GT(std::filesystem::file_size(m_dir / "b.tvx"), 4u);

    EXPECT_EQ(run("--block b " + out + quoted(m_dir / "bad.decl"), err), 1);
    EXPECT_NE(err.find("bad.decl:2: unknown type 'Missing'"), std::string::npos) << err;
    EXPECT_EQ(run("--block b", err), 2);
    EXPECT_NE(err.find("usage:"), std::string::npos);
}

} // namespace qorex::test
