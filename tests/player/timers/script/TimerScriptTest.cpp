// Timer and the interval functions as movie code sees them: the range
// checks and ids on a headless core, and Timers run by the interval
// manager of a player on the manual clock, their events in a log.

#include "player/core/intervals/IntervalMgr.h"
#include "tests/player/vm/AssemblyPieces.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "tests/tools/tvxprobe/ProbeCases.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/StringCopies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using Kind = qorex::tvxrun::Outcome::Kind;
using namespace qorex;

// Runs Timer, setTimeout and setInterval from script and checks their events, ids and errors.
// Single expressions go through the probe, while the longer cases load kTimerProgram into a player
// and call its methods. TimerRun moves the manual clock and runs the interval manager's frame
// pass, so nothing fires until a test calls runTo. Script handlers push into the global "log",
// which the tests read back as one comma-joined string. The program must be loaded, inside enter,
// before any of its methods is called.
TEST(TimerScript, DelayChecksAndClearingUnknownIds)
{
    // Zero is the lowest delay accepted here, and -1 raises. Both clear calls name ids that were
    // never handed out and simply return undefined.
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"new zolvo.utils.Timer(0).delay", Kind::Returned, "0"},
        {"new zolvo.utils.Timer(-1)", Kind::Raised, "RangeError #2066"},
        {"new zolvo.utils.Timer(10, 4).repeatCount", Kind::Returned, "4"},
        {"new zolvo.utils.Timer(10).running", Kind::Returned, "false"},
        {"new zolvo.utils.Timer(10).currentCount", Kind::Returned, "0"},
        {"zolvo.utils.clearInterval(0)", Kind::Returned, "undefined"},
        {"zolvo.utils.clearTimeout(99)", Kind::Returned, "undefined"},
    });
}

// makeTimer(delay, repeatCount): a started Timer whose "timer" and
// "timerComplete" events go to 'log' (their types). timeout(delay, a, b):
// setTimeout of 'record' with a and b, its id (interval: setInterval);
// clear(id): clearInterval; failingTimeout(delay): setTimeout of 'fail',
// which logs "fail" and throws; setDelay(timer, delay) sets its delay;
// record(...args) logs its arguments joined.
const std::string kTimerProgram = R"(
.method makeTimer
    .param "Number"
    .param "int"
.method onEvent
    .param *
.method timeout
    .param "Number"
    .param *
    .param *
.method interval
    .param "Number"
    .param *
    .param *
.method clear
    .param *
.method failingTimeout
    .param "Number"
.method fail
.method setDelay
    .param *
    .param "Number"
.method record
    .flags NEED_REST_ARRAY
.method init
.body makeTimer max_stack=5 local_count=4 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.utils"), "Timer")
    getlocal1
    getlocal2
    constructprop qname(package("zolvo.utils"), "Timer"), 2
    setlocal3
    getlocal3
    pushstring "timer"
    getlocal0
    getproperty "onEvent"
    callpropvoid "addEventListener", 2
    getlocal3
    pushstring "timerComplete"
    getlocal0
    getproperty "onEvent"
    callpropvoid "addEventListener", 2
    getlocal3
    callpropvoid "start", 0
    getlocal3
    returnvalue
.body onEvent max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    getproperty "log"
    getlocal1
    getproperty "type"
    callpropvoid "push", 1
    returnvoid
.body timeout max_stack=5 local_count=4 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.utils"), "setTimeout")
    getlocal0
    getproperty "record"
    getlocal1
    getlocal2
    getlocal3
    callproperty qname(package("zolvo.utils"), "setTimeout"), 4
    returnvalue
.body interval max_stack=5 local_count=4 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.utils"), "setInterval")
    getlocal0
    getproperty "record"
    getlocal1
    getlocal2
    getlocal3
    callproperty qname(package("zolvo.utils"), "setInterval"), 4
    returnvalue
