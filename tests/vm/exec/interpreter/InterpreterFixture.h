#pragma once
// Running assembled methods through the execution manager and the
// interpreter over the small builtin block of MiniToplevel with the
// builtin types assigned, a domain environment (for domain memory), and a
// block loaded from assembly text whose entry script's methods are called
// by name on its global object.
// Every method is verified on its first call.

#include "tests/vm/core/toplevel/MiniToplevel.h"
#include "tools/tvx/Assembler.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/exec/domainlookup/DomainManager.h"
#include "vm/exec/execmgr/ExecutionManager.h"
#include "vm/exec/interpreter/InterpreterSupport.h"
#include "vm/exec/loading/BlockLoader.h"

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qorex::test {

class InterpreterTest : public MiniToplevelTest {
protected:
    void SetUp() override
    {
        // The manager comes first, so that the builtin block's methods get their entries too.
        m_manager = ExecutionManager::install(core());
        m_manager->setBytecodeSupport(&m_bytecode);
        m_withTypeCodes = true;
        MiniToplevelTest::SetUp();
        m_toplevel->getBuiltinClass(BuiltinClassId::Object);
    }
    void TearDown() override
    {
        m_manager.reset();
        m_argRoot.reset();
        MiniToplevelTest::TearDown();
    }

    // Loads a whole block from assembly text into a domain of its own
    // (below the builtin one) and runs its entry script.
    ::testing::AssertionResult load(std::string_view assembly)
    {
        tvx::AssemblyResult assembled = tvx::assemble(assembly);
        if (!assembled.ok())
            return ::testing::AssertionFailure() << assembled.error;
        std::vector<uint8_t> bytes = tvx::writeBlock(assembled.block);
        Domain* domain = Domain::create(core(), m_domain->domain());
        m_domainEnv = DomainEnv::create(core(), domain, nullptr);
        m_rooted[2] = m_domainEnv;
        std::string entry = outcome([&] {
            ScriptEnv* env = m_loader.handleActionBlock(bytes, m_toplevel, m_domainEnv, nullptr, kMaxApiVersion);
            m_rooted[3] = env;
            m_global = env->initGlobal();
            m_rooted[4] = m_global;
            return kUndefinedAtom;
        });
        if (entry != "undefined")
            return ::testing::AssertionFailure() << "the entry script: " << entry;
        return ::testing::AssertionSuccess();
    }

    // A block whose entry script has one method 'run' taking 'params' (as
    // written after .param: *, "int", "int" = int(7)) and returning
    // 'returns' (a type name, or * for none), over 'body'.
    static std::string methodBlock(std::string_view body, std::vector<std::string> params = {},
                                   std::string_view returns = "*", int localCount = 8, int maxStack = 8)
    {
        std::string text = ".method run\n";
        for (const std::string& p : params)
            text += "  .param " + p + "\n";
        if (returns != "*")
            text += "  .returns \"" + std::string(returns) + "\"\n";
        text += ".method init\n";
        text += ".body run max_stack=" + std::to_string(maxStack) + " local_count=" + std::to_string(localCount)
            + " init_scope_depth=0 max_scope_depth=4\n";
        text += body;
        text += "\n.body init max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1\n"
                "    getlocal0\n    pushscope\n    returnvoid\n"
                ".script init\n    .trait method \"run\" run\n";
        return text;
    }

    // The declarations of C (no base; method m and 'moreOfC', trait lines)
    // and D (extends C, overriding m), with the initializers cinit, ciinit,
    // dinit and diinit and the methods cm and dm.
    static std::string classesCAndD(std::string_view moreOfC = {})
    {
        std::string text = ".class C\n    .name \"C\"\n    .iinit ciinit\n    .cinit cinit\n    .trait method \"m\" cm\n";
        text += moreOfC;
        text += ".class D\n    .name \"D\"\n    .super \"C\"\n    .iinit diinit\n    .cinit dinit\n"
                "    .trait method \"m\" dm override\n";
        return text;
    }

    // Assembly of a class pair for a block's script to make: C (no base) with
    // slot v, set to 7 by its constructor, and method m answering v; D extends
    // C, overriding m with super.m() + 1, with 'moreOfD' (trait lines) added.
    // Declares cinit, ciinit, cm, dinit, diinit and dm. The script's
    // initializer makes the classes with kMakeBaseAndSubclass, with the
    // global object alone on its scope.
    static std::string baseAndSubclass(std::string_view moreOfD = {})
    {
        std::string text = R"(
.method cinit
.method ciinit
.method cm
.method dinit
.method diinit
.method dm
)";
        text += classesCAndD("    .trait slot \"v\" id=1\n");
        text += moreOfD;
        text += "\n";
        text += kPlainClassInits;
        text += R"(.body ciinit max_stack=2 local_count=1 init_scope_depth=3 max_scope_depth=4
    getlocal0
    pushbyte 7
    setproperty "v"
    returnvoid
.body cm max_stack=2 local_count=1 init_scope_depth=3 max_scope_depth=4
    getlocal0
    getproperty "v"
    returnvalue
.body dm max_stack=2 local_count=1 init_scope_depth=4 max_scope_depth=5
    getlocal0
    callsuper "m", 0
    increment
    returnvalue
)";
        return text;
    }
    // The bodies of C's and D's class initializers (empty) and of D's
    // instance initializer (C's constructor), at the scope depths
    // kMakeBaseAndSubclass gives them.
    static constexpr const char* kPlainClassInits = R"(.body cinit max_stack=1 local_count=1 init_scope_depth=2 max_scope_depth=3
    returnvoid
