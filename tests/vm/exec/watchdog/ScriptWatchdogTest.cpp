// The script watchdog on a manual clock: when a deadline is due, what
// suspension does to it, the two overruns of a run, nested entries, and
// its thread.

#include "vm/exec/watchdog/ScriptWatchdog.h"

#include "base/Clock.h"
#include "tests/gc/collector/CollectorTestSupport.h"
#include "tests/vm/support/ThreadNames.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/frames/InterruptReason.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace qorex::test {
namespace {

// Drives the watchdog by hand: the fixture gives it a core, a counting host and a manual clock, so
// time moves only when a test advances it. A test arms a deadline directly or through enterScript,
// moves the clock, then asks checkNow whether a timeout interrupt is due or takeOverrun which
// overrun a served request stands for. Except in the last test, these calls run on the test thread
// and need no sleeping. The last test starts the watchdog's own thread and waits in real time for
// the core's interrupt word to change.
constexpr uint64_t kNanosPerMs = 1'000'000;

class CountingHost final : public ScriptWatchdog::Host {
public:
    int64_t scriptTimeoutMs() override { return timeoutMs; }
    bool mayInterrupt() override { return allowed; }
    void scriptEntered() override { ++entered; }
    void scriptLeft() override { ++left; }

    int64_t timeoutMs = 100;
    std::atomic<bool> allowed {true};
    int entered = 0;
    int left = 0;
};

class ScriptWatchdogTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The watchdog goes first because it was given a pointer to the core, and the core goes
        // before the collector whose heap it was built on.
        m_watchdog.reset();
        m_core.reset();
        m_collector.reset();
    }

    // ms must not be negative: the cast to unsigned would turn it into a huge step forward.
    void advanceMs(int64_t ms) { m_clock.advanceNanos(uint64_t(ms) * kNanosPerMs); }
    // One check; whether it requested the timeout interrupt (then cleared).
    bool check()
    {
        bool asked = m_watchdog->checkNow();
        EXPECT_EQ(asked, m_core->interrupts().interruptReason() == InterruptReason::ScriptTimeout);
        // Without this a request would stay in the interrupt word, and the next check that asks
        // for nothing would fail the comparison above.
        m_core->interrupts().clearInterrupt();
        return asked;
    }

    // Held by pointer: the collector's destructor may throw.
    std::unique_ptr<KKgc::test::TestCollector> m_collector = std::make_unique<KKgc::test::TestCollector>();
    std::unique_ptr<OxmCore> m_core = std::make_unique<OxmCore>(m_collector->get());
    // Starts at 5,000 ms, so arm(100) in a fresh test sets the deadline to 5,100.
    base::ManualClock m_clock {5'000 * kNanosPerMs};
    CountingHost m_host;
    // Declared last: members are initialised in declaration order, and this one takes the core,
    // the host and the clock.
    std::unique_ptr<ScriptWatchdog> m_watchdog = std::make_unique<ScriptWatchdog>(m_core.get(), &m_host, m_clock);
};