.body clear max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.utils"), "clearInterval")
    getlocal1
    callpropvoid qname(package("zolvo.utils"), "clearInterval"), 1
    returnvoid
.body failingTimeout max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.utils"), "setTimeout")
    getlocal0
    getproperty "fail"
    getlocal1
    callproperty qname(package("zolvo.utils"), "setTimeout"), 2
    returnvalue
.body fail max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    getproperty "log"
    pushstring "fail"
    callpropvoid "push", 1
    pushstring "boom"
    throw
.body setDelay max_stack=2 local_count=3 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    getlocal2
    setproperty "delay"
    returnvoid
.body record max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict "log"
    getproperty "log"
    getlocal1
    pushstring "+"
    callproperty "join", 1
    callpropvoid "push", 1
    returnvoid
)" + std::string(kLogInitBody) + R"(.script init
    .trait method "makeTimer" makeTimer
    .trait method "onEvent" onEvent
    .trait method "timeout" timeout
    .trait method "interval" interval
    .trait method "clear" clear
    .trait method "failingTimeout" failingTimeout
    .trait method "fail" fail
    .trait method "setDelay" setDelay
    .trait method "record" record
    .trait slot "log"
)";

// Couples one loaded player with the time reached so far, so that successive runTo calls continue
// from where the last one ended. The fixture is held by reference and has to outlive this object,
// which is why the tests declare it first.
class TimerRun {
public:
    explicit TimerRun(PlayerFixture& fixture) : m_fixture(fixture), bound(fixture) { }

    ::testing::AssertionResult load() { return bound.load(kTimerProgram, true); }
    // Per-frame passes of the interval manager every 'stepMs' up to 'untilMs'.
    void runTo(double untilMs, double stepMs = 10)
    {
        // The first pass is one step after the time already reached, so no moment is passed twice.
        // From 0, runTo(290) makes passes at 10, 20 and so on to 290.
        for (m_now += stepMs; m_now <= untilMs; m_now += stepMs) {
            // The clock has to move before the pass, because the pass decides by the current time
            // which intervals are due.
            m_fixture.setMs(m_now);
            bound.player()->intervals()->framePass();
        }
        // The loop leaves m_now one step beyond the last pass: after runTo(290) it is 300 and goes
        // back to 290, so the next run begins at 300.
        m_now -= stepMs;
    }
    // The log is a script array, and its string form puts commas between entries. 'record' joins
    // its arguments with "+" instead, so one call stays recognisable as one entry, as in
    // "a+1,a+2".
    std::string log() { return text(bound.globalProperty("log")); }
    std::string text(Atom value) { return utf8(bound.core()->atomToString(value)); }
    std::string property(Atom object, const char* name)
    {
        return text(bound.toplevel()->getPublicProperty(object, bound.core()->strings().internConstantString(name)));
    }
    // object.name() through the property's function.
    Atom invoke(Atom object, const char* name)
    {
        Atom f = bound.toplevel()->getPublicProperty(object, bound.core()->strings().internConstantString(name));
        // The first slot is the receiver and is not counted, hence an argument count of 0 with an
        // array of one.
        Atom argv[1] = {object};
        return atomPointer<OxmObject>(f)->call(0, argv);
    }
    // The std::string takes its own copy of the bytes, since the temporary StringUtf8Copy ends
    // with this statement.
    static std::string utf8(String* s) { return std::string(StringUtf8Copy(s).data()); }

private:
    PlayerFixture& m_fixture;
    double m_now = 0;

public:
    BoundPlayer bound;
};

