// Runs the declgen command (path in $DECLGEN) the way the build does.

#include "tests/tools/support/ToolCommandTest.h"

#include <chrono>
#include <set>
#include <sstream>

namespace qorex::test {
namespace {

class DeclgenCommand : public ToolCommandTest {
protected:
    // Passes on the name of the environment variable that holds the command's path, not the path
    // itself.
    DeclgenCommand() : ToolCommandTest("DECLGEN") {}

    // The block's tables and every declaration file's thunks, as one text.
    static std::string bindingsIn(const std::filesystem::path& dir)
    {
        std::string text = readFile(dir / "BBindings.cpp");
        // With an error_code the iterator's constructor does not throw when there is no bindings
        // folder. It yields the end iterator, and the result is the tables alone.
        std::error_code ec;
        // Directory order is unspecified, so the joined text is good for searching but not for
        // comparing with another one.
        for (const auto& entry : std::filesystem::directory_iterator(dir / "bindings", ec))
            text += readFile(entry.path());
        return text;
    }
    // Needed between cases that share m_dir. Without it, a case expected to write some text could
    // find that text in the files of the case before. Files that are not there yet are no error
    // for either call.
    void removeBindings()
    {
        std::filesystem::remove(m_dir / "BBindings.cpp");
        std::filesystem::remove_all(m_dir / "bindings");
    }
};

} // namespace

TEST_F(DeclgenCommand, WritesTheBlockFilesOrReportsTheFault)
{
    // Two classes in two packages, Object and p.A, which is where the class count of 2 below comes
    // from.
    writeFile(m_dir / "good.decl", "package {\n  public dynamic class Object {}\n}\npackage p {\n  public class A {}\n}\n");
    writeFile(m_dir / "bad.decl", "package p {\n  public class A extends Missing {}\n}\n");
    // Ends in a space because the file argument is appended directly.
    const std::string out = "--out-dir " + quoted(m_dir) + " --tvx " + quoted(m_dir / "b.tvx") + " ";
    std::string err;
    // An ASSERT, since the lines below read the files that this run has to write.
    ASSERT_EQ(run("--block b " + out + quoted(m_dir / "good.decl"), err), 0) << err;
    EXPECT_NE(readFile(m_dir / "BBlockIds.h").find("kClassCount = 2;"), std::string::npos);
    EXPECT_NE(readFile(m_dir / "ids" / "AIds.h").find("struct A {"), std::string::npos);
    EXPECT_NE(readFile(m_dir / "BBlock.cpp").find("const EmbeddedBlockDescriptor descriptor"), std::string::npos);
    // file_size without an error_code throws when the file is missing, so that fails the test as
    // well.
    EXPECT_GT(std::filesystem::file_size(m_dir / "b.tvx"), 4u);

    // bad.decl is given alone, and the unknown base class on its second line is the fault that
    // must be named.
    EXPECT_EQ(run("--block b " + out + quoted(m_dir / "bad.decl"), err), 1);
    EXPECT_NE(err.find("bad.decl:2: unknown type 'Missing'"), std::string::npos) << err;
    // No declaration file at all is a mistake in the command line, told apart by status 2 from a
    // fault inside a file.
    EXPECT_EQ(run("--block b", err), 2);
    // Compared as a whole, so err must hold this run's output only. Text kept from the failed run
    // before would break the equality.
    EXPECT_EQ(err, "declgen: missing FILE...; see 'declgen --help'\n");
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
    // Leaves out --tvx, with which the accepted cases must still end in status 0.
    const std::string out = "--out-dir " + quoted(m_dir) + " ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(m_dir / "c.decl", std::string("package {\n  public dynamic class Object {}\n}\npackage p {\n  public class A {\n")
                                        + c.members + "  }\n}\n");
        // Has to come before the run: the last accepted case left its bindings in this folder.
        removeBindings();
        std::string err;
        EXPECT_EQ(run("--block b " + out + quoted(m_dir / "c.decl"), err), c.status) << err;
        if (c.status == 0) {
            // Without a fault there is no message to look for, so the expected text is searched in
            // the tables and thunks instead.
            EXPECT_NE(bindingsIn(m_dir).find(c.reported), std::string::npos);
        } else {
            EXPECT_NE(err.find(c.reported), std::string::npos) << err;
        }
    }
    // A marked method whose body is bound contradicts itself.
    writeFile(m_dir / "c.decl", "package {\n  public dynamic class Object {}\n}\npackage p {\n"
                                "  [native(methods=\"auto\", bodies=\"bound\")]\n  public class A {\n"
                                "    [unreachable(\"x\")]\n    public function f():*;\n  }\n}\n");
    std::string err;
    // Here bodies="bound" promises a body and the mark says that none is needed. The command must
    // refuse the pair instead of letting one of the two win.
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
        // Either empty or exactly one line ending in a newline, as the members' line numbers rest
        // on it.
        const char* metadata;   // the class's [native(...)], or ""
        const char* members;
        int status;
        const char* reported;   // in standard error, or with status 0 in the bindings
    };
    // Shared by the rows that need bodies to exist, so that the fault they meet is the one they
    // are about and not a missing body.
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
        removeBindings();
        std::string err;
        EXPECT_EQ(run("--block b " + out + quoted(m_dir / "c.decl"), err), c.status) << err;
        if (c.status == 0)
            EXPECT_NE(bindingsIn(m_dir).find(c.reported), std::string::npos) << bindingsIn(m_dir);
        else
            EXPECT_NE(err.find(c.reported), std::string::npos) << err;
    }
}

