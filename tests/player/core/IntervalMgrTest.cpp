// The player's interval manager: ids, the 60 Hz slot masks, due times and
// their resynchronisation after a clock jump, the two passes and what a
// timer made or cancelled during a pass does, driven on the manual clock.

#include "gc/collector/GC.h"
#include "player/core/clock/FramePacing.h"
#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "player/core/intervals/IntervalMgr.h"
#include "player/core/intervals/IntervalTimer.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace coreplayer {
namespace {

using test::PlayerFixture;

// Records the clock time of each firing and may run a hook in it.
class RecordingTimer final : public IntervalTimer {
public:
    RecordingTimer(IntervalMgr& manager, double interval, bool repeating, const void* movie, std::vector<double>* fired)
        : IntervalTimer(manager, interval, repeating, movie, nullptr), m_fired(fired)
    {
    }
    void fire(IntervalMgr&) override
    {
        m_fired->push_back(double(host().nowMs()));
        if (!repeating())
            cancel();
        if (onFire)
            onFire();
    }
    void cancelHook() override { ++cancelHooks; }

    std::function<void()> onFire;
    int cancelHooks = 0;

private:
    std::vector<double>* m_fired;
};

class IntervalMgrTest : public ::testing::Test {
protected:
    void start(double rate, bool limitFramerate = true, int version = 32)
    {
        fixture.settings().limitFramerate = limitFramerate;
        player = fixture.makeStartedPlayer(rate);
        player->rootMovie().version = version;
        enter = std::make_unique<KKgc::GCAutoEnter>(player->gc());
    }
    void TearDown() override
    {
        enter.reset();
        delete player;
    }
    RecordingTimer* make(double interval, bool repeating = true, const void* movie = nullptr)
    {
        return new (player->gc(), KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize |
                                      KKgc::GC::kExactlyTraced) RecordingTimer(manager(), interval, repeating, movie, &fired);
    }
    int32_t add(double interval, bool repeating = true, const void* movie = nullptr)
    {
        return manager().addTimer(make(interval, repeating, movie));
    }
    IntervalMgr& manager() { return *player->intervals(); }
    // A per-frame pass at 'ms'.
    void frameAt(double ms)
    {
        fixture.setMs(ms);
        manager().framePass();
    }