// The Timer cases, each on a fresh player: a count and its completion, the
// refused delays, a lowered repeat count, a new delay and reset, and the
// ids of the first two timeouts.
TEST(TimerScript, TimerCases)
{
    struct Case {
        const char* name;
        std::function<void(TimerRun&)> run;
    };
    // Builds the body of a refusal case. The inner lambda captures the delay by value because it
    // runs long after this call has returned. Besides the error id, it checks that the failed
    // makeTimer left no record in the interval manager.
    auto refused = [](double delay) {
        return [delay](TimerRun& run) {
            Thrown raised = run.bound.callRaising("makeTimer", {run.bound.core()->doubleToAtom(delay), makeIntegerAtom(1)});
            EXPECT_TRUE(raised.raised);
            EXPECT_EQ(raised.id, 2066);
            EXPECT_EQ(run.bound.player()->intervals()->count(), 0u);
        };
    };
    const std::vector<Case> cases {
        {"delay 100 and repeat count 3: three timer events, then timerComplete; stopped at 3",
         [](TimerRun& run) {
             Atom timer = run.bound.call("makeTimer", {run.bound.core()->doubleToAtom(100), makeIntegerAtom(3)});
             EXPECT_EQ(run.property(timer, "running"), "true");
             // Stops just short of the third firing: 100 and 200 have passed, 300 has not.
             run.runTo(290);
             EXPECT_EQ(run.log(), "timer,timer");
             // Runs far past 300, so a Timer that failed to stop at its repeat count would show up
             // as further "timer" entries.
             run.runTo(1000);
             EXPECT_EQ(run.log(), "timer,timer,timer,timerComplete");
             EXPECT_EQ(run.property(timer, "running"), "false");
             EXPECT_EQ(run.property(timer, "currentCount"), "3");
             EXPECT_EQ(run.bound.player()->intervals()->count(), 0u) << "its record went with the stop";
         }},
        {"delay -1 is refused", refused(-1)},
        {"delay NaN is refused", refused(std::nan(""))},
        {"delay Infinity is refused", refused(HUGE_VAL)},
        {"repeat count 2 at count 5 stops without timerComplete",
         [](TimerRun& run) {
             // A repeat count of 0 sets no limit, so the Timer is still running after the firings
             // at 100, 200, 300, 400 and 500.
             Atom timer = run.bound.call("makeTimer", {run.bound.core()->doubleToAtom(100), makeIntegerAtom(0)});
             run.runTo(500);
             EXPECT_EQ(run.property(timer, "currentCount"), "5");
             // The setter itself stops the Timer, as the count of 5 is already above the new limit
             // of 2. No pass runs before 'running' is read, and the later run to 1000 shows that
             // neither event follows.
             run.bound.toplevel()->setPublicProperty(timer, run.bound.core()->strings().internConstantString("repeatCount"),
                                                     makeIntegerAtom(2));
             EXPECT_EQ(run.property(timer, "running"), "false");
             run.runTo(1000);
             EXPECT_EQ(run.log(), "timer,timer,timer,timer,timer");
             EXPECT_EQ(run.property(timer, "currentCount"), "5");
         }},
        {"a new delay restarts a running Timer and keeps its count; reset stops it and zeroes the count",
         [](TimerRun& run) {
             Atom timer = run.bound.call("makeTimer", {run.bound.core()->doubleToAtom(100), makeIntegerAtom(0)});
             run.runTo(250);
             EXPECT_EQ(run.property(timer, "currentCount"), "2");
             // Set at 250, the new delay counts from that moment, so the next firing is at 300.
             // The two earlier firings stay in the count, and three more make 5.
             run.bound.call("setDelay", {timer, run.bound.core()->doubleToAtom(50)});
             EXPECT_EQ(run.property(timer, "running"), "true");
             EXPECT_EQ(run.property(timer, "currentCount"), "2");
             run.runTo(400);
             EXPECT_EQ(run.property(timer, "currentCount"), "5") << "at 300, 350 and 400";
             // kTimerProgram has no method for reset, so it is called directly on the Timer
             // object.
             run.invoke(timer, "reset");
             EXPECT_EQ(run.property(timer, "running"), "false");
             EXPECT_EQ(run.property(timer, "currentCount"), "0");
             // Four more periods of 50 ms pass without a count, which shows that reset also ended
             // the firing and did not merely zero the number.
             run.runTo(600);
             EXPECT_EQ(run.property(timer, "currentCount"), "0");
         }},
        {"the first two setTimeout calls return 1 and 2",
         [](TimerRun& run) {
             Atom a = run.bound.core()->strings().internConstantString("a")->toAtom();
             // Ids are given at the call, not at the firing: the clock never moves in this case.
             EXPECT_EQ(run.text(run.bound.call("timeout", {run.bound.core()->doubleToAtom(50), a, a})), "1");
             EXPECT_EQ(run.text(run.bound.call("timeout", {run.bound.core()->doubleToAtom(50), a, a})), "2");
         }},
    };
    // Every case gets its own fixture and player, because ids, log and clock would otherwise carry
    // over. The case that expects ids 1 and 2 depends on this.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture fixture;
        TimerRun run(fixture);
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            c.run(run);
        });
    }
}

