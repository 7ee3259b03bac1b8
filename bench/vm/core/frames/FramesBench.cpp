// Opening and closing an exception frame, catching through one, and the
// native stack-limit check.

#include "base/vmpi/VMPIThreads.h"
#include "bench/vm/core/BenchCore.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/frames/MethodFrame.h"

#include <benchmark/benchmark.h>

namespace qorex::bench {
namespace {

// Times the small operations that surround running code: exception frames, a throw with its catch,
// method frames, the stack check and the interrupt poll. Each benchmark has its own core, set up
// outside the timed loop.
void BM_ExceptionFrameOpenClose(benchmark::State& state)
{
    BenchCore fixture;
    OxmCore* core = fixture.core();
    ExceptionFrame outer(core);   // not the first frame: no platform hook per iteration
    for (auto _ : state) {
        ExceptionFrame frame(core);
        benchmark::DoNotOptimize(core->exceptionFrameTop());
    }
}
BENCHMARK(BM_ExceptionFrameOpenClose);

void BM_ExceptionFrameThrowAndCatch(benchmark::State& state)
{
    BenchCore fixture;
    OxmCore* core = fixture.core();
    ExceptionFrame outer(core);
    for (auto _ : state) {
        ExceptionFrame frame(core);
        // The frame is opened, thrown through and closed within one iteration, so the figure
        // includes all of these along with the C++ unwinding.
        try {
            core->errors().throwAtom(kUndefinedAtom);
        } catch (const ScriptException&) {
            frame.beginCatch();
        }
    }
}
BENCHMARK(BM_ExceptionFrameThrowAndCatch);

void BM_MethodFrameEnterExit(benchmark::State& state)
{
    BenchCore fixture;
    OxmCore* core = fixture.core();
    for (auto _ : state) {
        MethodFrame frame;
        frame.enter(core, static_cast<MethodEnv*>(nullptr));
        benchmark::DoNotOptimize(core->currentMethodFrame());
        // Must pair with enter, since the frame's storage ends with the iteration and the core
        // must not go on pointing at it.
        frame.exit(core);
    }
}
BENCHMARK(BM_MethodFrameEnterExit);

void BM_StackOverflowCheck(benchmark::State& state)
{
    BenchCore fixture;
    OxmCore* core = fixture.core();
    // Sets the limit 0x8000 (32,768) bytes above the thread's own, so the check compares against a
    // real bound that this shallow stack does not reach.
    core->interrupts().setStackLimit(VMPI_threadStackLimit() + 0x8000);
    for (auto _ : state) {
        core->stackOverflowCheck();
        // Makes the compiler assume memory has changed, so it cannot reuse values the check loaded
        // in an earlier iteration.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StackOverflowCheck);

void BM_InterruptPoll(benchmark::State& state)
{
    BenchCore fixture;
    OxmCore* core = fixture.core();
    for (auto _ : state)
        benchmark::DoNotOptimize(core->isInterruptPending());
}
BENCHMARK(BM_InterruptPoll);

} // namespace
} // namespace qorex::bench
