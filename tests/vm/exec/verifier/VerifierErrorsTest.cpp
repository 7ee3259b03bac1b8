// Every error the verifier raises, each from a small assembled method.

#include "tests/vm/exec/verifier/VerifierTestSupport.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/pool/PoolObject.h"

#include <algorithm>

namespace qorex::test {
namespace {

// One row of the table: a program in assembler text, the method to verify, and the error that must
// come out. The defaults cover the common case of a VerifyError in method 0, so most rows give
// only a name, a source and an id.
struct ErrorCase {
    const char* name;
    std::string source;
    int32_t id;
    BuiltinClassId errorClass = BuiltinClassId::VerifyError;
    // Methods are numbered in the order of their .method lines. With main declared first, f is 1.
    uint32_t method = 0;
};

// This wraps a few instructions as the body of a script's only method, so a row needs to show just
// the faulty code.
std::string main(const std::string& code) { return VerifierTest::scriptWith(code); }

// A script whose trait method 'f' (method 1) has this code.
std::string traitMethod(const std::string& code, const std::string& flags = "")
{
    // The trait line at the end is what gives f a declaring type. Without it, verifying f stops at
    // error 1039, as the row "no declaring type" shows, before its code matters.
    return ".method main\n.method f\n" + flags + "\n.body main max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
           "returnvoid\n.body f max_stack=3 local_count=3 init_scope_depth=0 max_scope_depth=2\n" + code
           + "\n.script main\n.trait method \"f\" f\n";
}

// A class C whose instance method 'm' (method 2) has this code.
std::string classMethod(const std::string& code)
{
    // The methods are declared in the order main, iinit, m, cinit, so m has index 2, and rows that
    // use this helper must name method 2. The other bodies only return, which leaves m as the one
    // place a fault can come from.
    return ".method main\n.method iinit\n.method m\n.method cinit\n"
           ".class C\n.name \"C\"\n.super \"Object\"\n.iinit iinit\n.cinit cinit\n.trait method \"m\" m\n"
           ".body main max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1\nreturnvoid\n"
           ".body iinit max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1\nreturnvoid\n"
           ".body cinit max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1\nreturnvoid\n"
           ".body m max_stack=3 local_count=3 init_scope_depth=0 max_scope_depth=2\n" + code
           + "\n.script main\n.trait class \"C\" C\n";
}

// Each program has a single fault, because the verifier reports the first one it meets. Some
// depend on the declared limits: "stack overflow" pushes two values with max_stack=1, and "local
// count below the parameters" has one local where the receiver and an int need two. Others depend
// on the order of positions: ".exception 0 2 1" covers 0 to 2 but has its target at 1. When
// changing a row, keep the rest of its program valid, or another error may be raised first.
const ErrorCase kCases[] = {
    {"no body", ".method main\n.method f\n" ".body main max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                "returnvoid\n.script main\n", 1001, BuiltinClassId::VerifyError, 1},
    {"no declaring type", ".method main\n.method f\n.body main max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                          "returnvoid\n.body f max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                          "returnvoid\n.script main\n", 1039, BuiltinClassId::VerifyError, 1},
    {"illegal opcode", main(".bytes 0xFF"), 1011},
    {"instruction cut by the code end", main(".bytes 0x24"), 1012},
    {"lookupswitch cases past the end", main("pushbyte 0\n.bytes 0x1B 0 0 0 5 0 0 0"), 1012},
    {"find without a scope", main("findpropstrict \"x\"\npop\nreturnvoid"), 1013},
    {"unknown type name", main("pushnull\ncoerce \"NoSuchType\"\npop\nreturnvoid"), 1014},
    {"dxns without the flag", main("dxns \"x\"\nreturnvoid"), 1015},
    {"scope overflow", main("getlocal0\npushscope\ngetlocal0\npushscope\ngetlocal0\npushscope\nreturnvoid"), 1017},
    {"popscope on an empty scope", main("popscope\nreturnvoid"), 1018},
    {"getscopeobject beyond the depth", main("getscopeobject 0\npop\nreturnvoid"), 1019},
    {"getglobalscope without any scope", main("getglobalscope\npop\nreturnvoid"), 1019},
    {"getouterscope of an empty chain", main("getouterscope 0\npop\nreturnvoid"), 1019},
    {"falling off the end", main("nop"), 1020},
    {"backward jump to no block", main("top:\nnop\njump top"), 1021},
    {"branch outside the code", main("jump 100"), 1021},
    {"branch into an instruction", main("pushtrue\niftrue 1\npushbyte 2\nreturnvoid"), 1021},
    {"stack overflow", VerifierTest::scriptWith("pushnull\npushnull\nreturnvoid", "max_stack=1 local_count=1"), 1023},
    {"stack underflow", main("pop\nreturnvoid"), 1024},
    {"local beyond the count", main("getlocal 9\npop\nreturnvoid"), 1025},
    {"rest array without its local", ".method main\n.flags NEED_REST_ARRAY\n.body main max_stack=1 local_count=1 init_scope_depth=0 "
                                     "max_scope_depth=1\nreturnvoid\n.script main\n", 1025},
    {"slot beyond the type's slots", main("getlocal0\ngetslot 99\npop\nreturnvoid"), 1026},
    {"method index out of range", main("newfunction #99\npop\nreturnvoid"), 1027},
    {"join with unbalanced stacks", main("pushtrue\niftrue join\npushnull\njoin:\nreturnvoid"), 1030},
    {"join with unbalanced scopes", main("pushtrue\niftrue join\ngetlocal0\npushscope\njoin:\nreturnvoid"), 1031},
    {"string index out of range", main("pushstring #99\npop\nreturnvoid"), 1032},
    {"int index 0", main("pushint #0\npop\nreturnvoid"), 1032},
    {"slot of an unknown type", main("getlocal1\ngetslot 1\npop\nreturnvoid"), 1051},
    {"callmethod on a known type", main("getlocal0\ncallmethod 1, 0\npop\nreturnvoid"), 1051},
    {"handler target before its end", main("nop\nnop\nreturnvoid\n.exception 0 2 1"), 1054},
    {"handler target past the code", main("nop\nreturnvoid\n.exception 0 1 9"), 1054},
    {"lookupswitch on a Number", main("pushnan\nlookupswitch done, [done]\ndone:\nreturnvoid"), 1058},
    {"nextname with a Number index", main("getlocal0\npushnan\nnextname\npop\nreturnvoid"), 1058},
    {"newobject with a non-String name", main("pushbyte 1\npushnull\nnewobject 1\npop\nreturnvoid"), 1058},
    {"run-time namespace of the wrong type", main("getlocal0\npushnull\ngetproperty rtqname(\"x\")\npop\nreturnvoid"), 1058},
    {"class index out of range", main("pushnull\nnewclass #99\npop\nreturnvoid"), 1060},
    {"constructsuper with too many arguments", classMethod("getlocal0\npushnull\nconstructsuper 1\nreturnvoid"), 1063,
     BuiltinClassId::VerifyError, 2},
    {"merging a with scope into a plain one", main("getlocal0\npushtrue\niftrue other\npushwith\njump join\nother:\n"
                                                   "pushscope\njoin:\nreturnvoid"), 1068},
    {"callmethod with index 0", main("getlocal0\ncallmethod 0, 0\npop\nreturnvoid"), 1072},
    {"getlex with a run-time name", main("getlocal0\npushscope\npushstring \"x\"\ngetlex rtqnamelate()\npop\nreturnvoid"), 1078},
    {"callproperty of an attribute", main("getlocal0\ncallproperty @qname(package(\"\"), \"x\"), 0\npop\nreturnvoid"), 1078},
    {"finddef of a namespace set", main("finddef multiname(\"x\", [package(\"\")])\npop\nreturnvoid"), 1078},
    {"method without a scope", traitMethod("returnvoid"), 1101, BuiltinClassId::VerifyError, 1},
    {"callmethod on an untyped receiver", main("getlocal1\ncallmethod 1, 0\npop\nreturnvoid"), 1107},
    {"local count below the parameters", ".method main\n.param \"int\"\n.body main max_stack=1 local_count=1 "
                                         "init_scope_depth=0 max_scope_depth=1\nreturnvoid\n.script main\n", 1107},
    {"callstatic without an environment", main("getlocal0\ncallstatic main, 0\npop\nreturnvoid"), 1107},
    {"catch name that is not a qualified name", main("nop\nreturnvoid\n.exception 0 1 1 name=multiname(\"e\", [package(\"\")])"),
     1107},
    {"applied type of a base other than Vector", main("pushnull\ncoerce typename(\"Object\", \"int\")\npop\nreturnvoid"), 1014},
    {"applied type of an unknown parameter", main("pushnull\ncoerce typename(\"Vector\", \"NoSuchType\")\npop\nreturnvoid"),
     1014},
    {"type name defined in two packages of its set",
     ".method main\n.method i\n.method c\n.method j\n.method d\n"
     ".class A\n.name qname(package(\"a\"), \"T\")\n.super \"Object\"\n.iinit i\n.cinit c\n"
     ".class B\n.name qname(package(\"b\"), \"T\")\n.super \"Object\"\n.iinit j\n.cinit d\n"
     ".body main max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
     "pushnull\ncoerce multiname(\"T\", [package(\"a\"), package(\"b\")])\npop\nreturnvoid\n"
     ".body i max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1\nreturnvoid\n"
     ".body c max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1\nreturnvoid\n"
     ".body j max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1\nreturnvoid\n"
     ".body d max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1\nreturnvoid\n"
     ".script main\n.trait class qname(package(\"a\"), \"T\") A\n.trait class qname(package(\"b\"), \"T\") B\n",
     1008, BuiltinClassId::ReferenceError},
    {"newactivation without the flag", main("newactivation\npop\nreturnvoid"), 1113},
    {"newcatch without handlers", main("newcatch 0\npop\nreturnvoid"), 1113},
    {"setglobalslot without a scope", main("pushnull\nsetglobalslot 1\nreturnvoid"), 1114},
    {"hasnext2 with one register twice", main("hasnext2 1, 1\npop\nreturnvoid"), 1124},
};

// It adds nothing to the base fixture. It gives these tests a suite name of their own, which the
// mode instantiation at the end of the file refers to.
class VerifierErrorsTest : public VerifierTest { };

TEST_P(VerifierErrorsTest, EachFaultRaisesItsError)
{
    // All rows run in one test, and the trace names the row, so a failure can be found without
    // counting entries.
    for (const ErrorCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Error 1101 is about a method that has no scope, so that row alone is loaded without
        // scopes. Its body is a plain return, which would verify without error if scopes were
        // present.
        bool scopes = c.id != 1101;
        LoadedBlock block = load(c.source, scopes);
        // The program must load, even though it is faulty. This keeps errors of the parser apart
        // from those of the verifier, which are the ones under test.
        ASSERT_NE(block.pool, nullptr);
        // Only the verification runs inside the check, so an error raised while loading can't be
        // taken for the expected one.
        expectScriptError(core(), [&] { verify(block, c.method); }, c.errorClass, c.id);
    }
}

// A script's global type derives from Object: a super expression in a script
// method has a base type to read from (without one it would be VerifyError 1035).
TEST_P(VerifierErrorsTest, SuperInAScriptMethodReachesObject)
{
    // No error is expected here: the test passes if the verification returns. The name "x" need
    // not exist on Object, since what matters is that there is a base type to look it up in.
    LoadedBlock block = load(main("getlocal0\ngetsuper \"x\"\npop\nreturnvoid"), true);
    ASSERT_NE(block.pool, nullptr);
    verify(block, 0);
}

// Calls bound to a method environment of the block.
TEST_P(VerifierErrorsTest, StaticCallsCheckTheirCallee)
{
    // These cases are apart from the table because they need a method environment, which must be
    // set up after loading and before verifying.
    struct Case {
        const char* name;
        const char* callee;   // the called method's declaration
        int32_t id;
    };
    // Nothing in the source gives f a declaring type, so the first case stops at the missing
    // receiver type. The second must get past that check to reach the argument count.
    const Case cases[] = {
        {"callee without a receiver type", ".method f\n", 1109},
        {"one argument fewer than required", ".method f\n.param \"int\"\n", 1063},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The call passes the receiver and no arguments, so a callee with one required int is one
        // argument short. f has two locals, enough for its receiver and that parameter, so its own
        // body is not at fault.
        std::string source = std::string(".method main\n") + c.callee
                             + ".body main max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                               "getlocal0\ncallstatic f, 0\npop\nreturnvoid\n"
                               ".body f max_stack=1 local_count=2 init_scope_depth=0 max_scope_depth=1\nreturnvoid\n"
                               ".script main\n";
        LoadedBlock block = load(source);
        ASSERT_NE(block.pool, nullptr);
        MethodInfo* callee = block.pool->getMethodInfo(1);
        // Binding f to the script's type gives it a receiver type. Without this step the second
        // case would fail with 1109 like the first and never compare the argument counts.
        if (c.id == 1063)
            callee->bindToType(block.pool->getScriptTraits(0));
        // The call finds its callee through the environment's entry for method 1. If that entry
        // were left empty, both cases would end in 1107, as the table's row "callstatic without an
        // environment" does.
        block.env->setMethodEnv(1, MethodEnv::create(gc(), callee, nullptr));
        expectScriptError(core(), [&] { verify(block); }, BuiltinClassId::VerifyError, c.id);
    }
}

// A handler count the block cannot hold is refused when the entries run
// out, before anything is sized by it. The parser bounds counts by the bytes
// left, so the count is patched into the pool's own copy after parsing.
TEST_P(VerifierErrorsTest, AHugeHandlerCountIsRefusedWithoutSizingATable)
{
    // One patched handler count and the error that must refuse it.
    struct Case {
        uint32_t count;
        int32_t id;
    };
    // The first two counts differ by one yet are reported by different errors, so they mark the
    // point where the verifier's answer changes. All three are far more than the block's remaining
    // bytes could hold.
    for (Case c : {Case {214748365, 1107}, Case {214748366, 1054}, Case {0x3FFFFFFF, 1054}}) {
        SCOPED_TRACE(c.count);
        // The patch stays in the pool it was written to, so each count needs a freshly loaded
        // block.
        LoadedBlock block = load(scriptWith("returnvoid\n.exception 0 0 0"));
        ASSERT_NE(block.pool, nullptr);
        // The body's end: code length 1, returnvoid, one handler of five zero fields, no traits.
        const uint8_t tail[] = {1, 0x47, 1, 0, 0, 0, 0, 0, 0};
        // The bytes are changed in place and the block keeps its length. The search runs from this
        // method's body to the end of the block, so earlier data that happens to look the same
        // can't match.
        auto* body = const_cast<uint8_t*>(block.pool->getMethodInfo(0)->bodyPosition());
        auto* end = const_cast<uint8_t*>(block.pool->blockEnd());
        uint8_t* at = std::search(body, end, std::begin(tail), std::end(tail));
        // The search returns the end if the pattern is not found. Stopping here keeps the writes
        // below from landing past the block.
        ASSERT_NE(at, end);
        // Five bytes over the count and four of the fields: the entries run out after two fields.
        uint8_t* count = at + 2;
        // The count is written as a variable-length integer, seven bits per byte with the lowest
        // first. The high bit is set on these four bytes because another one follows.
        for (int k = 0; k < 4; ++k)
            count[k] = uint8_t(0x80 | ((c.count >> (7 * k)) & 0x7F));
        // The fifth byte carries the bits from 28 up and has no high bit, which ends the number.
        // For 0x3FFFFFFF the bytes are FF FF FF FF 03. Smaller counts also use all five bytes, so
        // the number of bytes left after the count is the same in each case.
        count[4] = uint8_t(c.count >> 28);
        expectScriptError(core(), [&] { verify(block); }, BuiltinClassId::VerifyError, c.id);
    }
}

QX_CORE_TEST_MODES(VerifierErrorsTest);

} // namespace
} // namespace qorex::test
