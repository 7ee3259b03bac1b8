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

// Every prototype function is installed from the declarations, or says why
// not; a forwarder's target must exist and take its arguments; every native
// is bound. The faults name the method and its line.
TEST_F(DeclgenCommand, RefusesAPrototypeFunctionOrNativeWithoutBodyOrInstall)
{
    struct Case {
        const char* name;
        const char* metadata;   // the class's [native(...)], or ""
        const char* members;
        int status;
        const char* reported;   // in standard error, or with status 0 in the bindings
    };
    const char* bound = "  [native(cls=\"AClass\", methods=\"auto\", bodies=\"bound\", header=\"p/A.h\")]\n";
    const Case cases[] = {
        {"prototype function without a body", "", "    prototype function f():*;\n", 1,
         "c.decl:7: compiled method 'p::A/prototype/f' has no body"},
        {"installed under its name and alias", bound, "    [alias(\"g\")]\n    prototype function f():*;\n", 0,
         "// p::A/prototype/f as g"},
        {"installed on the class object", bound, "    [install(\"class\", name=\"h\")]\n    prototype function f():*;\n", 0,
         "true, false},   // p::A/prototype/f on the class as h"},
        {"two functions under one name", bound,
         "    [alias(\"g\")]\n    prototype function f():*;\n    prototype function g():*;\n", 1,
         "'p::A/prototype/g' is installed as 'g' on the prototype, where another function is stored"},
        {"not installed without a reason", bound, "    [install(\"none\")]\n    prototype function f():*;\n", 1,
         "c.decl:7: [install] takes \"prototype\", \"class\""},
        {"unknown place", bound, "    [install(\"elsewhere\")]\n    prototype function f():*;\n", 1,
         "c.decl:7: [install] takes"},
        {"forward without a target", bound, "    [forward] prototype function f():*;\n", 1,
         "c.decl:7: prototype function 'f' forwards, but p::A has no instance method named 'f'"},
        {"forward with too many arguments", bound,
         "    public function f():*;\n    [forward] prototype function f(a:*):*;\n", 1,
         "c.decl:8: prototype function 'f' passes 1 argument, which 'p::A/f' does not take"},
        {"forward to two methods", bound,
         "    public function f():*;\n    protected function f():*;\n    [forward] prototype function f():*;\n", 1,
         "has more than one method named 'f'"},
        {"installer that is not static", bound, "    [installer]\n    public function f():*;\n", 1,
         "c.decl:7: [installer] marks a compiled static method; 'f' is not one"},
        {"installer without a bound body", "", "    [installer]\n    [unreachable(\"x\")]\n    public static function f():*;\n", 1,
         "'p::A$/f' is an [installer], so its body must be bound"},
        {"unbound native", "", "    [native(\"AObject::f\")]\n    native public function f():*;\n", 1,
         "native method 'p::A/f' is not bound: name its class's C++ header"},
    };
    const std::string out = "--out-dir " + quoted(m_dir) + " ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(m_dir / "c.decl", std::string("package {\n  public dynamic class Object {}\n}\npackage p {\n") + c.metadata
                                        + (*c.metadata ? "" : "\n") + "  public class A {\n" + c.members + "  }\n}\n");
        std::filesystem::remove(m_dir / "BBindings.cpp");
        std::string err;
        EXPECT_EQ(run("--block b " + out + quoted(m_dir / "c.decl"), err), c.status) << err;
        if (c.status == 0)
            EXPECT_NE(readFile(m_dir / "BBindings.cpp").find(c.reported), std::string::npos) << readFile(m_dir / "BBindings.cpp");
        else
            EXPECT_NE(err.find(c.reported), std::string::npos) << err;
    }
}

// A forwarder has no hand-written body: its thunk calls the method; the
// bodies that remain carry their declared parameter names.
TEST_F(DeclgenCommand, WritesForwardersAndNamedParameters)
{
    writeFile(m_dir / "c.decl", "package {\n  public dynamic class Object {}\n  public final class int {}\n}\npackage p {\n"
                                "  [native(cls=\"AClass\", methods=\"auto\", bodies=\"bound\", header=\"p/A.h\")]\n"
                                "  public class A {\n    public function f(count:int, env:*, ...items):*;\n"
                                "    [forward] prototype function f(n:int, e:*):*;\n  }\n}\n");
    std::string err;
    ASSERT_EQ(run("--block b --out-dir " + quoted(m_dir) + " " + quoted(m_dir / "c.decl"), err), 0) << err;
    std::string header = readFile(m_dir / "classes" / "A.h");
    EXPECT_NE(header.find("static Atom f(script::Env env, OxmObject* self, int32_t count, Atom env_, ArrayObject* items);"),
              std::string::npos) << header;
    EXPECT_EQ(header.find("prototype_f"), std::string::npos) << header;
    std::string bindings = readFile(m_dir / "BBindings.cpp");
    EXPECT_NE(bindings.find("script::callMethod(script::Env(env, argc), self, 6, {script::toAtom(script::Env(env, argc), p1), p2})"),
              std::string::npos) << bindings;
}

// A class that binds only bodies makes its objects as its base does: it
// gets no class factory or native class entry of its own.
TEST_F(DeclgenCommand, BodiesOnlyClassesKeepTheirBasesObjects)
{
    writeFile(m_dir / "d.decl", "package {\n  public dynamic class Object {}\n}\npackage p {\n"
                                "  [native(instance=\"AObject\", bodies=\"bound\", header=\"p/A.h\")]\n"
                                "  public class A {\n    public function A();\n  }\n"
                                "  [native(bodies=\"bound\", header=\"p/A.h\")]\n"
                                "  public class B extends A {\n    public function B();\n  }\n}\n");
    std::string err;
    ASSERT_EQ(run("--block b --out-dir " + quoted(m_dir) + " " + quoted(m_dir / "d.decl"), err), 0) << err;
    std::string bindings = readFile(m_dir / "BBindings.cpp");
    EXPECT_NE(bindings.find("ClassClosure* classFactory_1("), std::string::npos) << bindings;
    EXPECT_EQ(bindings.find("classFactory_2"), std::string::npos) << bindings;
    EXPECT_NE(bindings.find("BBodies::instanceInit"), std::string::npos) << bindings;
}

} // namespace qorex::test