TEST_F(ScriptWatchdogTest, AnArmedDeadlineIsDueOnlyOnceItHasPassed)
{
    EXPECT_FALSE(check()) << "nothing armed";
    m_watchdog->arm(100);
    struct Step {
        int64_t advanceMs;
        bool due;
    };
    // 100 ms after arming is the deadline itself, not yet past it.
    for (Step step : std::vector<Step> {{0, false}, {99, false}, {1, false}, {1, true}, {500, true}}) {
        // The steps add up: the checks fall at +0, +99, +100, +101 and +601 ms. The last one shows
        // that a check does not use up the deadline, which stays due until it is disarmed or
        // re-armed.
        advanceMs(step.advanceMs);
        EXPECT_EQ(check(), step.due) << "at +" << (m_watchdog->nowMs() - 5'000) << " ms";
    }
    m_watchdog->disarm();
    EXPECT_FALSE(check());
}

TEST_F(ScriptWatchdogTest, SuspendedTimeDoesNotCount)
{
    m_watchdog->arm(100);
    advanceMs(50);
    m_watchdog->suspend();
    advanceMs(10'000);
    EXPECT_FALSE(check()) << "suspended";
    // The first suspension began at 5,050 and the clock now reads 15,050, so resume moves the
    // deadline from 5,100 to 15,100. Had this call restarted the pause, the shift would be 0 and
    // the next check would find the deadline long past.
    m_watchdog->suspend();   // a second suspension keeps the first start
    m_watchdog->resume();
    EXPECT_FALSE(check()) << "the 10 s of the pause moved the deadline";
    advanceMs(50);
    EXPECT_FALSE(check());
    advanceMs(1);
    EXPECT_TRUE(check());
}

TEST_F(ScriptWatchdogTest, ARunOverrunsOnceCatchablyThenEnds)
{
    using Overrun = ScriptWatchdog::Overrun;
    m_host.timeoutMs = 300;
    m_watchdog->arm(100);
    EXPECT_EQ(m_watchdog->takeOverrun(), Overrun::None) << "not due: a stale request";
    advanceMs(101);
    // Taking an overrun also re-arms. Armed at 5,000 with 100 ms, the run is overdue at 5,101, and
    // the new deadline is 5,101 + 300 = 5,401. The 300 comes from the host, not from the 100 given
    // to arm.
    EXPECT_EQ(m_watchdog->takeOverrun(), Overrun::First);
    ScriptWatchdog::State re = m_watchdog->state();
    EXPECT_TRUE(re.armed);
    EXPECT_TRUE(re.secondOverrun);
    EXPECT_EQ(re.deadline, m_watchdog->nowMs() + 300) << "re-armed with the host's limit";
    EXPECT_EQ(m_watchdog->takeOverrun(), Overrun::None) << "the request was served";
    advanceMs(301);
    EXPECT_EQ(m_watchdog->takeOverrun(), Overrun::Second);
    EXPECT_EQ(m_watchdog->state().deadline, m_watchdog->nowMs() + 300) << "what runs on after the end is limited too";
    EXPECT_FALSE(check());
    advanceMs(301);
    EXPECT_TRUE(check());
    // Once the second overrun is marked, later ones report Second again; only a new arm brings
    // back First.
    EXPECT_EQ(m_watchdog->takeOverrun(), Overrun::Second);

    // Arming again clears the second overrun: the next run starts afresh.
    m_watchdog->arm(100);
    EXPECT_FALSE(m_watchdog->state().secondOverrun);
    advanceMs(101);
    EXPECT_EQ(m_watchdog->takeOverrun(), Overrun::First);

    // A request that arrives after the run left is stale.
    advanceMs(301);
    m_watchdog->disarm();
    EXPECT_EQ(m_watchdog->takeOverrun(), Overrun::None);
}

TEST_F(ScriptWatchdogTest, DeadlinesCrossTheThirtyTwoBitMillisecondBoundary)
{
    constexpr uint64_t kWrapMs = uint64_t(1) << 32;
    // Set before arming, since the deadline is worked out from the clock at that moment.
    m_clock.setNanos((kWrapMs - 50) * kNanosPerMs);
    m_watchdog->arm(100);
    EXPECT_EQ(m_watchdog->state().deadline, int64_t(kWrapMs + 50));
    advanceMs(99);
    EXPECT_FALSE(check()) << "a 32-bit deadline would have wrapped to 50 and be due";
    advanceMs(2);
    EXPECT_TRUE(check());
}

TEST_F(ScriptWatchdogTest, TheHostCanHoldTheInterruptBack)
{
    m_watchdog->arm(100);
    advanceMs(200);
    m_host.allowed = false;
    EXPECT_FALSE(check());
    m_host.allowed = true;
    EXPECT_TRUE(check()) << "the deadline stays due";
}

TEST_F(ScriptWatchdogTest, TheOutermostEntryArmsAndItsExitDisarms)
{
    m_host.timeoutMs = 100;
    m_watchdog->enterScript();
    advanceMs(60);
    // The outer deadline is 5,100 and this entry happens at 5,060. Re-arming here would move it to
    // 5,160, and the check at 5,101 would find nothing due.
    m_watchdog->enterScript();   // nested: keeps the outer deadline
    EXPECT_EQ(m_watchdog->entryDepth(), 2);
    advanceMs(41);
    m_watchdog->leaveScript();
    EXPECT_TRUE(check()) << "still armed from the outer entry, and due";
    m_watchdog->leaveScript();
    EXPECT_FALSE(m_watchdog->state().armed);
    EXPECT_FALSE(check());
    // The host hears of the outermost entry and exit only, so two nested entries count as one.
    EXPECT_EQ(m_host.entered, 1);
    EXPECT_EQ(m_host.left, 1);
    m_watchdog->leaveScript();   // unbalanced: ignored
    EXPECT_EQ(m_watchdog->entryDepth(), 0);
    EXPECT_EQ(m_host.left, 1);

    // A second entry after a run that overran twice starts afresh.
    m_watchdog->enterScript();
    advanceMs(101);
    EXPECT_EQ(m_watchdog->takeOverrun(), ScriptWatchdog::Overrun::First);
    advanceMs(101);
    EXPECT_EQ(m_watchdog->takeOverrun(), ScriptWatchdog::Overrun::Second);
    m_watchdog->leaveScript();
    m_watchdog->enterScript();
    advanceMs(101);
    EXPECT_EQ(m_watchdog->takeOverrun(), ScriptWatchdog::Overrun::First);
    m_watchdog->leaveScript();
}

TEST_F(ScriptWatchdogTest, ItsThreadInterruptsTheCoreAtTheDeadline)
{
    // A baseline, so that threads of the same name already present do not upset the counts.
    int before = threadsNamed("WatchdogProbe");
    ASSERT_TRUE(m_watchdog->start("WatchdogProbe"));
    EXPECT_FALSE(m_watchdog->start("WatchdogProbe")) << "one thread";
    EXPECT_EQ(threadsNamed("WatchdogProbe"), before + 1);

    m_watchdog->arm(100);
    advanceMs(101);
    m_watchdog->nudge();
    // Real time, because the manual clock stands still while the loop waits. The loop ends on
    // success or after 30 s, so the reason is tested again below it.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (m_core->interrupts().interruptReason() != InterruptReason::ScriptTimeout && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(m_core->interrupts().interruptReason(), InterruptReason::ScriptTimeout);

    m_watchdog->stop();
    EXPECT_FALSE(m_watchdog->isRunning());
    EXPECT_EQ(threadsNamedOnceSettled("WatchdogProbe", before), before);
}

} // namespace
} // namespace qorex::test
