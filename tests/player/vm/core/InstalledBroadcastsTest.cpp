// The broadcast hooks an owner of a player and its VM core installs: while
// installed, the player's activation, throttling and frame step reach
// script listeners; once they go, none does and the player's former core
// is back.

#include "tests/player/vm/AssemblyPieces.h"
#include "player/core/clock/FramePacing.h"
#include "tests/player/vm/BoundPlayerProgram.h"

#include "player/display/list/DisplayEventLists.h"
#include "player/display/list/DisplayList.h"
#include "player/events/broadcast/InstalledBroadcasts.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/StringCopies.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using namespace qorex;

// makeDispatcher(): an EventDispatcher whose listeners count "activate" in
// 'activations', "throttle" in 'throttles' (keeping the event's state in
// 'state') and "enterFrame" in 'frames'.
const std::string kListeners = R"(
.method makeDispatcher
.method onActivate
    .param *
.method onThrottle
    .param *
.method onEnterFrame
    .param *
.method init
)" + makeDispatcherBody({{"activate", "onActivate"}, {"throttle", "onThrottle"}, {"enterFrame", "onEnterFrame"}})
    + R"(.body onActivate max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    getlocal0
    getproperty "activations"
    increment
    setproperty "activations"
    returnvoid
.body onThrottle max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    getlocal0
    getproperty "throttles"
    increment
    setproperty "throttles"
    getlocal0
    getlocal1
    getproperty "state"
    setproperty "state"
    returnvoid
.body onEnterFrame max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    getlocal0
    getproperty "frames"
    increment
    setproperty "frames"
    returnvoid
.body init max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    pushbyte 0
    setproperty "activations"
    getlocal0
    pushbyte 0
    setproperty "throttles"
    getlocal0
    pushbyte 0
    setproperty "frames"
    returnvoid
.script init
    .trait method "makeDispatcher" makeDispatcher
    .trait method "onActivate" onActivate
    .trait method "onThrottle" onThrottle
    .trait method "onEnterFrame" onEnterFrame
    .trait slot "activations"
    .trait slot "throttles"
    .trait slot "frames"
    .trait slot "state"
    .trait slot "keep"
)";

TEST(InstalledBroadcasts, ActivationThrottlingAndFramesReachScriptListenersWhileInstalled)
{
    PlayerFixture fixture;
    BoundPlayer bound(fixture);
    TestPlayer* player = bound.player();
    player->rootMovie().frameRate = 10;
    player->setMovieStarted(true);
    player->startMovieClock();

    // A plain dispatcher reaches the player's activate and throttle lists
    // through addEventListener; the display list's enter-frame list takes
    // it as a display object's would be.
    std::unique_ptr<DisplayList> list;
    bound.enter([&] {
        ASSERT_TRUE(bound.load(kListeners, true));
        Atom dispatcher = bound.call("makeDispatcher");
        bound.toplevel()->setPublicProperty(bound.global()->atom(), bound.core()->strings().internConstantString("keep"), dispatcher);
        list = std::make_unique<DisplayList>(nullptr, player->gc());
        list->eventLists()->broadcast(DisplayEventLists::Broadcast::EnterFrame).add(atomPointer<OxmObject>(dispatcher));
    });
    auto counts = [&] {
        std::vector<Atom> values;
        bound.enter([&] {
            for (const char* name : { "activations", "throttles", "frames" })
                values.push_back(bound.globalProperty(name));
        });
        return values;
    };
    auto frame = [&] {
        fixture.setMs(player->framePacing().nextFrameTime());
        player->tick();
    };

    std::unique_ptr<InstalledBroadcasts> installed;
    bound.enter([&] { installed = std::make_unique<InstalledBroadcasts>(*player, *bound.core(), *list); });
    EXPECT_EQ(player->oxmCore(), bound.core());
    player->setActive(true);
    player->pause();
    player->resume();
    frame();
    EXPECT_EQ(counts(), (std::vector<Atom> { makeIntegerAtom(1), makeIntegerAtom(2), makeIntegerAtom(1) }));
    bound.enter([&] { EXPECT_STREQ(StringUtf8Copy(bound.core()->atomToString(bound.globalProperty("state"))).data(), "resume"); });

    bound.enter([&] { installed.reset(); });
    EXPECT_EQ(player->broadcastHooks(), nullptr);
    EXPECT_EQ(player->oxmCore(), bound.core()) << "the former core is back";
    player->setActive(true);
    player->pause();
    player->resume();
    frame();
    EXPECT_EQ(counts(), (std::vector<Atom> { makeIntegerAtom(1), makeIntegerAtom(2), makeIntegerAtom(1) })) << "nothing reaches them";

    bound.enter([&] { list.reset(); });
}

} // namespace
} // namespace coreplayer::test