// 'implement I;' writes, at its place, each method of I (its bases' first)
// that the class does not declare itself: the block is the one written out
// by hand, and each implementing class gets its own natives, body
// prototypes and install table.
TEST_F(DeclgenCommand, ImplementDeclaresAnInterfacesMethodsOnceForEveryClass)
{
    // Ends inside class A, so that the two files can differ in A's members only. IReader extends
    // IBase, which makes size the first method to be written out, before read and skip.
    const std::string head = "package {\n  public dynamic class Object {}\n  public final class int {}\n"
                             "  public final class String {}\n}\npackage p {\n"
                             "  public interface IBase {\n    function get size():int;\n  }\n"
                             "  public interface IReader extends IBase {\n    function read(count:int = 1):String;\n"
                             "    function skip(n:int):void;\n  }\n"
                             "  [native(cls=\"AClass\", instance=\"AObject\", methods=\"auto\", header=\"p/A.h\")]\n"
                             "  public class A implements IReader {\n";
    // Closes A and opens B, which declares skip itself. 'implement' must then add only size and
    // read to B, after skip.
    const std::string middle = "  }\n  [native(cls=\"BClass\", instance=\"BObject\", methods=\"auto\", bodies=\"bound\", header=\"p/B.h\")]\n"
                               "  public class B implements IReader {\n    public function skip(n:int):void;\n";
    // The prototype function follows the place of 'implement', so the comparison also covers that
    // the added methods come before it.
    const std::string tail = "    prototype function toString():String;\n  }\n}\n";
    writeFile(m_dir / "shared.decl", head + "    native public implement IReader;\n" + middle + "    public implement IReader;\n" + tail);
    // Spells out what 'implement' must yield: size, read, skip for A, and size, read after B's own
    // skip. Another order here would give a different block.
    writeFile(m_dir / "written.decl", head
        + "    native public function get size():int;\n    native public function read(count:int = 1):String;\n"
          "    native public function skip(n:int):void;\n"
        + middle + "    public function get size():int;\n    public function read(count:int = 1):String;\n" + tail);
    std::string err;
    for (const char* stem : {"shared", "written"}) {
        // Each run gets a folder of its own, since the two write files of the same names.
        const std::filesystem::path dir = m_dir / stem;
        std::filesystem::create_directories(dir);
        ASSERT_EQ(run("--block b --out-dir " + quoted(dir) + " --tvx " + quoted(dir / "b.tvx") + " "
                      + quoted(m_dir / (std::string(stem) + ".decl")), err), 0) << stem << ": " << err;
    }
    // Whole texts are compared although the sources differ in name and in number of lines. None of
    // these outputs may therefore depend on the declaration file's name or on line numbers within
    // it.
    for (const char* file : {"b.tvx", "BBlockIds.h", "BBindings.cpp", "classes/A.h", "classes/B.h"})
        EXPECT_EQ(readFile(m_dir / "shared" / file), readFile(m_dir / "written" / file)) << file;
    // Only the name of the thunks' file follows the declaration file, shared.decl giving
    // sharedBindings.cpp. The contents must still agree.
    EXPECT_EQ(readFile(m_dir / "shared" / "bindings" / "sharedBindings.cpp"),
              readFile(m_dir / "written" / "bindings" / "writtenBindings.cpp"));

    const std::string bindings = bindingsIn(m_dir / "shared");
    // A is bound through instance="AObject", so the natives are its members, and the getter of
    // size is called get_size.
    for (const char* native : {"&AObject::get_size", "&AObject::read", "&AObject::skip"})
        EXPECT_NE(bindings.find(native), std::string::npos) << native;
    EXPECT_NE(bindings.find("// p::B/prototype/toString as toString"), std::string::npos);
    const std::string header = readFile(m_dir / "shared" / "classes" / "B.h");
    // Environment and object come first, then the declared parameters. The default of count:int =
    // 1 does not show in the prototype, which takes a plain int32_t.
    for (const char* body : {"static void skip(script::Env env, BObject* self, int32_t n);",
                             "static int32_t get_size(script::Env env, BObject* self);",
                             "static String* read(script::Env env, BObject* self, int32_t count);"})
        EXPECT_NE(header.find(body), std::string::npos) << body << "\n" << header;
    // The inner find gives the first skip( and the outer one searches after it. If there were none
    // at all, npos + 1 would wrap to 0 and this would still pass; the loop above is what proves
    // that there is one.
    EXPECT_EQ(header.find("skip(", header.find("skip(") + 1), std::string::npos) << "skip is declared once\n" << header;
}

