// An enterFrame listener that loops for ever, broadcast by the frame driver
// of the root player on the manual clock: it gets the catchable
// ScriptTimeoutError 1502, catches it, loops again and is ended by the
// uncatchable 1503; the player goes on ticking, and the next frame's run
// starts afresh.

#include "tests/player/vm/AssemblyPieces.h"
#include "player/core/services/ScriptTime.h"
#include "player/core/clock/FramePacing.h"
#include "tests/player/vm/BoundPlayerProgram.h"

#include "player/display/list/DisplayEventLists.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/DisplayListManager.h"
#include "player/events/broadcast/ScriptBroadcastHooks.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/exec/watchdog/ScriptWatchdog.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using namespace qorex;

// makeDispatcher(): an EventDispatcher with onEnterFrame listening for
// "enterFrame". onEnterFrame counts its runs in 'runs', loops for ever in a
// try whose handler keeps the error's id in 'first' and counts it in
// 'caught', then loops for ever in a second try whose handler would keep it
// in 'second'.
const std::string kListener = R"(
.method makeDispatcher
.method onEnterFrame
    .param *
.method init
)" + makeDispatcherBody({{"enterFrame", "onEnterFrame"}}) + R"(.body onEnterFrame max_stack=3 local_count=3 init_scope_depth=0 max_scope_depth=2
    getlocal0
    pushscope
    getlocal0
    getlocal0
    getproperty "runs"
    increment
    setproperty "runs"
)" + endlessTry(0) + keepErrorId(2, "first") + R"(    getlocal0
    getlocal0
    getproperty "caught"
    increment
    setproperty "caught"
)" + endlessTry(1) + keepErrorId(2, "second") + R"(    returnvoid
    .exception t0 h0 h0
    .exception t1 h1 h1
.body init max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    pushbyte 0
    setproperty "runs"
    getlocal0
    pushbyte 0
    setproperty "caught"
    returnvoid
.script init
    .trait method "makeDispatcher" makeDispatcher
    .trait method "onEnterFrame" onEnterFrame
    .trait slot "runs"
    .trait slot "caught"
    .trait slot "first"
    .trait slot "second"
    .trait slot "keep"
)";

TEST(EnterFrameTimeout, ARunawayListenerIsStoppedTwiceAndThePlayerTicksOn)
{
    PlayerFixture fixture;
    BoundPlayer bound(fixture);
    TestPlayer* player = bound.player();
    ScriptWatchdog* watchdog = bound.core()->watchdog();
    ASSERT_NE(watchdog, nullptr);
    player->scriptTime().setTimeoutMs(1000);
    player->rootMovie().frameRate = 10;
    player->setMovieStarted(true);
    player->startMovieClock();

    // The stage's display list, its enter-frame list holding the dispatcher.
    std::unique_ptr<DisplayList> list;
    DisplayListManager lists;
    ScriptBroadcastHooks hooks(bound.core(), &lists);
    bound.enter([&] {
        ASSERT_TRUE(bound.load(kListener, true));
        Atom dispatcher = bound.call("makeDispatcher");
        bound.toplevel()->setPublicProperty(bound.global()->atom(), bound.core()->strings().internConstantString("keep"), dispatcher);
        list = std::make_unique<DisplayList>(nullptr, player->gc());
        list->eventLists()->broadcast(DisplayEventLists::Broadcast::EnterFrame).add(atomPointer<OxmObject>(dispatcher));
        lists.add(list.get());
    });
    player->setBroadcastHooks(&hooks);

    for (int frame = 1; frame <= 2; ++frame) {
        SCOPED_TRACE(frame);
        fixture.setMs(player->framePacing().nextFrameTime());
        {
            ClockDriver driver(fixture, watchdog);
            player->tick();
        }
        EXPECT_EQ(player->framePacing().framesRun(), frame);
        EXPECT_FALSE(player->contentAborted());
        EXPECT_FALSE(watchdog->state().armed) << "disarmed with the entry";
        bound.enter([&] {
            EXPECT_EQ(bound.globalProperty("runs"), makeIntegerAtom(frame));
            EXPECT_EQ(bound.globalProperty("caught"), makeIntegerAtom(frame)) << "each frame's first overrun is catchable";
            EXPECT_EQ(bound.globalProperty("first"), makeIntegerAtom(1502));
            EXPECT_EQ(bound.globalProperty("second"), kUndefinedAtom) << "the second is not";
        });
    }

    player->setBroadcastHooks(nullptr);
    bound.enter([&] {
        lists.remove(list.get());
        list.reset();
    });
}

} // namespace
} // namespace coreplayer::test
