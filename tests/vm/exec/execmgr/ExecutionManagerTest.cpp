#include "tests/vm/exec/execmgr/ExecFixture.h"

#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/exec/execmgr/EntryFunctions.h"
#include "vm/core/oxmcore/VerboseFlags.h"
#include "vm/exec/marshal/NativeForms.h"

#include <bit>
#include <cmath>

namespace qorex::test {
namespace {

// A native (Number, String):Number recording what its thunk received.
struct NativeCall {
    int calls = 0;
    int32_t argc = -1;
    double number = 0;
    bool stringWasNull = false;
};
NativeCall g_native;

uint64_t numberStringThunk(MethodEnv*, int32_t argc, uint64_t* args)
{
    ++g_native.calls;
    g_native.argc = argc;
    g_native.number = slotDouble(args[1]);
    g_native.stringWasNull = argc >= 2 && args[2] == 0;
    return doubleSlot(slotDouble(args[1]) * 2);
}

// A compiled (int):int entry returning its argument plus one.
uint64_t plusOneCompiled(MethodEnv*, int32_t, uint64_t* args)
{
    return uint32_t(int32_t(uint32_t(args[1])) + 1);
}

template<class F>
void (*entryWord(F f))() { return reinterpret_cast<void (*)()>(f); }

TEST_P(ExecTest, BytecodeMethodIsVerifiedOnItsFirstCallOnlyThenInterpreted)
{
    makeProbe({{"run", {}, "", 0}});
    MethodInfo* m = probeMethod("run")->method();
    EXPECT_EQ(m->boxedInvoker(), entryWord(&entries::verifyEnterBoxed));
    m_bytecode.result = makeIntegerAtom(7);
    EXPECT_EQ(call("run", {}), makeIntegerAtom(7));
    EXPECT_EQ(call("run", {}), makeIntegerAtom(7));
    EXPECT_EQ(m_bytecode.verifications, 1);
    EXPECT_EQ(m_bytecode.interpretations, 2);
    EXPECT_TRUE(m->flags() & ExecutionManager::kInterpreterInstalled);
    EXPECT_EQ(m->boxedInvoker(), entryWord(&entries::interpEnter));
    EXPECT_EQ(m->unboxedEntry(), entryWord(&entries::interpretedUnboxedEntry));
}

TEST_P(ExecTest, FailedVerificationRaisesOnEveryCall)
{
    makeProbe({{"run", {}, "", 0}});
    m_bytecode.failVerification = true;
    for (int i = 0; i < 2; ++i)
        expectScriptError(core(), [&] { call("run", {}); }, BuiltinClassId::VerifyError, 1025);
    EXPECT_EQ(m_bytecode.verifications, 2);
    EXPECT_EQ(m_bytecode.interpretations, 0);
}

TEST_P(ExecTest, WithoutBytecodeSupportABytecodeMethodRaisesVerifyError)
{
    m_manager->setBytecodeSupport(nullptr);
    makeProbe({{"run", {}, "", 0}});
    expectScriptError(core(), [&] { call("run", {}); }, BuiltinClassId::VerifyError, 1001, {"Probe/run"});
}

TEST_P(ExecTest, InterpreterEntryCoercesParametersByDeclaredType)
{
    makeProbe({{"take", {"int", "uint", "Object", "Boolean", ""}, "", 0}});
    call("take", {core()->doubleToAtom(3.5), makeIntegerAtom(-1), kUndefinedAtom, makeIntegerAtom(2), kUndefinedAtom});
    ASSERT_EQ(m_bytecode.arguments.size(), 5u);
    EXPECT_EQ(m_bytecode.arguments[0], makeIntegerAtom(3));
    EXPECT_EQ(core()->atomToNumber(m_bytecode.arguments[1]), 4294967295.0);
    EXPECT_EQ(m_bytecode.arguments[2], kNullObjectAtom);
    EXPECT_EQ(m_bytecode.arguments[3], kTrueAtom);
    EXPECT_EQ(m_bytecode.arguments[4], kUndefinedAtom);
    EXPECT_EQ(probeMethod("take")->method()->boxedInvoker(), entryWord(&entries::interpEnterCoerce));
}

TEST_P(ExecTest, ArgumentCountMismatchNamesMethodRequiredAndGivenCounts)
{
    makeProbe({{"two", {"int", "int"}, "", 0}, {"rest", {"int"}, "", NEED_REST_ARRAY}});
    struct Case {
        const char* method;
        std::vector<Atom> args;
        bool raises;
        const char* given;
    };
    const Atom one = makeIntegerAtom(1);
    const Case cases[] = {
        {"two", {one}, true, "1"},
        {"two", {one, one}, false, ""},
        {"two", {one, one, one}, true, "3"},
        {"rest", {}, true, "0"},
        {"rest", {one, one, one, one}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " with " + std::to_string(c.args.size()));
        if (c.raises) {
            std::string name = std::string("Probe/") + c.method;
            const char* required = std::string(c.method) == "two" ? "2" : "1";
            expectScriptError(core(), [&] { call(c.method, c.args); }, BuiltinClassId::ArgumentError, 1063,
                              {name.c_str(), required, c.given});
        } else {
            call(c.method, c.args);
        }
    }
}

TEST_P(ExecTest, NativeMethodIsNeverVerifiedAndGetsItsArgumentsUnboxed)
{
    makeProbe({{"twice", {"Number", "String"}, "Number", 0, entryWord(&numberStringThunk)}});
    g_native = {};
    Atom result = call("twice", {makeIntegerAtom(21), kNullObjectAtom});
    EXPECT_EQ(core()->atomToNumber(result), 42);
    EXPECT_EQ(g_native.calls, 1);
    EXPECT_EQ(g_native.argc, 2);
    EXPECT_EQ(g_native.number, 21);
    EXPECT_TRUE(g_native.stringWasNull);
    EXPECT_EQ(m_bytecode.verifications, 0);
    MethodInfo* m = probeMethod("twice")->method();
    EXPECT_EQ(m->boxedInvoker(), entryWord(&entries::invokeNativeBoxed));   // two parameters: no shaped invoker
    EXPECT_EQ(m->unboxedEntry(), entryWord(&numberStringThunk));
}

TEST_P(ExecTest, CompiledMethodRunsThroughItsEntryBoxedAndUnboxed)
{
    makeProbe({{"next", {"int"}, "int", 0, nullptr, entryWord(&plusOneCompiled)}});
    EXPECT_EQ(call("next", {core()->doubleToAtom(41.9)}), makeIntegerAtom(42));
    MethodEnv* env = probeMethod("next");
    EXPECT_EQ(env->entry(), reinterpret_cast<UnboxedEntry>(&plusOneCompiled));   // cached by the first call
    uint64_t slots[2] = {uint64_t(m_probe), 9};
    EXPECT_EQ(env->invokeUnboxed(1, slots), 10u);
    EXPECT_EQ(m_bytecode.verifications, 0);
}

// A compiled (T):T entry handing its argument's native form back.
uint64_t echoCompiled(MethodEnv*, int32_t, uint64_t* args) { return args[1]; }

// The script error id a call raises, 0 when it returns.
template<class F> int32_t errorIdOf(OxmCore* core, F&& f)
{
    try {
        f();
    } catch (const ScriptException&) {
        return core->errors().pendingException() ? core->errors().pendingException()->errorId() : -1;
    }
    return 0;
}

// Two results of one conversion: the same atom, Strings of the same text, or Numbers of the same bits.
bool sameResult(Atom a, Atom b)
{
    if (a == b)
        return true;
    if (isStringAtom(a) && isStringAtom(b))
        return utf8Of(atomPointer<String>(a)) == utf8Of(atomPointer<String>(b));
    return isDoubleAtom(a) && isDoubleAtom(b) && std::bit_cast<uint64_t>(boxedDoubleValue(a)) == std::bit_cast<uint64_t>(boxedDoubleValue(b));
}

TEST_P(ExecTest, BoxedCallConvertsArgumentAndResultAsTheGeneralConversionsDo)
{
    const char* types[] = {"int", "uint", "Number", "Boolean", "String", "Object", "", "Probe"};
    std::vector<MethodSpec> methods;
    for (const char* t : types)
        methods.push_back({std::string("echo_") + (*t ? t : "any"), {t}, t, 0, nullptr, entryWord(&echoCompiled)});
    makeProbe(methods);
    OxmObject* plain = OxmObject::create(gc(), m_toplevel->getBuiltinClass(BuiltinClassId::Object)->ivtable(), nullptr);
    m_rooted[6] = plain;
    const Atom values[] = {makeIntegerAtom(0), makeIntegerAtom(-1), makeIntegerAtom(kIntAtomMax), makeIntegerAtom(kIntAtomMin),
                           core()->doubleToAtom(3.5), core()->doubleToAtom(-0.0), core()->doubleToAtom(std::nan("")),
                           core()->doubleToAtom(2147483648.0), core()->doubleToAtom(double(kIntAtomMax) + 1), kTrueAtom,
                           kFalseAtom, Atom(core()->strings().internConstantString("12")) | AtomTag::kString, kNullStringAtom, kNullObjectAtom,
                           kUndefinedAtom, m_probe->atom(), plain->atom()};
    for (const char* t : types) {
        std::string name = std::string("echo_") + (*t ? t : "any");
        Traits* type = probeMethod(name.c_str())->method()->getSignature()->paramType(1);
        for (Atom v : values) {
            Atom expected = kUndefinedAtom, actual = kUndefinedAtom;
            int32_t expectedError = errorIdOf(core(), [&] { expected = boxSlot(core(), unboxArgument(core(), v, type), type); });
            int32_t actualError = errorIdOf(core(), [&] { actual = call(name.c_str(), {v}); });
            EXPECT_EQ(actualError, expectedError) << name << " of " << std::hex << v;
            if (!expectedError) {
                EXPECT_TRUE(sameResult(actual, expected)) << name << " of " << std::hex << v << ": " << actual << " against " << expected;
            }
            // The invoker made for the one-parameter shape against the general one.
            Atom general = kUndefinedAtom;
            Atom argv[2] = {m_probe->atom(), v};
            int32_t generalError = errorIdOf(core(), [&] { general = entries::invokeNativeBoxed(probeMethod(name.c_str()), 1, argv); });
            EXPECT_EQ(generalError, actualError) << name << " of " << std::hex << v;
            if (!generalError && !actualError) {
                EXPECT_TRUE(sameResult(actual, general)) << name << " of " << std::hex << v << ": " << actual << " against " << general;
            }
        }
        EXPECT_NE(probeMethod(name.c_str())->method()->boxedInvoker(), entryWord(&entries::invokeNativeBoxed)) << name;
    }
}

TEST_P(ExecTest, UnboxedCallOfAnInterpretedMethodBoxesByItsSignature)
{
    makeProbe({{"run", {"Number", "Boolean"}, "int", 0}});
    m_bytecode.result = makeIntegerAtom(5);
    MethodEnv* env = probeMethod("run");
    EXPECT_EQ(env->entry(), &entries::lazyEnvEntry);
    uint64_t slots[3] = {uint64_t(m_probe), doubleSlot(2.0), 1};
    EXPECT_EQ(env->invokeUnboxed(2, slots), 5u);
    ASSERT_EQ(m_bytecode.arguments.size(), 2u);
    EXPECT_EQ(m_bytecode.arguments[0], makeIntegerAtom(2));
    EXPECT_EQ(m_bytecode.arguments[1], kTrueAtom);
    EXPECT_EQ(env->entry(), &entries::interpretedUnboxedEntry);
}

TEST_P(ExecTest, CallWithArgsAndApplyWithArrayReachTheBoxedInvoker)
{
    makeProbe({{"run", {"int"}, "", 0}});
    MethodEnv* env = probeMethod("run");
    Atom args[1] = {core()->doubleToAtom(8.25)};
    m_manager->callWithArgs(env, m_probe->atom(), 1, args);
    ASSERT_EQ(m_bytecode.arguments.size(), 1u);
    EXPECT_EQ(m_bytecode.arguments[0], makeIntegerAtom(8));
    expectScriptError(core(), [&] { m_manager->callWithArgs(env, m_probe->atom(), 0, nullptr); },
                      BuiltinClassId::ArgumentError, 1063);
}

TEST_P(ExecTest, VerifyOnlyPassMakesVerifiedMethodsReturnUndefined)
{
    core()->configuration().verifyAll = true;
    core()->configuration().verifyOnly = true;
    makeProbe({{"run", {}, "", 0}});
    m_bytecode.result = makeIntegerAtom(3);
    m_bytecode.typeToQueue = m_table->traits();
    BytecodeEnv* env = m_table->init()->bytecodeEnv();
    m_manager->notifyPoolPrepared(m_toplevel, env);
    EXPECT_GE(m_bytecode.verifications, 1);
    EXPECT_EQ(call("run", {}), kUndefinedAtom);
    EXPECT_EQ(m_bytecode.interpretations, 0);
    EXPECT_TRUE(probeMethod("run")->method()->flags() & ExecutionManager::kVerifiedByVerifyAll);
}

TEST_P(ExecTest, ExecPolicyTraceNamesInterpretedMethods)
{
    core()->setVerboseFlags(VerboseFlag::kExecPolicy);
    makeProbe({{"run", {}, "", 0}});
    call("run", {});
    EXPECT_NE(console().find("execpolicy OSR=0 ("), std::string::npos) << console();
    EXPECT_NE(console().find("execpolicy interp Probe/run()\n"), std::string::npos) << console();
}

QX_CORE_TEST_MODES(ExecTest);

} // namespace
} // namespace qorex::test