// An interface of a used block serves too: its types are read where it
// is declared, so the implementing block need not import its package.
TEST_F(DeclgenCommand, ImplementTakesTheInterfaceOfAUsedBlock)
{
    // Item is a parameter type of read and lives in lib beside the interface. c.decl imports
    // IReader but not Item, so the run succeeds only if Item is looked up from the place of the
    // interface.
    writeFile(m_dir / "used.decl", "package {\n  public dynamic class Object {}\n  public final class int {}\n}\n"
                                   "package lib {\n  public class Item {}\n"
                                   "  public interface IReader {\n    function read(into:Item):int;\n  }\n}\n");
    writeFile(m_dir / "c.decl", "package {\n  public dynamic class Object {}\n  public final class int {}\n}\n"
                                "package p {\n  import lib.IReader;\n"
                                "  [native(cls=\"CClass\", instance=\"CObject\", methods=\"auto\", header=\"p/C.h\")]\n"
                                "  public class C implements IReader {\n    native public implement IReader;\n  }\n}\n");
    std::string err;
    // used.decl comes in through --use and not as a file of block b; C's native read is what must
    // appear in the bindings.
    ASSERT_EQ(run("--block b --out-dir " + quoted(m_dir) + " --use " + quoted(m_dir / "used.decl") + " "
                  + quoted(m_dir / "c.decl"), err), 0) << err;
    const std::string bindings = bindingsIn(m_dir);
    EXPECT_NE(bindings.find("&CObject::read"), std::string::npos) << bindings;
}

// A method a base class declares implements the interface for the class:
// 'implement' leaves it out, but still checks its signature.
TEST_F(DeclgenCommand, ImplementLeavesOutWhatABaseClassDeclares)
{
    const std::string head = "package {\n  public dynamic class Object {}\n  public final class int {}\n}\n"
                             "package p {\n  public interface IReader {\n    function get size():int;\n"
                             "    function read(n:int):int;\n  }\n"
                             "  [native(cls=\"BClass\", instance=\"BObject\", methods=\"auto\", header=\"p/B.h\")]\n"
                             "  public class B {\n";
    // C names the same instance class as its base, and has the single line 'implement' as its
    // body.
    const std::string tail = "  }\n  [native(instance=\"BObject\", methods=\"auto\", header=\"p/B.h\")]\n"
                             "  public class C extends B implements IReader {\n    native public implement IReader;\n  }\n}\n";
    writeFile(m_dir / "c.decl", head + "    native public function get size():int;\n" + tail);
    std::string err;
    ASSERT_EQ(run("--block b --out-dir " + quoted(m_dir) + " " + quoted(m_dir / "c.decl"), err), 0) << err;
    const std::string ids = readFile(m_dir / "ids" / "CIds.h");
    const size_t c = ids.find("struct C {");
    // substr throws when its start is npos, so the search must have succeeded before the cut.
    ASSERT_NE(c, std::string::npos) << ids;
    // Cuts out the part from C's struct up to the names struct, as only the ids listed for C
    // itself matter. Should the names struct be missing, the length becomes huge and substr takes
    // the rest.
    const std::string classC = ids.substr(c, ids.find("struct names", c) - c);
    EXPECT_NE(classC.find("read ="), std::string::npos) << classC;
    // read is C's own, while size is left to B. An id for it here would mean that C declared the
    // getter a second time.
    EXPECT_EQ(classC.find("get_size"), std::string::npos) << classC;

    // The same block, except that B's getter now answers * where the interface says int.
    writeFile(m_dir / "c.decl", head + "    native public function get size():*;\n" + tail);
    EXPECT_EQ(run("--block b --out-dir " + quoted(m_dir) + " " + quoted(m_dir / "c.decl"), err), 1);
    // The line is that of B's getter, not of the 'implement' in C which brings the mismatch to
    // light.
    EXPECT_NE(err.find("c.decl:12: p::B declares 'get size' of p::IReader with another signature"), std::string::npos) << err;
}

