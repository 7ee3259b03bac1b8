// The interpreter's frame and control: parameters and defaults, large
// frames from temporary stack memory, exception handlers, return
// coercion, calls, slots, the stack limit and the trace.

#include "tests/vm/exec/interpreter/InterpreterFixture.h"

#include "gc/collector/GC.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/VerboseFlags.h"

namespace qorex::test {
namespace {

// What a C++ function called from a method saw.
struct CalleeProbe {
    void* stackMark = nullptr;
    int32_t argc = -1;
    Atom receiver = 0;
    bool raise = false;
    std::vector<std::string> xmlNamespaces;   // the default XML namespace of each call
};
CalleeProbe g_callee;

Atom probeFunction(MethodEnv* env, int32_t argc, Atom* argv)
{
    g_callee.stackMark = env->core()->gc()->stackMark();
    g_callee.argc = argc;
    g_callee.receiver = argv[0];
    Namespace* dxns = env->core()->namespaces().defaultXmlNamespace();
    g_callee.xmlNamespaces.push_back(dxns ? utf8Of(dxns->uri()) : "<none>");
    if (g_callee.raise)
        env->core()->errors().throwAtom(makeIntegerAtom(99));
    return argc >= 1 ? argv[argc] : kUndefinedAtom;
}

// A script with methods 'run' (over 'runBody') and 'helper' (returns its argument plus one).
std::string twoMethodBlock(std::string_view runBody, int runLocals = 4)
{
    std::string text = ".method run\n  .param *\n.method helper\n  .param *\n.method init\n";
    text += ".body run max_stack=6 local_count=" + std::to_string(runLocals) + " init_scope_depth=0 max_scope_depth=2\n";
    text += runBody;
    text += "\n.body helper max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1\n"
            "    getlocal1\n    increment\n    returnvalue\n"
            ".body init max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
            "    getlocal0\n    pushscope\n    returnvoid\n"
            ".script init\n    .trait method \"run\" run\n    .trait method \"helper\" helper\n";
    return text;
}

using InterpreterFrameTest = InterpreterTest;

TEST_P(InterpreterFrameTest, MissingOptionalParametersTakeTheLastDefaults)
{
    // run(a, b = 7, c = "x"): a + "," + b + "," + c
    const char* body = "    getlocal1\n    pushstring \",\"\n    add\n    getlocal2\n    add\n    pushstring \",\"\n    add\n"
                       "    getlocal3\n    add\n    returnvalue\n";
    ASSERT_TRUE(load(methodBlock(body, {"*", "* = int(7)", "* = \"x\""})));
    EXPECT_EQ(describe(call("run", {makeIntegerAtom(1)})), "string 1,7,x");
    EXPECT_EQ(describe(call("run", {makeIntegerAtom(1), makeIntegerAtom(2)})), "string 1,2,x");
    EXPECT_EQ(describe(call("run", {makeIntegerAtom(1), makeIntegerAtom(2), string("y")})), "string 1,2,y");
}

TEST_P(InterpreterFrameTest, ReturnValueIsCoercedToTheDeclaredType)
{
    struct Case {
        const char* returns;
        const char* arg;
        const char* expected;
    };
    const Case cases[] = {
        {"String", "int", "string 3"}, {"int", "double", "int 3"}, {"Boolean", "int", "boolean true"},
        {"Number", "int", "int 3"},    {"*", "double", "number 3.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.returns);
        ASSERT_TRUE(load(methodBlock("    getlocal1\n    returnvalue\n", {"*"}, c.returns)));
        Atom value = std::string(c.arg) == "int" ? makeIntegerAtom(3) : number(3.5);
        EXPECT_EQ(describe(call("run", {value})), c.expected);
    }
    ASSERT_TRUE(load(methodBlock("    returnvoid\n", {}, "String")));
    EXPECT_EQ(describe(call("run")), "null");
}

TEST_P(InterpreterFrameTest, ThousandLocalsRunFromTemporaryStackMemoryReleasedOnReturnAndThrow)
{
    // Stores into the last local, calls the function argument, reads the local back.
    const char* body = "    pushbyte 5\n    setlocal 999\n    getlocal1\n    pushnull\n    getlocal 999\n    call 1\n"
                       "    returnvalue\n";
    ASSERT_TRUE(load(methodBlock(body, {"*"}, "*", 1000)));
    FunctionObject* f = newFunction(&probeFunction);
    m_rooted[6] = f;
    void* before = gc()->stackMark();
    g_callee = {};
    EXPECT_EQ(describe(call("run", {f->atom()})), "int 5");
    EXPECT_NE(g_callee.stackMark, before);   // the frame lay on the temporary stack
    EXPECT_EQ(gc()->stackMark(), before);
    g_callee.raise = true;
    EXPECT_EQ(outcome([&] { return call("run", {f->atom()}); }), "thrown int 99");
    EXPECT_EQ(gc()->stackMark(), before);

    ASSERT_TRUE(load(methodBlock("    getlocal1\n    pushnull\n    call 0\n    returnvalue\n", {"*"})));
    g_callee = {};
    call("run", {f->atom()});
    EXPECT_EQ(g_callee.stackMark, before);   // a small frame lies on the native stack
}

TEST_P(InterpreterFrameTest, HandlersCatchByTypeAndAgainInsideAHandler)
{
    struct Case {
        const char* name;
        const char* body;
        const char* arg;
        const char* expected;
    };
    const Case cases[] = {
        {"a handler's throw is caught by the same table",
         "t0:\n    pushbyte 1\n    throw\nt1:\nh1:\n    pop\n    pushbyte 2\n    throw\nh1e:\nh2:\n    returnvalue\n"
         "    .exception t0 t1 h1\n    .exception h1 h1e h2\n",
         "null", "int 2"},
        {"a TypeError from an operation is caught by its type",
         "t0:\n    getlocal1\n    getproperty \"x\"\n    returnvalue\nt1:\nh:\n    getproperty \"errorID\"\n    returnvalue\n"
         "    .exception t0 t1 h type=\"TypeError\"\n",
         "null", "int 1009"},
        {"a value of another type passes the typed handler",
         "t0:\n    getlocal1\n    throw\nt1:\nh:\n    returnvalue\n    .exception t0 t1 h type=\"TypeError\"\n", "int",
         "thrown int 4"},
        {"a catch-all takes any value with the operand stack emptied",
         "    pushbyte 7\n    pushbyte 8\nt0:\n    getlocal1\n    throw\nt1:\nh:\n    returnvalue\n    .exception t0 t1 h\n",
         "int", "int 4"},
        {"an error raised by a callee is caught in the caller",
         "t0:\n    getlocal0\n    getlocal1\n    callproperty \"missing\", 1\n    returnvalue\nt1:\nh:\n"
         "    getproperty \"errorID\"\n    returnvalue\n    .exception t0 t1 h\n",
         "int", "int 1006"},
        {"outside every range the exception leaves the method",
         "    getlocal1\n    throw\nt0:\n    nop\nt1:\nh:\n    returnvalue\n    .exception t0 t1 h\n", "int",
         "thrown int 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(twoMethodBlock(c.body)));
        Atom value = std::string(c.arg) == "int" ? makeIntegerAtom(4) : kNullObjectAtom;
        EXPECT_EQ(outcome([&] { return call("run", {value}); }), c.expected);
        EXPECT_EQ(core()->exceptionFrameTop(), nullptr);
        EXPECT_EQ(core()->currentMethodFrame(), nullptr);
    }
}

TEST_P(InterpreterFrameTest, CallsReachEveryKindOfCallee)
{
    ASSERT_TRUE(load(twoMethodBlock("    returnvoid\n")));
    Namespace* ns = nullptr;
    Binding helper = m_global->traits()->getTraitsBindings()->findBindingByName(core()->strings().internConstantString("helper"), &ns);
    std::string callmethod = "    getlocal0\n    pushbyte 4\n    callmethod " + std::to_string(bindingIndex(helper) + 1)
        + ", 1\n    returnvalue\n";
    FunctionObject* f = newFunction(&probeFunction);
    m_rooted[6] = f;
    struct Case {
        std::string body;
        const char* expected;
    };
    const Case cases[] = {
        {"    getlocal0\n    pushbyte 4\n    callproperty \"helper\", 1\n    returnvalue\n", "int 5"},
        {"    getlocal0\n    pushbyte 4\n    callpropvoid \"helper\", 1\n    pushbyte 0\n    returnvalue\n", "int 0"},
        {"    getlocal0\n    pushbyte 4\n    callproplex \"helper\", 1\n    returnvalue\n", "int 5"},
        {"    getlocal0\n    pushstring \"helper\"\n    pushbyte 4\n    callproperty multinamelate([package(\"\")]), 1\n"
         "    returnvalue\n",
         "int 5"},
        {"    getlocal0\n    pushbyte 4\n    callstatic helper, 1\n    returnvalue\n", "int 5"},
        {callmethod, "VerifyError #1051"},   // never accepted by the verifier
        {"    getlocal1\n    pushbyte 3\n    pushbyte 6\n    call 1\n    returnvalue\n", "int 6"},
        {"    pushbyte 1\n    pushnull\n    call 0\n    returnvalue\n", "TypeError #1006"},
        {"    pushbyte 1\n    construct 0\n    returnvalue\n", "TypeError #1007"},
        {"    getlocal0\n    callproperty \"missing\", 0\n    returnvalue\n", "TypeError #1006"},
        {"    pushnull\n    pushbyte 1\n    callstatic helper, 1\n    returnvalue\n", "TypeError #1009"},
        {"    getlocal1\n    pushbyte 1\n    applytype 1\n    returnvalue\n", "TypeError #1127"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        ASSERT_TRUE(load(twoMethodBlock(c.body)));
        g_callee = {};
        EXPECT_EQ(outcome([&] { return call("run", {f->atom()}); }), c.expected);
    }
    // The receiver word of 'call' reaches the callee as its receiver.
    ASSERT_TRUE(load(twoMethodBlock("    getlocal1\n    pushbyte 3\n    pushbyte 6\n    call 1\n    returnvalue\n")));
    g_callee = {};
    call("run", {f->atom()});
    EXPECT_EQ(g_callee.argc, 1);
    EXPECT_EQ(g_callee.receiver, makeIntegerAtom(3));
}

TEST_P(InterpreterFrameTest, ConstructRunsTheConstructorOfAClassValueOrProperty)
{
    // new C("m", 5).errorID, with C a class object argument or a property of an object.
    Atom errorClass = m_toplevel->getBuiltinClass(BuiltinClassId::TypeError)->atom();
    ASSERT_TRUE(load(methodBlock("    getlocal1\n    pushstring \"m\"\n    pushbyte 5\n    construct 2\n"
                                 "    getproperty \"errorID\"\n    returnvalue\n",
                                 {"*"})));
    EXPECT_EQ(outcome([&] { return call("run", {errorClass}); }), "int 5");

    ASSERT_TRUE(load(methodBlock("    getlocal2\n    getlocal1\n    setproperty \"C\"\n    getlocal2\n"
                                 "    pushstring \"m\"\n    pushbyte 6\n    constructprop \"C\", 2\n"
                                 "    getproperty \"errorID\"\n    returnvalue\n",
                                 {"*", "*"})));
    OxmObject* holder = ClassClosure::newInstanceObject(m_toplevel->objectClass());
    m_rooted[6] = holder;
    EXPECT_EQ(outcome([&] { return call("run", {errorClass, holder->atom()}); }), "int 6");
}

TEST_P(InterpreterFrameTest, DxnsSetsTheDefaultXmlNamespaceOfItsOwnFrame)
{
    // dxns "urn:a"; f(); dxnslate "urn:" + "b"; f()
    const char* block = ".method run\n  .param *\n  .flags SETS_DEFAULT_XML_NS\n.method init\n"
                        ".body run max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=2\n"
                        "    dxns \"urn:a\"\n    getlocal1\n    pushnull\n    call 0\n    pop\n"
                        "    pushstring \"urn:\"\n    pushstring \"b\"\n    add\n    dxnslate\n"
                        "    getlocal1\n    pushnull\n    call 0\n    returnvalue\n"
                        ".body init max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                        "    getlocal0\n    pushscope\n    returnvoid\n"
                        ".script init\n    .trait method \"run\" run\n";
    ASSERT_TRUE(load(block));
    FunctionObject* f = newFunction(&probeFunction);
    m_rooted[6] = f;
    g_callee = {};
    EXPECT_EQ(outcome([&] { return call("run", {f->atom()}); }), "undefined");
    EXPECT_EQ(g_callee.xmlNamespaces, (std::vector<std::string> {"urn:a", "urn:b"}));
}

TEST_P(InterpreterFrameTest, SlotsOfTheGlobalObjectAreTypedByTheirDeclaration)
{
    const char* block = ".method run\n  .param *\n.method init\n"
                        ".body run max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=2\n"
                        "    getlocal0\n    pushscope\n    getlocal0\n    getlocal1\n    setslot 1\n"
                        "    getglobalslot 1\n    setglobalslot 2\n    getglobalslot 1\n    getlocal0\n    getslot 2\n"
                        "    add\n    returnvalue\n"
                        ".body init max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                        "    getlocal0\n    pushscope\n    returnvoid\n"
                        ".script init\n    .trait method \"run\" run\n"
                        "    .trait slot \"count\" id=1 type=\"int\"\n    .trait slot \"base\" id=2 type=\"int\"\n";
    ASSERT_TRUE(load(block));
    EXPECT_EQ(describe(call("run", {number(2.75)})), "int 4");   // count = base = int(2.75)
    ASSERT_TRUE(load(block));
    EXPECT_EQ(outcome([&] { return call("run", {string("nope")}); }), "int 0");
}

TEST_P(InterpreterFrameTest, TheGlobalObjectHoldsItsSlotDefaultsBeforeTheScriptInitializerRuns)
{
    // The initializer copies slot 1 into the untyped slot 2; run() returns slot 2.
    struct Case { const char* type; const char* value; const char* seen; };
    const Case cases[] = {
        {"int", "int(7)", "int 7"},
        {"uint", "uint(4000000000)", "number 4000000000"},
        {"Number", "double(-2.5)", "number -2.5"},
        {"Boolean", "true", "boolean true"},
        {"String", "\"hi\"", "string hi"},
        {"Object", "null", "null"},
        // Declared without a value: the type's default.
        {"Number", nullptr, "number NaN"},
        {"int", nullptr, "int 0"},
        {"String", nullptr, "null"},
        {nullptr, nullptr, "undefined"},
    };
    for (const Case& c : cases) {
        std::string declared = std::string(c.type ? " type=\"" + std::string(c.type) + "\"" : "")
            + (c.value ? " value=" + std::string(c.value) : "");
        SCOPED_TRACE(declared);
        std::string block = std::string(".method run\n.method init\n"
                            ".body run max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                            "    getlocal0\n    getslot 2\n    returnvalue\n"
                            ".body init max_stack=3 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                            "    getlocal0\n    pushscope\n    getlocal0\n    getlocal0\n    getslot 1\n"
                            "    setslot 2\n    returnvoid\n"
                            ".script init\n    .trait method \"run\" run\n"
                            "    .trait slot \"declared\" id=1") + declared + "\n"
                            "    .trait slot \"copy\" id=2\n";
        ASSERT_TRUE(load(block));
        EXPECT_EQ(describe(call("run")), c.seen);
    }
}

TEST_P(InterpreterFrameTest, RecursionBeyondTheStackLimitRaisesTheStackOverflowError)
{
    // run() { return run(); }
    ASSERT_TRUE(load(methodBlock("    getlocal0\n    callproperty \"run\", 0\n    returnvalue\n", {})));
    core()->interrupts().setStackLimit(uintptr_t(__builtin_frame_address(0)) - 256 * 1024);
    EXPECT_EQ(outcome([&] { return call("run"); }), "Error #1023");
    core()->interrupts().setStackLimit(0);
}

TEST_P(InterpreterFrameTest, InterpTraceWritesEntryStateLinesAndExit)
{
    ASSERT_TRUE(load(methodBlock("    getlocal1\n    pushbyte 2\n    add\n    returnvalue\n", {"*"})));
    core()->setVerboseFlags(VerboseFlag::kInterp);
    call("run", {makeIntegerAtom(40)});
    core()->setVerboseFlags(0);
    const std::string& text = console();
    EXPECT_EQ(text.find("interp global/run\n                          [global@"), 0u) << text;
    EXPECT_NE(text.find(" 40 undefined undefined undefined undefined undefined undefined] {} (40 2)\n  3:add\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("] {} (42)\n  4:returnvalue\nexit global/run\n"), std::string::npos) << text;
}

QX_CORE_TEST_MODES(InterpreterFrameTest);

} // namespace
} // namespace qorex::test
