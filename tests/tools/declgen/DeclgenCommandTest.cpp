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

// Every compiled method gets a body, or says why it never runs.
TEST_F(DeclgenCommand, RefusesACompiledMethodWithoutABodyUnlessMarkedUnreachable)
{
    struct Case {
        const char* name;
        const char* members;
        int status;
        const char* reported;   // in standard error, or with status 0 in the bindings
    };
    const Case cases[] = {
        {"unbound method", "    public function f():*;\n", 1,
         "c.decl:6: compiled method 'p::A/f' has no body: bind its class's bodies, or mark it [unreachable(\"why\")]"},
        {"unbound constructor", "    public function A(n:*);\n", 1, "c.decl:6: compiled method 'p::A' has no body"},
        {"marked method", "    [unreachable(\"A's class object refuses calls\")]\n    public function f():*;\n", 0,
         "&notImplemented),   // unreachable: A's class object refuses calls"},
        {"marked constructor", "    [unreachable(\"never constructed\")]\n    public function A(n:*);\n", 0,
         "// unreachable: never constructed"},
        {"mark without a reason", "    [unreachable]\n    public function f():*;\n", 1,
         "c.decl:6: [unreachable] gives the reason the method is never called"},
        {"marked native", "    [unreachable(\"x\")]\n    [native(\"AObject::f\")]\n    native public function f():*;\n", 1,
         "[unreachable] marks a compiled method; 'f' is native or abstract"},
    };
    const std::string out = "--out-dir " + quoted(m_dir) + " ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(m_dir / "c.decl", std::string("package {\n  public dynamic class Object {}\n}\npackage p {\n  public class A {\n")
                                        + c.members + "  }\n}\n");
        std::filesystem::remove(m_dir / "BBindings.cpp");
        std::string err;
        EXPECT_EQ(run("--block b " + out + quoted(m_dir / "c.decl"), err), c.status) << err;
        if (c.status == 0) {
            EXPECT_NE(readFile(m_dir / "BBindings.cpp").find(c.reported), std::string::npos);
        } else {
            EXPECT_NE(err.find(c.reported), std::string::npos) << err;
        }
    }
    // A marked method whose body is bound contradicts itself.
    writeFile(m_dir / "c.decl", "package {\n  public dynamic class Object {}\n}\npackage p {\n"
                                "  [native(methods=\"auto\", bodies=\"bound\")]\n  public class A {\n"
                                "    [unreachable(\"x\")]\n    public function f():*;\n  }\n}\n");
    std::string err;
    EXPECT_EQ(run("--block b " + out + quoted(m_dir / "c.decl"), err), 1);
    EXPECT_NE(err.find("compiled method 'p::A/f' is marked [unreachable] but its body is bound"), std::string::npos) << err;
}

} // namespace qorex::test
