// Tweens on a display world's player, on their own timer (an FPS set), the
// player's interval manager stepped on the manual clock, or on the frame
// clock (the "enterFrame" of the tweens' shared clip, which is on no display
// list); their events as a listener receives them.

#include "tests/player/display/script/objects/DisplayWorld.h"
#include "tests/support/StackScrub.h"

#include "scriptblocks/lab/classes/Tween.h"
#include "scriptblocks/lab/LabBlockIds.h"

#include "lab/model/support/LabScript.h"
#include "lab/shell/code/LabCode.h"
#include "gc/collector/GC.h"
#include "player/core/intervals/IntervalMgr.h"
#include "player/events/broadcast/ScriptBroadcasts.h"
#include "player/events/event/EventObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/tvx/TvxFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace lab::test {
namespace {

namespace ids = qorex::scriptblocks::lab;
using coreplayer::test::DisplayWorld;
using coreplayer::test::PlayerFixture;

struct TweenWorld {
    PlayerFixture& fixture;
    DisplayWorld& w;
    qorex::script::Env env;
    double now = 0;
    std::vector<std::string> events;

    // One step: the clock moves on by 'ms', then the interval manager's pass.
    void frame(double ms)
    {
        now += ms;
        fixture.setMs(now);
        w.player->intervals()->framePass();
    }
    // new Tween(target, prop, func, begin, finish, duration, useSeconds), its events recorded.
    qorex::OxmObject* tween(qorex::Atom target, const char* prop, double begin, double finish, double duration, bool seconds = false)
    {
        qorex::ClassClosure* cls = script::blockClass(env, ids::classes::Tween::names::self);
        qorex::Atom made = script::construct(env, cls->atom(), {target, w.str(prop), qorex::kNullObjectAtom, w.num(begin), w.num(finish),
                                                                 w.num(duration), seconds ? qorex::kTrueAtom : qorex::kFalseAtom});
        w.keep(made);
        qorex::Atom listener = w.listener([this](coreplayer::EventObject* e) { events.push_back(script::utf8(e->get_type())); });
        for (const char* type : {"motionChange", "motionStart", "motionStop", "motionFinish", "motionLoop", "motionResume"})
            w.call(made, "addEventListener", {w.str(type), listener});
        return qorex::atomPointer<qorex::OxmObject>(made);
    }
    int count(const char* type) const { return int(std::count(events.begin(), events.end(), type)); }
};

void withTweens(const std::function<void(TweenWorld&)>& body)
{
    PlayerFixture fixture;
    coreplayer::TestPlayer* player = fixture.makePlayer();
    qorex::ScopedCompiledBlock code(&ids::descriptor);
    coreplayer::PlayerEntryGuard::enter(*player, [&] {
        DisplayWorld w(player);
        std::array<uint8_t, qorex::kTvxReferenceFormLength> reference {};
        std::memcpy(reference.data() + 4, ids::descriptor.identifier, qorex::kCompiledBlockIdLength);
        w.core.decodeBytecodeBlock(reference.data(), reference.size(), w.movie, false);
        const std::string raised = w.raised([&] {
            LabCode lab(w.top, w.movie.domainEnv());
            TweenWorld world {fixture, w, lab.env(), 0, {}};
            body(world);
        });
        EXPECT_EQ(raised, "");
    });
    delete player;
}

// A tween on its own timer, made in a frame of its own and kept by nothing
// but its clock (the timer's weak listener); its events are recorded.
[[gnu::noinline]] void startUnkeptTween(TweenWorld& t, qorex::Atom sprite)
{
    qorex::ClassClosure* cls = script::blockClass(t.env, ids::classes::Tween::names::self);
    qorex::Atom made = script::construct(t.env, cls->atom(), {sprite, t.w.str("x"), qorex::kNullObjectAtom, t.w.num(0), t.w.num(120),
                                                              t.w.num(12), qorex::kFalseAtom});
    qorex::Atom listener = t.w.listener([&t](coreplayer::EventObject* e) { t.events.push_back(script::utf8(e->get_type())); });
    for (const char* type : {"motionChange", "motionFinish"})
        t.w.call(made, "addEventListener", {t.w.str(type), listener});
    ids::TweenBodies::set_FPS(t.env, qorex::atomPointer<qorex::OxmObject>(made), 10);
}

TEST(Tween, ATweenKeptOnlyByItsClockIsCollectedWithoutFiring)
{
    withTweens([](TweenWorld& t) {
        qorex::Atom sprite = t.w.make("Sprite");
        startUnkeptTween(t, sprite);
        test_support::clearStackBelow();
        t.w.player->gc()->collect();
        t.w.player->gc()->collect();
        for (int i = 0; i < 14; ++i)
            t.frame(100);
        EXPECT_EQ(t.count("motionChange"), 0);
        EXPECT_EQ(t.count("motionFinish"), 0);
        EXPECT_EQ(t.w.number(sprite, "x"), 0);
    });
}

// Without an FPS a tween counts frames: each "enterFrame" the player
// broadcasts reaches the shared clip, though no display list holds it.
TEST(Tween, OnTheFrameClockTwelveFramesGiveTwelveChanges)
{
    withTweens([](TweenWorld& t) {
        qorex::Atom sprite = t.w.make("Sprite");
        qorex::OxmObject* tween = t.tween(sprite, "x", 0, 120, 12);
        EXPECT_TRUE(ids::TweenSlots::get_isPlaying(tween));
        for (int i = 0; i < 12; ++i)
            coreplayer::broadcastEnterFrame(&t.w.core, t.w.list);
        EXPECT_EQ(t.count("motionChange"), 12);
        EXPECT_EQ(t.w.number(sprite, "x"), 120);
        coreplayer::broadcastEnterFrame(&t.w.core, t.w.list);
        EXPECT_EQ(t.count("motionFinish"), 1);
        EXPECT_FALSE(ids::TweenSlots::get_isPlaying(tween));
    });
}

TEST(Tween, TwelveTicksGiveTwelveChangesAndOneFinish)
{
    withTweens([](TweenWorld& t) {
        qorex::Atom sprite = t.w.make("Sprite");
        qorex::OxmObject* tween = t.tween(sprite, "x", 0, 120, 12);
        EXPECT_EQ(t.w.number(sprite, "x"), 0);
        // Ten ticks a second on the tween's own timer.
        ids::TweenBodies::set_FPS(t.env, tween, 10);
        EXPECT_TRUE(ids::TweenSlots::get_isPlaying(tween));
        // The clock holds its handler weakly; the world keeps the tween, and so the handler lives.
        t.w.player->gc()->collect();
        for (int i = 0; i < 12; ++i)
            t.frame(100);
        EXPECT_EQ(t.count("motionChange"), 12);
        EXPECT_EQ(t.count("motionFinish"), 0);
        EXPECT_EQ(t.w.number(sprite, "x"), 120);
        t.frame(100);
        EXPECT_EQ(t.count("motionChange"), 12);
        EXPECT_EQ(t.count("motionFinish"), 1);
        ASSERT_EQ(t.events.size(), 14u);
        EXPECT_EQ(t.events[12], "motionStop");
        EXPECT_EQ(t.events[13], "motionFinish");
        EXPECT_FALSE(ids::TweenSlots::get_isPlaying(tween));
        for (int i = 0; i < 5; ++i)
            t.frame(100);
        EXPECT_EQ(t.events.size(), 14u) << "a finished tween is off the clock";
    });
}

TEST(Tween, SecondsEndWithinOneFrameOfTheDuration)
{
    withTweens([](TweenWorld& t) {
        qorex::Atom sprite = t.w.make("Sprite");
        qorex::OxmObject* tween = t.tween(sprite, "x", 0, 100, 0.37, true);
        ids::TweenBodies::set_FPS(t.env, tween, 60);
        const double start = t.now;
        double finishedAt = -1;
        for (int i = 0; i < 60 && finishedAt < 0; ++i) {
            t.frame(1000.0 / 60);
            if (t.count("motionFinish"))
                finishedAt = t.now - start;
        }
        EXPECT_GE(finishedAt, 370);
        EXPECT_LE(finishedAt, 370 + 1000.0 / 60);
        EXPECT_EQ(t.w.number(sprite, "x"), 100) << "the end value is written on the finishing step";
    });
}

TEST(Tween, PartsEdgeCases)
{
    withTweens([](TweenWorld& t) {
        qorex::script::Env env = t.env;
        qorex::Atom sprite = t.w.make("Sprite");
        // A duration of 0 is +Infinity: the tween never finishes and stays at its start.
        qorex::OxmObject* forever = t.tween(sprite, "alpha", 0.5, 1, 0);
        EXPECT_TRUE(std::isinf(ids::TweenBodies::get_duration(env, forever)));
        ids::TweenBodies::set_FPS(env, forever, 30);
        for (int i = 0; i < 30; ++i)
            t.frame(1000.0 / 30);
        EXPECT_EQ(t.count("motionFinish"), 0);
        EXPECT_EQ(t.w.number(sprite, "alpha"), 0.5);
        ids::TweenBodies::stop(env, forever);

        // Time -3 writes the start position twice and leaves the time at 0.
        qorex::Atom other = t.w.make("Sprite");
        qorex::OxmObject* tween = t.tween(other, "y", 10, 20, 10);
        t.events.clear();
        ids::TweenBodies::stop(env, tween);
        ids::TweenBodies::stop(env, tween);
        EXPECT_EQ(t.count("motionStop"), 2) << "stop twice reports twice";
        t.events.clear();
        ids::TweenBodies::set_time(env, tween, -3);
        EXPECT_EQ(t.count("motionChange"), 2);
        EXPECT_EQ(ids::TweenBodies::get_time(env, tween), 0);
        // fforward on a stopped tween writes the end and does not finish.
        ids::TweenBodies::fforward(env, tween);
        EXPECT_EQ(t.w.number(other, "y"), 20);
        EXPECT_EQ(t.count("motionFinish"), 0);
        // rewind(5) writes the position at 5 and stays stopped.
        ids::TweenBodies::rewind(env, tween, 5);
        EXPECT_EQ(t.w.number(other, "y"), 15);
        EXPECT_FALSE(ids::TweenSlots::get_isPlaying(tween));
        // yoyo at time 0 right after a start: duration 0, stored as +Infinity.
        ids::TweenBodies::start(env, tween);
        ids::TweenBodies::yoyo(env, tween);
        EXPECT_TRUE(std::isinf(ids::TweenBodies::get_duration(env, tween)));
        // continueTo with a NaN duration keeps the duration.
        ids::TweenBodies::set_duration(env, tween, 4);
        ids::TweenBodies::continueTo(env, tween, 50, std::nan(""));
        EXPECT_EQ(ids::TweenBodies::get_duration(env, tween), 4);
        EXPECT_EQ(ids::TweenBodies::get_finish(env, tween), 50);
        ids::TweenBodies::stop(env, tween);
    });
}

} // namespace
} // namespace lab::test
