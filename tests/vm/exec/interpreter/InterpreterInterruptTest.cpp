// Interrupts at backward branches with an embedding whose interrupt
// operation raises the script-timeout error, as the player's does.

#include "tests/gc/collector/CollectorTestSupport.h"
#include "tests/vm/support/BlockParsing.h"
#include "tests/vm/support/MiniRuntime.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "tools/tvx/Assembler.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/exec/domainlookup/DomainManager.h"
#include "vm/exec/execmgr/ExecutionManager.h"
#include "vm/exec/interpreter/InterpreterSupport.h"
#include "vm/exec/loading/BlockLoader.h"

#include <gtest/gtest.h>

namespace qorex::test {
namespace {

// Runs two looping methods on a core whose interrupt() counts its calls and throws, to pin down
// which loops answer a pending interrupt. A request made before the call stays pending until a
// backward branch in ordinary script code notices it; the core then calls interrupt() and no
// reason is left behind. A method flagged as builtin takes its backward branches without
// answering, so the request outlives the call.
constexpr int32_t kScriptTimeout = 1502;

class TimeoutCore final : public OxmCore {
public:
    explicit TimeoutCore(KKgc::GC* gc) : OxmCore(gc) { }
    int32_t interrupt(Toplevel* toplevel, int32_t reason) override
    {
        // Counted before the check, because throwError leaves the function on a timeout.
        ++interrupts;
        if (reason == kInterruptScriptTimeout)
            toplevel->throwError(kScriptTimeout);
        return 0;
    }
    int interrupts = 0;
};

// while (true) {} in 'run', which a builtin-flagged copy 'quiet' leaves after 1000 rounds.
constexpr const char* kLoops = R"(
.method run
.method quiet
.method init
.body run max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    jump test
again:
    label
test:
    jump again
.body quiet max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1
    pushshort 1000
    setlocal1
again:
    label
    declocal_i 1
    getlocal1
    pushbyte 0
    ifgt again
    returnvoid
.body init max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    returnvoid
.script init
    .trait method "run" run
    .trait method "quiet" quiet
)";

TEST(InterpreterInterrupt, BackwardJumpRaisesTheEmbeddingsErrorOnlyInInterruptibleMethods)
{
    KKgc::test::TestCollector collector;
    TimeoutCore core(collector.get());
    {
        // The inner block destroys everything built on the core before the core and the collector
        // themselves go.
        RootedDomain domain(&core);
        std::unique_ptr<ExecutionManager> manager = ExecutionManager::install(&core);
        InterpreterSupport bytecode;
        manager->setBytecodeSupport(&bytecode);
        MiniRuntime runtime(&core, domain.domain(), true);
        runtime.toplevel()->getBuiltinClass(BuiltinClassId::Object);
        // GCRoot covers this array, so the environment and the global are visible to the collector
        // once stored here.
        const void* rooted[2] = {};
        KKgc::GCRoot root(collector.get(), rooted, sizeof(rooted));
        DomainEnv* domainEnv = DomainEnv::create(&core, domain.domain(), nullptr);
        rooted[0] = domainEnv;
        DomainManager domains(&core);
        BlockLoader loader(&core, domains);
        tvx::AssemblyResult assembled = tvx::assemble(kLoops);
        ASSERT_TRUE(assembled.ok()) << assembled.error;
        std::vector<uint8_t> bytes = tvx::writeBlock(assembled.block);
        ScriptEnv* env = loader.handleActionBlock(bytes, runtime.toplevel(), domainEnv, nullptr, kMaxApiVersion);
        OxmObject* global = env->initGlobal();
        rooted[1] = global;
        // The binding found for the name carries an index, which picks the method's environment
        // from the global's vtable.
        auto method = [&](const char* name) {
            Namespace* ns = nullptr;
            Binding b = global->traits()->getTraitsBindings()->findBindingByName(core.internConstantString(name), &ns);
            return global->vtable()->methodEnv(bindingIndex(b));
        };
        Atom argv[1] = {global->atom()};

        // Requested before the call, since run never leaves its loop by itself and would hang the
        // test without a pending interrupt.
        core.requestInterrupt(kInterruptScriptTimeout);
        expectScriptError(&core, [&] { method("run")->invoke(0, argv); }, BuiltinClassId::Error, kScriptTimeout);
        EXPECT_EQ(core.interrupts, 1);
        EXPECT_EQ(core.interruptReason(), kInterruptNone);

        MethodEnv* quiet = method("quiet");
        // Flagged after run has been tested. Local 1 counts from 1000 down to 0, so ifgt jumps
        // back 999 times with the request pending.
        quiet->method()->setFlags(MethodInfo::kBuiltinMethod);
        core.requestInterrupt(kInterruptScriptTimeout);
        EXPECT_EQ(quiet->invoke(0, argv), kUndefinedAtom);
        EXPECT_EQ(core.interrupts, 1);
        EXPECT_EQ(core.interruptReason(), kInterruptScriptTimeout);
        core.clearInterrupt();
        // bytecode is declared after manager and would be destroyed first; the reset ends the
        // manager while the object it was given still exists.
        manager.reset();
    }
}

} // namespace
} // namespace qorex::test