// What 'implement' refuses, naming the line: an implemented method without
// its body, a name that is no interface of the class, a signature the class
// or another interface declares otherwise, a line that adds nothing, and the
// places and attributes it does not take.
TEST_F(DeclgenCommand, RefusesAnImplementThatDoesNotFit)
{
    struct Case {
        const char* name;
        const char* classes;    // after the interfaces I { f(n:int):int; get g():int } and J { f(n:int):* }, from line 13
        const char* reported;
    };
    const Case cases[] = {
        {"unbound body", "  public class A implements I {\n    public implement I;\n  }\n",
         "c.decl:14: compiled method 'p::A/f' has no body: bind its class's bodies, or mark it [unreachable(\"why\")]"},
        {"unbound native", "  [native(instance=\"AObject\", methods=\"auto\")]\n  public class A implements I {\n"
         "    native public implement I;\n  }\n",
         "c.decl:15: native method 'p::A/f' is not bound"},
        {"a class", "  public class C {}\n  public class A extends C implements I {\n    native public implement C;\n  }\n",
         "c.decl:15: p::A cannot implement p::C, which is not an interface"},
        {"not in implements", "  public class A {\n    native public implement I;\n  }\n",
         "c.decl:14: p::A implements the methods of p::I but does not name it in 'implements'"},
        {"unknown", "  public class A implements I {\n    native public implement K;\n  }\n",
         "c.decl:14: unknown type 'K'"},
        {"another signature in the class",
         "  public class A implements I {\n    native public function f(n:*):int;\n    native public implement I;\n  }\n",
         "c.decl:14: p::A declares 'f' of p::I with another signature"},
        {"an optional parameter the interface requires",
         "  public class A implements I {\n    native public function f(n:int = 0):int;\n    native public implement I;\n  }\n",
         "c.decl:14: p::A declares 'f' of p::I with another signature"},
        {"another signature in another interface",
         "  public class A implements I, J {\n    native public implement I;\n    native public implement J;\n  }\n",
         "c.decl:15: p::A implements 'f' of p::J, which another interface declares with another signature"},
        {"nothing added",
         "  public class A implements I {\n    native public function f(n:int):int;\n"
         "    native public function get g():int;\n    native public implement I;\n  }\n",
         "c.decl:16: 'implement I' adds nothing to p::A: it declares every method of p::I"},
        {"metadata", "  public class A implements I {\n    [native(\"x\")] native public implement I;\n  }\n",
         "c.decl:14: 'implement' takes no metadata"},
        {"static", "  public class A implements I {\n    native static public implement I;\n  }\n",
         "'static' is not allowed on 'implement'"},
        {"prototype", "  public class A implements I {\n    prototype implement I;\n  }\n",
         "'prototype' is not allowed on 'implement'"},
        {"in an interface", "  public interface K extends I {\n    implement I;\n  }\n", "an interface declares only methods"},
        {"at package level", "  public implement I;\n", "'implement' stands only in a class body"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Twelve lines come before the row's text, which must end in a newline so that the
        // package's brace gets its own line.
        writeFile(m_dir / "c.decl", std::string("package {\n  public dynamic class Object {}\n  public final class int {}\n}\n"
                                                "package p {\n  public interface I {\n    function f(n:int):int;\n"
                                                "    function get g():int;\n  }\n  public interface J {\n    function f(n:int):*;\n  }\n")
                                        + c.classes + "}\n");
        std::string err;
        // Each row is a refusal, so the status is fixed and no bindings are searched or cleared.
        EXPECT_EQ(run("--block b --out-dir " + quoted(m_dir) + " " + quoted(m_dir / "c.decl"), err), 1) << err;
        EXPECT_NE(err.find(c.reported), std::string::npos) << err;
    }
}

// A forwarder has no hand-written body: its thunk calls the method; the
// bodies that remain carry their declared parameter names.
TEST_F(DeclgenCommand, WritesForwardersAndNamedParameters)
{
    // The method has a parameter called env on purpose, and the forwarder's parameters n:int and
    // e:* have different types, so that both the renaming and the conversion below can be seen.
    writeFile(m_dir / "c.decl", "package {\n  public dynamic class Object {}\n  public final class int {}\n}\npackage p {\n"
                                "  [native(cls=\"AClass\", methods=\"auto\", bodies=\"bound\", header=\"p/A.h\")]\n"
                                "  public class A {\n    public function f(count:int, env:*, ...items):*;\n"
                                "    [forward] prototype function f(n:int, e:*):*;\n  }\n}\n");
    std::string err;
    ASSERT_EQ(run("--block b --out-dir " + quoted(m_dir) + " " + quoted(m_dir / "c.decl"), err), 0) << err;
    std::string header = readFile(m_dir / "classes" / "A.h");
    // The declared env becomes env_, because the prototype's first parameter already has that
    // name. The type * turns into Atom and the rest parameter into an ArrayObject*.
    EXPECT_NE(header.find("static Atom f(script::Env env, OxmObject* self, int32_t count, Atom env_, ArrayObject* items);"),
              std::string::npos) << header;
    // A prototype here would ask for a body by hand that the forwarder does not need.
    EXPECT_EQ(header.find("prototype_f"), std::string::npos) << header;
    std::string bindings = bindingsIn(m_dir);
    // Only the int argument is wrapped in toAtom; the one declared * is passed on as it is.
    EXPECT_NE(bindings.find("script::callMethod(script::Env(env, argc), self, 6, {script::toAtom(script::Env(env, argc), p1), p2})"),
              std::string::npos) << bindings;
}

// A class that binds only bodies makes its objects as its base does: it
// gets no class factory or native class entry of its own.
TEST_F(DeclgenCommand, BodiesOnlyClassesKeepTheirBasesObjects)
{
    // A names an instance class along with its bodies, B only its bodies. Both have constructors,
    // so B still needs its own constructor body bound.
    writeFile(m_dir / "d.decl", "package {\n  public dynamic class Object {}\n}\npackage p {\n"
                                "  [native(instance=\"AObject\", bodies=\"bound\", header=\"p/A.h\")]\n"
                                "  public class A {\n    public function A();\n  }\n"
                                "  [native(bodies=\"bound\", header=\"p/A.h\")]\n"
                                "  public class B extends A {\n    public function B();\n  }\n}\n");
    std::string err;
    ASSERT_EQ(run("--block b --out-dir " + quoted(m_dir) + " " + quoted(m_dir / "d.decl"), err), 0) << err;
    std::string bindings = bindingsIn(m_dir);
    EXPECT_NE(bindings.find("ClassClosure* classFactory_1("), std::string::npos) << bindings;
    // Classes are numbered with Object before A and B, so 2 would be B's factory. Its absence is
    // what leaves B making its objects through A.
    EXPECT_EQ(bindings.find("classFactory_2"), std::string::npos) << bindings;
    // Having no factory must not cost B its constructor, whose body is still called.
    EXPECT_NE(bindings.find("BBodies::instanceInit"), std::string::npos) << bindings;
}

// Each declaration file's thunks are a source of their own, so that a change
// to one file's declarations leaves the other files' sources untouched; the
// tables source names them all.
TEST_F(DeclgenCommand, WritesTheThunksOfEachDeclarationFileApart)
{
    writeFile(m_dir / "a.decl", "package {\n  public dynamic class Object {}\n  public final class int {}\n}\npackage p {\n"
                                "  [native(cls=\"AClass\", instance=\"AObject\", methods=\"auto\", header=\"p/A.h\")]\n"
                                "  public class A {\n    native public function f():int;\n  }\n}\n");
    // Writes b.decl with the given parameter list for g, so that the second run differs from the
    // first in nothing else.
    auto writeB = [&](const char* params) {
        writeFile(m_dir / "b.decl", std::string("package p {\n"
                                                "  [native(cls=\"BClass\", instance=\"BObject\", methods=\"auto\", header=\"p/B.h\")]\n"
                                                "  public class B {\n    native public function g(")
                                        + params + "):int;\n  }\n}\n");
    };
    writeB("");
    const std::string args = "--block b --out-dir " + quoted(m_dir) + " " + quoted(m_dir / "a.decl") + " " + quoted(m_dir / "b.decl");
    std::string err;
    ASSERT_EQ(run(args, err), 0) << err;
    const std::filesystem::path a = m_dir / "bindings" / "aBindings.cpp", b = m_dir / "bindings" / "bBindings.cpp";
    // Taken into strings before the second run, which writes to the same paths.
    const std::string tables = readFile(m_dir / "BBindings.cpp"), first = readFile(a), second = readFile(b);
    EXPECT_NE(first.find("&AObject::f"), std::string::npos) << first;
    // Checked in both directions: a thunk written to the wrong file would bring the other class's
    // name with it.
    EXPECT_EQ(first.find("BObject"), std::string::npos) << first;
    EXPECT_NE(second.find("&BObject::g"), std::string::npos) << second;
    EXPECT_EQ(second.find("AObject"), std::string::npos) << second;
    EXPECT_NE(first.find("#include \"classes/A.h\""), std::string::npos) << first;
    EXPECT_EQ(first.find("classes/B.h"), std::string::npos) << first;
    // The tables enter both files' thunks and write none of their own.
    EXPECT_EQ(tables.find("AObject::f"), std::string::npos);
    // Looks for the opening of a thunk's body. The tables may declare thunks, but must not define
    // one.
    EXPECT_EQ(tables.find("{\n    checkArgc"), std::string::npos);
    for (const std::string& text : {first, second}) {
        size_t at = text.find("uint64_t native_");
        ASSERT_NE(at, std::string::npos);
        // The searched text is 16 characters long, so the id starts at + 16 and ends before the
        // parenthesis: native_12( would give 12.
        std::string id = text.substr(at + 16, text.find('(', at) - at - 16);
        // The thunk is defined in one source and used in another, so the tables need both this
        // declaration and, on the next line, an entry that pairs its address with the same id.
        EXPECT_NE(tables.find("uint64_t native_" + id + "(MethodEnv* env, int32_t argc, uint64_t* args);"), std::string::npos) << id;
        EXPECT_NE(tables.find("&native_" + id + "), " + id + "}"), std::string::npos) << id;
    }

    // A new parameter of B.g rewrites b's thunks and leaves a's file and
    // A's ids header as they were.
    const std::filesystem::path aIds = m_dir / "ids" / "AIds.h";
    const std::string aIdsText = readFile(aIds);
    // Makes sure that the header read has content, so that the comparison of times below is about
    // a real header.
    EXPECT_NE(aIdsText.find("static constexpr uint32_t f = "), std::string::npos) << aIdsText;
    // A day back, so that a rewrite shows in the time even if both runs fall within the clock's
    // resolution.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(a, old);
    std::filesystem::last_write_time(aIds, old);
    writeB("n:int");
    ASSERT_EQ(run(args, err), 0) << err;
    EXPECT_NE(readFile(b), second);
    EXPECT_EQ(readFile(a), first);
    // Equal text is not enough: a file rewritten with the same content gets a new time, and a
    // build that goes by times would compile it again.
    EXPECT_EQ(std::filesystem::last_write_time(a), old);
    EXPECT_EQ(std::filesystem::last_write_time(aIds), old);
}

// The build declares the listed files as the command's outputs: a file
// written but not listed would be judged before a run rewrites it, and
// whatever includes it would stay stale for that build.
TEST_F(DeclgenCommand, ListsEveryFileItWritesIntoTheOutDir)
{
    // The list lies outside the out folder, as do the declaration files, so none of them turns up
    // when the folder's files are collected.
    const std::filesystem::path out = m_dir / "out", listing = m_dir / "outputs.txt";
    std::filesystem::create_directories(out);
    auto writeDecls = [&](const char* second) {
        writeFile(m_dir / "a.decl", "package {\n  public dynamic class Object {}\n}\npackage p {\n  public class A {}\n"
                                    "  public interface I {}\n}\n");
        writeFile(m_dir / "b.decl", std::string("package q {\n  public class ") + second + " {}\n}\n");
    };
    // Reads one name per line into a set, so neither the order of the list nor a repeated name
    // matters to the comparisons.
    auto listed = [&] {
        std::set<std::string> names;
        std::istringstream lines(readFile(listing));
        for (std::string line; std::getline(lines, line);)
            names.insert(line);
        return names;
    };
    auto filesIn = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(out))
            if (entry.is_regular_file())
                names.insert(entry.path().lexically_relative(out).generic_string());
        return names;
    };
    // The tvx file goes to m_dir, outside the out folder. The equality below therefore also
    // requires that the list does not name it.
    const std::string args = "--block b --out-dir " + quoted(out) + " --tvx " + quoted(m_dir / "b.tvx") + " --outputs " + quoted(listing)
                           + " " + quoted(m_dir / "a.decl") + " " + quoted(m_dir / "b.decl");
    std::string err;
    writeDecls("B");
    ASSERT_EQ(run(args, err), 0) << err;
    const std::set<std::string> first = listed();
    // Holds both ways: a file written but not listed fails, and so does a name listed without a
    // file.
    EXPECT_EQ(first, filesIn());
    for (const char* name : {"BBlockIds.h", "BBlock.cpp", "BBindings.cpp", "ids/AIds.h", "ids/IIds.h", "ids/BIds.h", "classes/A.h",
                             "classes/B.h", "bindings/aBindings.cpp", "bindings/bBindings.cpp"})
        EXPECT_EQ(first.count(name), 1u) << name;

    // The same declarations leave the list untouched, so the build does not
    // configure again.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(listing, old);
    ASSERT_EQ(run(args, err), 0) << err;
    // The time still lies a day back, so the list was not written again, not even with the same
    // content.
    EXPECT_EQ(std::filesystem::last_write_time(listing), old);

    // A class renamed: its new headers are listed, the old ones no longer
    // (they stay in the folder from the first run).
    writeDecls("C");
    // Runs into the same folder without clearing it, so the headers of the renamed class can still
    // be there afterwards.
    ASSERT_EQ(run(args, err), 0) << err;
    const std::set<std::string> second = listed();
    EXPECT_EQ(second.count("ids/CIds.h"), 1u);
    EXPECT_EQ(second.count("classes/C.h"), 1u);
    EXPECT_EQ(second.count("ids/BIds.h"), 0u);
    EXPECT_EQ(second.count("classes/B.h"), 0u);
    std::set<std::string> now = filesIn();
    // Takes the first run's leftovers out of the comparison. Erasing a name that is absent does
    // nothing, so the test does not insist that they stay.
    now.erase("ids/BIds.h");
    now.erase("classes/B.h");
    // bindings/bBindings.cpp is in both sets, being named after b.decl and not after the class
    // that was renamed.
    EXPECT_EQ(second, now);
}

// The thunks' source is named after the declaration file without its folder, so x/a.decl and
// y/a.decl would both claim bindings/aBindings.cpp.
TEST_F(DeclgenCommand, RefusesTwoDeclarationFilesOfOneName)
{
    std::filesystem::create_directories(m_dir / "x");
    std::filesystem::create_directories(m_dir / "y");
    writeFile(m_dir / "x" / "a.decl", "package {\n  public dynamic class Object {}\n}\n");
    // Together the two files make a valid block, with Object in one and p.A in the other, which
    // leaves the shared name as the fault.
    writeFile(m_dir / "y" / "a.decl", "package p {\n  public class A {}\n}\n");
    std::string err;
    EXPECT_EQ(run("--block b --out-dir " + quoted(m_dir) + " " + quoted(m_dir / "x" / "a.decl") + " " + quoted(m_dir / "y" / "a.decl"), err), 1);
    EXPECT_NE(err.find("two declaration files of the block are named a"), std::string::npos) << err;
}

} // namespace qorex::test
