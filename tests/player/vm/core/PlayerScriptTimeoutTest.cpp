// The root player's script watchdog: a script that never ends gets the
// catchable ScriptTimeoutError 1502, then the uncatchable 1503 that unwinds
// to the player's entry; the next entry starts afresh. Only the root
// player's core has the "ScriptTimeout" thread. Stack overflows become
// StackOverflowError 1023 until the fourth without recovery.

#include "tests/player/vm/AssemblyPieces.h"
#include "player/core/services/ScriptTime.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "tests/vm/support/ThreadNames.h"

#include "scriptblocks/player/ids/ScriptTimeoutErrorIds.h"
#include "scriptblocks/player/ids/StackOverflowErrorIds.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/frames/InterruptReason.h"
#include "vm/core/oxmcore/NativeStackHeadroom.h"
#include "vm/exec/sampler/ProfilerSampler.h"
#include "vm/exec/watchdog/ScriptWatchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace coreplayer::test {
namespace {

using namespace qorex;
namespace classes = scriptblocks::player::classes;

// spin(): loops for ever in a try whose handler keeps the error's id in
// 'first' and loops for ever again in a second try whose handler would keep
// it in 'second'. quick(): returns 7.
const std::string kSpin = std::string(R"(
.method spin
.method quick
.method init
.body spin max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=2
    getlocal0
    pushscope
)") + endlessTry(0) + keepErrorId(1, "first") + endlessTry(1) + keepErrorId(1, "second") + R"(    returnvoid
    .exception t0 h0 h0
    .exception t1 h1 h1
.body quick max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    pushbyte 7
    returnvalue
)" + kPlainScriptInit + R"(    .trait method "spin" spin
    .trait method "quick" quick
    .trait slot "first"
    .trait slot "second"
)";

TEST(PlayerScriptTimeout, AScriptThatNeverEndsIsStoppedTwiceAndThePlayerGoesOn)
{
    PlayerFixture fixture;
    BoundPlayer bound(fixture);
    ScriptWatchdog* watchdog = bound.core()->watchdog();
    ASSERT_NE(watchdog, nullptr);
    bound.player()->scriptTime().setTimeoutMs(1000);
    EXPECT_TRUE(bound.player()->scriptTime().timeoutHold()) << "no entry open";

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        bound.enter([&] {
            EXPECT_FALSE(bound.player()->scriptTime().timeoutHold());
            EXPECT_TRUE(watchdog->state().armed);
            EXPECT_FALSE(watchdog->state().secondOverrun) << "arming clears it";
            if (run == 0) {
                ASSERT_TRUE(bound.load(kSpin));
            }
            Thrown raised;
            {
                ClockDriver driver(fixture, watchdog);
                raised = bound.callRaising("spin");
            }
            EXPECT_TRUE(raised.raised);
            EXPECT_EQ(raised.id, 1503);
            EXPECT_TRUE(raised.neverCaught);
            EXPECT_TRUE(bound.isPlayerClass(raised.exception->atom(), classes::ScriptTimeoutError::id));
            EXPECT_EQ(bound.globalProperty("first"), makeIntegerAtom(1502)) << "the first was caught";
            EXPECT_EQ(bound.globalProperty("second"), kUndefinedAtom) << "the second was not";
            bound.core()->interrupts().clearInterrupt();
        });
        EXPECT_FALSE(watchdog->state().armed);
        EXPECT_TRUE(bound.player()->scriptTime().timeoutHold());
    }

    // The core still runs script, and a quick entry is never interrupted.
    EXPECT_EQ(bound.enter([&] {
        EXPECT_EQ(bound.call("quick"), makeIntegerAtom(7));
        EXPECT_FALSE(watchdog->checkNow());
    }),
              EntryResult::Ran);
    EXPECT_FALSE(bound.player()->contentAborted());
}

TEST(PlayerScriptTimeout, HoldsAndTheSamplerKeepTheInterruptBack)
{
    PlayerFixture fixture;
    BoundPlayer bound(fixture);
    ScriptWatchdog* watchdog = bound.core()->watchdog();
    ASSERT_NE(watchdog, nullptr);
    bound.player()->scriptTime().setTimeoutMs(100);

    // Outside any entry the hold is set: a due deadline interrupts nothing.
    watchdog->arm(100);
    fixture.clock.advanceMillis(200);
    EXPECT_FALSE(watchdog->checkNow());
    watchdog->disarm();

    bound.enter([&] {
        // The debugger's option turns the time-out off.
        bound.player()->scriptTime().setDisableScriptStuck(true);
        fixture.clock.advanceMillis(200);
        EXPECT_FALSE(watchdog->checkNow());
        bound.player()->scriptTime().setDisableScriptStuck(false);

        // While the sampler samples, a due time-out raises nothing and stays due.
        SamplerOptions options;
        options.tickThread = false;
        options.maxBufferBytes = 1u << 20;
        ProfilerSampler* sampler = ProfilerSampler::makeFor(bound.core(), options);
        // The player's pseudo-frame labels, each once however often offered.
        uint32_t names = sampler->pseudoFrameNameCount();
        bound.core()->registerPseudoFrames(true, false);
        bound.core()->registerPseudoFrames(true, false);
        EXPECT_EQ(sampler->pseudoFrameNameCount(), names + 26);
        sampler->startSampling();
        PlayerToplevel* toplevel = bound.toplevel();
        EXPECT_EQ(bound.core()->interrupt(toplevel, InterruptReason::ScriptTimeout), 0);
        EXPECT_TRUE(watchdog->state().armed);
        sampler->stopSampling();
        Thrown raised = bound.raisedBy([&] { bound.core()->interrupt(toplevel, InterruptReason::ScriptTimeout); });
        EXPECT_EQ(raised.id, 1502);
        EXPECT_FALSE(raised.neverCaught);

        // A request the run no longer needs (re-armed since) raises nothing.
        EXPECT_EQ(bound.core()->interrupt(toplevel, InterruptReason::ScriptTimeout), 0);
    });
}