.body dinit max_stack=1 local_count=1 init_scope_depth=3 max_scope_depth=4
    returnvoid
.body diinit max_stack=2 local_count=1 init_scope_depth=4 max_scope_depth=5
    getlocal0
    constructsuper 0
    returnvoid
)";
    // Makes C, then D with C pushed above the global object, and stores both
    // on the global object (max_stack 3, max_scope_depth 3).
    static constexpr const char* kMakeBaseAndSubclass = R"(    getscopeobject 0
    pushnull
    newclass C
    initproperty "C"
    getscopeobject 0
    getlex "C"
    dup
    pushscope
    newclass D
    popscope
    initproperty "D"
)";

    MethodEnv* globalMethod(const char* name)
    {
        Namespace* ns = nullptr;
        Binding b = m_global->traits()->getTraitsBindings()->findBindingByName(core()->strings().internConstantString(name), &ns);
        EXPECT_EQ(bindingKind(b), BindingKind::Method) << name;
        return m_global->vtable()->methodEnv(bindingIndex(b));
    }
    // Calls a method of the entry script's global object with arguments
    // from the rooted argument area (args() before the call).
    Atom callWith(const char* name, int32_t argc)
    {
        m_args[0] = m_global->atom();
        return globalMethod(name)->invoke(argc, m_args);
    }
    Atom call(const char* name, std::initializer_list<Atom> values = {})
    {
        int32_t argc = 0;
        for (Atom v : values)
            m_args[++argc] = v;
        return callWith(name, argc);
    }
    // Argument i (from 1) of the next callWith; the area is scanned by the collector.
    Atom& arg(int32_t i) { return m_args[i]; }

    // A value as "int 3", "number -0", "string abc", "boolean true", "null", "undefined", "object";
    // with m_numbersByValue every number as "number 3", whatever its atom.
    std::string describe(Atom a)
    {
        if (isIntegerAtom(a) && !m_numbersByValue)
            return "int " + std::to_string(integerAtomValue(a));
        if (isNumberAtom(a)) {
            double d = numberAtomValue(a);
            if (d == 0 && std::signbit(d))
                return "number -0";
            return "number " + utf8Of(core()->doubleToString(d));
        }
        if (isBooleanAtom(a))
            return a == kTrueAtom ? "boolean true" : "boolean false";
        if (a == kUndefinedAtom)
            return "undefined";
        if (isNullAtom(a))
            return "null";
        if (isStringAtom(a))
            return "string " + utf8Of(atomPointer<String>(a));
        return "object";
    }
    // describe() of what the call returns, or "<ErrorClass> #<id>" of what it raises.
    template<class Call> std::string outcome(Call&& call)
    {
        try {
            return describe(call());
        } catch (const ScriptException&) {
            Exception* e = core()->errors().pendingException();
            if (e->errorClassId() == Exception::kNoErrorClass)
                return "thrown " + describe(e->atom());
            return std::string(builtinClassName(BuiltinClassId(e->errorClassId()))) + " #" + std::to_string(e->errorId());
        }
    }
    Atom number(double d) { return core()->doubleToAtom(d); }
    Atom string(const char* s) { return Atom(core()->strings().internStringLatin1(s)) | AtomTag::kString; }

    static constexpr int32_t kMaxArgs = 15;
    Atom m_args[kMaxArgs + 1] = {};
    std::unique_ptr<KKgc::GCRoot> m_argRoot = std::make_unique<KKgc::GCRoot>(gc(), m_args, sizeof(m_args));
    std::unique_ptr<ExecutionManager> m_manager;
    InterpreterSupport m_bytecode;
    bool m_numbersByValue = false;
    DomainEnv* m_domainEnv = nullptr;
    OxmObject* m_global = nullptr;
    DomainManager m_domains { core() };
    BlockLoader m_loader { core(), m_domains };
};

} // namespace qorex::test