// An error the closure of a timeout throws is reported, not raised; the
// timeout still fires once, and later ids go on.
TEST(TimerScript, ATimeoutWhoseClosureThrowsStillEnds)
{
    PlayerFixture fixture;
    TimerRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        Atom id = run.bound.call("failingTimeout", {run.bound.core()->doubleToAtom(50)});
        EXPECT_EQ(run.text(id), "1");
        // Due at 50, the timeout has many passes left before 300. A record that survived the error
        // would log "fail" again, so the single entry and the count of 0 both show that it ended.
        EXPECT_FALSE(run.bound.raisedBy([&] { run.runTo(300); }).raised);
        EXPECT_EQ(run.log(), "fail");
        EXPECT_EQ(run.bound.player()->intervals()->count(), 0u);
        // Clearing an id whose timeout has already ended does nothing, and the id is not given out
        // again: the next timeout gets 2.
        run.bound.call("clear", {id});
        EXPECT_EQ(run.text(run.bound.call("failingTimeout", {run.bound.core()->doubleToAtom(50)})), "2");
    });
}

// setInterval with two further arguments calls its function with them at
// every firing; a timeout once. Ids count from 1; a refused delay takes
// none; clearing stops an interval and leaves its id used.
TEST(TimerScript, TimeoutsAndIntervalsCallTheirClosureWithTheirArguments)
{
    PlayerFixture fixture;
    TimerRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        Atom a = run.bound.core()->strings().internConstantString("a")->toAtom();
        // The last argument, 1 for the timeout and 2 for the interval, tells their entries apart
        // in the log.
        Atom first = run.bound.call("timeout", {run.bound.core()->doubleToAtom(50), a, makeIntegerAtom(1)});
        Atom second = run.bound.call("interval", {run.bound.core()->doubleToAtom(100), a, makeIntegerAtom(2)});
        EXPECT_EQ(run.text(first), "1");
        EXPECT_EQ(run.text(second), "2");
        // The refused call falls between ids 2 and 3, so the final timeout would get 4 if it had
        // used one up.
        EXPECT_EQ(run.bound.callRaising("timeout", {run.bound.core()->doubleToAtom(-5), a, a}).id, 2066);
        // The timeout fires at 50, the interval at 100, 200 and 300, which gives one "a+1"
        // followed by three "a+2".
        run.runTo(300);
        EXPECT_EQ(run.log(), "a+1,a+2,a+2,a+2");
        run.bound.call("clear", {second});
        // 0 is below the first id, so this clears nothing and raises nothing.
        run.bound.call("clear", {makeIntegerAtom(0)});
        run.runTo(600);
        EXPECT_EQ(run.log(), "a+1,a+2,a+2,a+2") << "cleared";
        EXPECT_EQ(run.text(run.bound.call("timeout", {run.bound.core()->doubleToAtom(10), a, a})), "3");
    });
}

} // namespace
} // namespace coreplayer::test