    PlayerFixture fixture;
    KKgc::HeapEnterFrame frame;
    TestPlayer* player = nullptr;
    std::unique_ptr<KKgc::GCAutoEnter> enter;
    std::vector<double> fired;
};

TEST_F(IntervalMgrTest, IdsStartAtOneAndOnlyGrow)
{
    start(24);
    EXPECT_EQ(add(100), 1);
    EXPECT_EQ(add(100), 2);
    EXPECT_TRUE(manager().cancel(1));
    EXPECT_FALSE(manager().cancel(1)) << "already cancelled";
    EXPECT_FALSE(manager().cancel(7));
    manager().purge();
    EXPECT_EQ(manager().find(1), nullptr);
    EXPECT_EQ(add(100), 3);
    EXPECT_NE(manager().find(3), nullptr);
    EXPECT_EQ(manager().count(), 2u);
}

TEST_F(IntervalMgrTest, SlotMasksOfTheFrameRateLimit)
{
    start(24);
    struct Case {
        double interval;
        const char* mask;   // slots 0-31
    };
    const Case cases[] = {
        {5, "11111111111111111111111111111111"},
        {16.666666666666668, "11111111111111111111111111111111"},
        {50, "00100100100100100100100100100100"},
        {25, "01101101101101101101101101101101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        RecordingTimer* timer = make(c.interval);
        std::string mask;
        for (int slot = 0; slot < 32; ++slot)
            mask += timer->firesInSlot(slot) ? '1' : '0';
        EXPECT_EQ(mask, c.mask);
        EXPECT_EQ(timer->firesInSlot(32), timer->firesInSlot(0)) << "the pattern repeats";
        delete timer;
    }
    // 5 ms runs as one slot.
    RecordingTimer* fast = make(5);
    EXPECT_DOUBLE_EQ(fast->effectiveInterval(), 16.666666666666668);
    EXPECT_TRUE(fast->isFast());
    delete fast;
}

TEST_F(IntervalMgrTest, AFastTimerFiresOnTheSlotGrid)
{
    start(24);
    fixture.setMs(1000.5);
    RecordingTimer* timer = make(5);
    manager().addTimer(timer);
    // The first set slot after the one just past the base time.
    double slot = double(int64_t((1000.5 + 1) * 0.06) + 1);
    EXPECT_DOUBLE_EQ(timer->nextFireTime(), slot * 16.666666666666668);
    fixture.setMs(timer->nextFireTime() - 2);
    manager().betweenFramesPass();
    EXPECT_TRUE(fired.empty());
    fixture.setMs(timer->nextFireTime());
    manager().betweenFramesPass();
    EXPECT_EQ(fired.size(), 1u);
}

// Without the limit a timer runs at its own interval from its base time;
// after a jump of more than two intervals the due firing runs and the base
// time moves to within one interval after now, on the old phase.
TEST_F(IntervalMgrTest, AClockJumpKeepsThePhase)
{
    start(10, false);
    fixture.setMs(1000);
    RecordingTimer* timer = make(300);
    manager().addTimer(timer);
    frameAt(1300);
    frameAt(1599);
    frameAt(1600);
    EXPECT_EQ(fired, (std::vector<double> {1300, 1600}));
    EXPECT_DOUBLE_EQ(timer->nextFireTime(), 1900);
    // The device slept: the due firing at 1900 runs at 10050; the base is
    // the first time on the 300 ms grid after now.
    frameAt(10050);
    EXPECT_EQ(fired.size(), 3u);
    EXPECT_DOUBLE_EQ(timer->baseTime(), 10300);
    EXPECT_DOUBLE_EQ(timer->nextFireTime(), 10600);
    frameAt(10599);
    frameAt(10600);
    EXPECT_EQ(fired.size(), 4u);
    EXPECT_DOUBLE_EQ(timer->nextFireTime(), 10900) << "no more jumps";
}

TEST_F(IntervalMgrTest, AOneShotFiresOnceAndIsGoneAfterThePass)
{
    start(10, false);
    fixture.setMs(0);
    int32_t id = add(50, false);
    frameAt(50);
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(manager().find(id), nullptr) << "purged at the end of the pass";
    frameAt(100);
    EXPECT_EQ(fired.size(), 1u);
}

// A 0 ms timeout made during a pass (the limit off) fires in that pass for
// content of version 12, waits for the next for version 13; a 10 ms one
// always waits.
TEST_F(IntervalMgrTest, ATimerMadeDuringAPassWaitsFromVersion13)
{
    struct Case {
        int version;
        double interval;
        size_t firedInPass;
    };
    const Case cases[] = {{12, 0, 2}, {13, 0, 1}, {12, 10, 1}};
    fixture.settings().limitFramerate = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SCOPED_TRACE(c.interval);
        fixture.setMs(0);
        TestPlayer* p = fixture.makeStartedPlayer(10);
        p->rootMovie().version = c.version;
        {
            KKgc::GCAutoEnter in(p->gc());
            std::vector<double> times;
            auto alloc = [&](double interval, bool repeating) {
                return new (p->gc(), KKgc::GC::kZero | KKgc::GC::kContainsPointers | KKgc::GC::kFinalize |
                                         KKgc::GC::kExactlyTraced) RecordingTimer(*p->intervals(), interval, repeating, nullptr, &times);
            };
            RecordingTimer* first = alloc(100, false);
            first->onFire = [&] { p->intervals()->addTimer(alloc(c.interval, false)); };
            p->intervals()->addTimer(first);
            fixture.setMs(200);
            p->intervals()->framePass();
            EXPECT_EQ(times.size(), c.firedInPass);
            fixture.setMs(300);
            p->intervals()->framePass();
            EXPECT_EQ(times.size(), 2u) << "the next pass serves it";
        }
        delete p;
    }
}

TEST_F(IntervalMgrTest, UnloadingAMovieCancelsItsTimersAlsoDuringAPass)
{
    start(10, false);
    int movieA = 0;
    int movieB = 0;
    fixture.setMs(0);
    RecordingTimer* a1 = make(100, true, &movieA);
    manager().addTimer(a1);
    int32_t b1 = add(100, true, &movieB);
    RecordingTimer* a2 = make(100, true, &movieA);
    manager().addTimer(a2);
    // Outside a pass they go at once.
    manager().cancelMovieTimers(&movieB);
    EXPECT_EQ(manager().find(b1), nullptr);
    // During a pass (the first timer's firing) they stay, inert, to its end.
    int hooks = 0;
    a1->onFire = [&] {
        manager().cancelMovieTimers(&movieA);
        hooks = a1->cancelHooks + a2->cancelHooks;
        EXPECT_EQ(manager().count(), 2u);
    };
    frameAt(100);
    EXPECT_EQ(hooks, 2);
    EXPECT_EQ(fired.size(), 1u) << "the second, cancelled, did not fire";
    EXPECT_EQ(manager().count(), 0u);
}

// Between frames only timers faster than the frame rate are served, and
// one as fast as the frames only while some strictly faster one exists.
TEST_F(IntervalMgrTest, TheBetweenFramesPassServesFastTimers)
{
    start(10, false);   // frame interval 100 ms
    fixture.setMs(0);
    add(100);
    frameAt(50);
    EXPECT_EQ(manager().passCount(), 1);
    fixture.setMs(100);
    manager().betweenFramesPass();
    EXPECT_TRUE(fired.empty()) << "no fast timer: the pass is skipped";
    EXPECT_EQ(manager().passCount(), 1);
    add(40);
    EXPECT_EQ(manager().fastCount(), 1);
    manager().betweenFramesPass();
    EXPECT_EQ(fired, (std::vector<double> {100})) << "the 100 ms one, due, runs with the fast one there";
    EXPECT_EQ(manager().passCount(), 2);
    fixture.setMs(140);
    manager().betweenFramesPass();
    EXPECT_EQ(fired, (std::vector<double> {100, 140}));
    // A slower frame rate makes the 100 ms timer fast as well (recounted).
    player->rootMovie().frameRate = 5;
    fixture.setMs(141);
    manager().betweenFramesPass();
    EXPECT_EQ(manager().fastCount(), 2);
}

// The frame driver runs the passes: a 100 ms interval made at a frame time
// of a 10 fps movie fires at each later frame.
TEST_F(IntervalMgrTest, TheFrameDriverRunsThePasses)
{
    start(10, false);
    fixture.setMs(player->framePacing().nextFrameTime());
    add(100);
    for (int i = 0; i < 5; ++i) {
        fixture.setMs(player->framePacing().nextFrameTime());
        player->tick();
    }
    EXPECT_EQ(fired.size(), 4u) << "not in the frame it was made at";
    // A reset of the player removes its timers.
    player->resetPlayer(false);
    EXPECT_EQ(manager().count(), 0u);
}

} // namespace
} // namespace coreplayer