TEST(PlayerScriptTimeout, OnlyTheRootPlayersCoreHasTheWatchdogThread)
{
    PlayerFixture fixture;
    int before = qorex::test::threadsNamed("ScriptTimeout");
    {
        BoundPlayer root(fixture);
        EXPECT_NE(root.core()->watchdog(), nullptr);
        EXPECT_EQ(qorex::test::threadsNamed("ScriptTimeout"), before + 1);

        BoundPlayer worker(fixture, {.worker = true});
        EXPECT_EQ(worker.core()->watchdog(), nullptr);
        BoundPlayer child(fixture, {.parent = root.player()});
        EXPECT_EQ(child.core()->watchdog(), nullptr);
        EXPECT_EQ(qorex::test::threadsNamed("ScriptTimeout"), before + 1);

        // Entries of a core without a watchdog arm nothing and still run.
        EXPECT_EQ(worker.enter([&] {
            ASSERT_TRUE(worker.load(kSpin));
            EXPECT_EQ(worker.call("quick"), makeIntegerAtom(7));
        }),
                  EntryResult::Ran);
    }
    EXPECT_EQ(qorex::test::threadsNamedOnceSettled("ScriptTimeout", before), before);
}

TEST(PlayerScriptTimeout, TerminationIsTheUncatchableTimeoutError)
{
    PlayerFixture fixture;
    BoundPlayer bound(fixture);
    bound.enter([&] {
        ASSERT_TRUE(bound.load(kSpin));
        bound.core()->interrupts().requestInterrupt(InterruptReason::Termination);
        Thrown raised = bound.callRaising("spin");
        EXPECT_EQ(raised.id, 1503);
        EXPECT_TRUE(raised.neverCaught);
        EXPECT_EQ(bound.globalProperty("first"), kUndefinedAtom);
        bound.core()->interrupts().clearInterrupt();
    });
}

// over(): recurses without end. probe(): calls over five times, each in a
// try whose handler adds the error's id to 'sum'.
constexpr const char* kOverflow = R"(
.method over
.method probe
.method init
.body over max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    callpropvoid "over", 0
    returnvoid
.body probe max_stack=3 local_count=3 init_scope_depth=0 max_scope_depth=2
    getlocal0
    pushscope
    pushbyte 5
    setlocal2
again:
    label
t0:
    getlocal0
    callpropvoid "over", 0
    jump next
h0:
    setlocal1
    getlocal0
    pushscope
    getlocal0
    getlocal0
    getproperty "sum"
    getlocal1
    getproperty "errorID"
    add
    setproperty "sum"
next:
    declocal_i 2
    getlocal2
    pushbyte 0
    ifgt again
    returnvoid
    .exception t0 h0 h0
.body init max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    pushbyte 0
    setproperty "sum"
    returnvoid
.script init
    .trait method "over" over
    .trait method "probe" probe
    .trait slot "sum"
)";

TEST(PlayerStackOverflow, EachRecoveredOverflowIsACatchableError)
{
    PlayerFixture fixture;
    BoundPlayer bound(fixture);
    bound.enter([&] {
        ASSERT_TRUE(bound.load(kOverflow));
        PlayerOxmCore* core = bound.core();
        uintptr_t normal = core->normalStackLimit();
        ASSERT_NE(normal, 0u);
        EXPECT_EQ(bound.callRaising("probe").raised, false);
        EXPECT_EQ(bound.globalProperty("sum"), makeIntegerAtom(5 * 1023)) << "five catches, each after recovery";
        EXPECT_EQ(core->stackOverflowCount(), 0);
        EXPECT_EQ(core->stackLimit(), normal);

        Thrown raised = bound.callRaising("over");
        EXPECT_EQ(raised.id, 1023);
        EXPECT_FALSE(raised.neverCaught);
        EXPECT_TRUE(bound.isPlayerClass(raised.exception->atom(), classes::StackOverflowError::id));
    });
}

TEST(PlayerStackOverflow, TheFourthWithoutRecoveryIsNotCatchable)
{
    PlayerFixture fixture;
    BoundPlayer bound(fixture);
    bound.enter([&] {
        PlayerOxmCore* core = bound.core();
        PlayerToplevel* toplevel = bound.toplevel();
        // The outermost frame of an entry starts from the platform's limit.
        ExceptionFrame outer(core);
        uintptr_t normal = core->normalStackLimit();
        // Caught without a handler resuming (no catch hook): the stack never
        // counts as recovered.
        for (int n = 1; n <= 4; ++n) {
            SCOPED_TRACE(n);
            Exception* e = nullptr;
            try {
                core->stackOverflow(toplevel);
            } catch (const ScriptException&) {
                e = core->errors().pendingException();
            }
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(bound.errorIdOf(e->atom()), 1023);
            EXPECT_EQ(e->hasFlag(Exception::kNeverCaught), n == 4);
            EXPECT_EQ(core->stackOverflowCount(), n);
            EXPECT_EQ(core->stackLimit(), normal - kOverflowGraceStack) << "more stack until it unwinds";
        }
        // A handler that runs with the stack back above the normal limit ends it.
        core->catchHook(0);
        EXPECT_EQ(core->stackOverflowCount(), 0);
        EXPECT_EQ(core->stackLimit(), normal);
    });
}

} // namespace
} // namespace coreplayer::test
