// What the interpreter does for the embedding: interrupts and the sampler's
// check points at backward branches (on a core whose interrupt operation
// raises the script-timeout error), and the debugger's call-stack entry,
// method and line hooks.

#include "tests/vm/exec/interpreter/OwnCoreProgram.h"
#include "tests/vm/support/PlainInitializers.h"
#include "tests/vm/support/RecordingDebugger.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "base/Clock.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/printer/OutputStream.h"
#include "vm/exec/sampler/ProfilerSampler.h"

#include <string>
#include <utility>
#include <vector>

namespace qorex::test {
namespace {

constexpr int32_t kScriptTimeout = 1502;

// A core that turns a script-timeout interrupt into a script error and counts the interrupts it is
// given. The tests use the count to tell a delivered interrupt from one that is still pending.
class TimeoutCore final : public OxmCore {
public:
    explicit TimeoutCore(KKgc::GC* gc) : OxmCore(gc) { }
    int32_t interrupt(Toplevel* toplevel, InterruptReason reason) override
    {
        // Counted before the error is raised, since the throw leaves the method and a later
        // increment would miss exactly the interrupts under test.
        ++delivered;
        if (reason == InterruptReason::ScriptTimeout)
            toplevel->throwError(kScriptTimeout);
        return 0;
    }
    int delivered = 0;   // interrupts the embedding was asked to raise
};

// while (true) {} in 'run'; 'quiet' leaves its loop after 1000 rounds; 'flat' has no loop.
const std::string kLoops = std::string(R"(
.method run
.method quiet
.method flat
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
.body flat max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    returnvoid
)") + kPlainScriptInit + R"(    .trait method "run" run
    .trait method "quiet" quiet
    .trait method "flat" flat
)";

TEST(InterpreterEmbedding, BackwardJumpRaisesTheEmbeddingsErrorOnlyInInterruptibleMethods)
{
    OwnCoreProgram<TimeoutCore> program;
    TimeoutCore& core = program.core();
    ASSERT_TRUE(program.load(kLoops));
    // The request has to be pending before the call: 'run' loops forever, and the error raised at
    // its backward jump is its one way out.
    core.interrupts().requestInterrupt(InterruptReason::ScriptTimeout);
    expectScriptError(&core, [&] { program.call("run"); }, BuiltinClassId::Error, kScriptTimeout);
    EXPECT_EQ(core.delivered, 1);
    // Delivery uses the request up, so the second half starts with nothing pending.
    EXPECT_EQ(core.interrupts().interruptReason(), InterruptReason::None);

    // Marking 'quiet' as a builtin method makes its loop uninterruptible. It branches back 999
    // times with the request pending and still returns normally.
    program.method("quiet")->method()->setFlags(MethodInfo::kBuiltinMethod);
    core.interrupts().requestInterrupt(InterruptReason::ScriptTimeout);
    EXPECT_EQ(program.call("quiet"), kUndefinedAtom);
    EXPECT_EQ(core.delivered, 1);
    // The request was neither delivered nor dropped: the count is still 1 and the reason still
    // stands, ready for the next interruptible method.
    EXPECT_EQ(core.interrupts().interruptReason(), InterruptReason::ScriptTimeout);
    core.interrupts().clearInterrupt();
}

TEST(InterpreterEmbedding, BackwardJumpsTakeTheSamplersDueSamples)
{
    OwnCoreProgram<OxmCore> program;
    // With a manual clock and no tick thread, time and due samples change only when the test says
    // so, which keeps the result independent of the machine's speed.
    base::ManualClock clock {10'000'000'000};
    SamplerOptions options;
    options.clock = &clock;
    options.tickThread = false;
    ProfilerSampler* sampler = ProfilerSampler::makeFor(&program.core(), options);
    ASSERT_TRUE(program.load(kLoops));
    sampler->startSampling();
    clock.advanceNanos(2'000'000);
    // The test marks a sample as pending itself, in place of the tick thread it turned off, after
    // moving the clock on by 2 ms.
    sampler->pendingWord().store(1);
    program.call("flat");
    // 'flat' has no backward branch, so the sample must still be due after it. This shows that it
    // is the loop in 'quiet', not merely entering a method, that takes the sample.
    EXPECT_TRUE(sampler->isDue());   // no check point on the way
    program.call("quiet");
    EXPECT_FALSE(sampler->isDue());
    sampler->stopSampling();
}

// Collects the console output in one string, so that the test can search it for whole trace lines
// and compare their positions.
class ConsoleText final : public OutputStream {
public:
    void writeText(const char* text) override { m_text += text; }
    // The run is appended by its length, so it needs no terminator and may contain zero bytes.
    void writeRun(const char* bytes, int32_t length) override { m_text.append(bytes, size_t(length)); }
    std::string m_text;
};

// 'run' names its file and line, calls 'fail', which raises, catches that
// and reports its next line, which the debugger files under run's entry again.
const std::string kDebugged = std::string(R"(
.method run
.method fail
.method init
.body run max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    debugfile "lab.as"
    debugline 7
t0:
    getlocal0
    callpropvoid "fail", 0
t1:
    returnvoid
h:
    pop
    debugline 9
    returnvoid
    .exception t0 t1 h
.body fail max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    debugline 3
    pushnull
    throw
)") + kPlainScriptInit + R"(    .trait method "run" run
    .trait method "fail" fail
)";

TEST(InterpreterEmbedding, DebuggerSeesEntriesLinesAndTheCallerAgainAfterACatch)
{
    OwnCoreProgram<DebuggedCore> program;
    DebuggedCore& core = program.core();
    ConsoleText console;
    core.setConsoleStream(&console);
    ASSERT_TRUE(program.load(kDebugged));
    core.recorder()->setOutputLevel(TraceLevel::MethodsAndLines);
    EXPECT_EQ(core.callStackTop(), nullptr);
    program.call("run");
    // The throw leaves 'fail' without a normal return, so an empty call stack here shows that its
    // entry was removed during unwinding as well as that of 'run'.
    EXPECT_EQ(core.callStackTop(), nullptr);
    // The console is a local declared after the program and is destroyed before it, so the core
    // must let go of the stream first.
    core.setConsoleStream(nullptr);
    const std::string& text = console.m_text;
    // Gives the position of the first match, or npos, the largest possible value, when the piece
    // is missing.
    auto at = [&](const char* piece) { return text.find(piece); };
    EXPECT_NE(at(" OXMINF: MTHD global/run ()\n"), std::string::npos) << text;
    EXPECT_LT(at(" OXMINF: LINE    7\t\t lab.as\n"), at(" OXMINF: MTHD global/fail ()\n")) << text;
    EXPECT_LT(at(" OXMINF: MTHD global/fail ()\n"), at(" OXMINF: LINE    9\t\t lab.as\n")) << text;
    EXPECT_NE(at(" OXMINF: LINE    9\t\t lab.as\n"), std::string::npos) << text;
}

// 'outer' calls 'leaf' three times; 'idle' is never called; 'run' names a
// line, calls 'leaf' and names the next line.
const std::string kCounted = std::string(R"(
.method outer
.method leaf
.method idle
.method run
.method init
.body outer max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    callpropvoid "leaf", 0
    getlocal0
    callpropvoid "leaf", 0
    getlocal0
    callpropvoid "leaf", 0
    returnvoid
.body leaf max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    debugline 3
    returnvoid
.body idle max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    returnvoid
.body run max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    debugfile "lab.as"
    debugline 7
    getlocal0
    callpropvoid "leaf", 0
    debugline 8
    returnvoid
)") + kPlainScriptInit + R"(    .trait method "outer" outer
    .trait method "leaf" leaf
    .trait method "idle" idle
    .trait method "run" run
)";

TEST(InterpreterEmbedding, EntriesAreCountedPerMethodWhileADebuggerIsAttached)
{
    {
        OwnCoreProgram<DebuggedCore> program;
        ASSERT_TRUE(program.load(kCounted));
        program.call("outer");
        program.call("outer");
        // Two calls of 'outer' with three calls of 'leaf' in each give 2 and 6, so calls between
        // interpreted methods count just like those from native code.
        EXPECT_EQ(program.method("outer")->invocationCount(), 2u);
        EXPECT_EQ(program.method("leaf")->invocationCount(), 6u);
        EXPECT_EQ(program.method("idle")->invocationCount(), 0u);
    }
    // Without a debugger nothing is counted.
    OwnCoreProgram<TimeoutCore> plain;
    ASSERT_TRUE(plain.load(kCounted));
    plain.call("outer");
    EXPECT_EQ(plain.method("outer")->invocationCount(), 0u);
    EXPECT_EQ(plain.method("leaf")->invocationCount(), 0u);
}

TEST(InterpreterEmbedding, SteppingOutStopsAtTheCallersLineOnReturn)
{
    OwnCoreProgram<DebuggedCore> program;
    DebuggedCore& core = program.core();
    ASSERT_TRUE(program.load(kCounted));
    RecordingDebugger* d = core.recorder();
    std::vector<std::pair<int32_t, int32_t>> stops;   // (depth, line)
    d->onStop = [&](RecordingDebugger& debugger) {
        const CallStackEntry* top = core.callStackTop();
        stops.emplace_back(top->depth(), top->line());
        if (stops.size() == 1)
            debugger.stepInto();
        else if (stops.size() == 2)
            debugger.stepOut();
    };
    // Stepping is armed before the call, so that the first line 'run' reports already causes a
    // stop.
    d->stepInto();
    program.call("run");
    // Into run's first line, into leaf, then out: the return reports run's
    // line 7 again (before its line 8 runs).
    const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 7}, {2, 3}, {1, 7}};
    EXPECT_EQ(stops, expected);
    EXPECT_EQ(core.callStackTop(), nullptr);
}

} // namespace
} // namespace qorex::test
