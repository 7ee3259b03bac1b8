// A dispatcher on the VM core of a child player: listeners run while the
// player may run them, not while it closes or after its content aborted;
// their errors reach the player's trace; the recursion limit is the player's.

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/event/EventObject.h"
#include "player/host/PlayerEntryGuard.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/realm/PlayerCodeContext.h"
#include "player/host/realm/ScriptMovie.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/strings/String.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using namespace qorex;

TEST(PlayerBoundDispatch, ListenersRunOnlyWhileThePlayerMayRunThem)
{
    PlayerFixture fixture;
    TestPlayer* root = fixture.makePlayer();
    TestPlayer* player = fixture.makePlayer(root);
    PlayerOxmCore* core = nullptr;
    PlayerEntryGuard::enter(*player, [&] {
        core = new PlayerOxmCore(player->gc(), player, false);
        player->setOxmCore(core);
    });
    PlayerEntryGuard::enter(*player, [&] {
        SecurityRealm realm(player->gc());
        ScriptMovie movie(player->gc(), &realm, "app:/lab.qvx", 32);
        PlayerToplevel* top = core->toplevelFor(movie);
        MethodFrame code;
        code.enter(core, top->domainEnvironment()->asCodeContext());
        namespace ids = scriptblocks::player::classes;
        ClassClosure* dispatcherClass = top->playerClass(ids::EventDispatcher::id);
        ClassClosure* eventClass = top->playerClass(ids::Event::id);
        Atom argv[1] = {dispatcherClass->atom()};
        auto* d = static_cast<EventDispatcherObject*>(atomPointer<OxmObject>(dispatcherClass->construct(0, argv)));
        auto newEvent = [&](const char* type, bool cancelable) {
            Atom eventArgv[4] = {eventClass->atom(), core->internStringLatin1(type)->toAtom(), kFalseAtom,
                                 cancelable ? kTrueAtom : kFalseAtom};
            return static_cast<EventObject*>(atomPointer<OxmObject>(eventClass->construct(3, eventArgv)));
        };
        // The listener, the bound preventDefault of another event, takes no
        // argument: each call ends in an ArgumentError on the player's trace.
        Atom listener = top->getPublicProperty(newEvent("sentinel", true)->atom(), core->internStringLatin1("preventDefault"));
        for (const char* type : {"a", "b", "c"})
            d->addListener(core->internStringLatin1(type), atomPointer<OxmObject>(listener), false, 0, false);
        player->traceLines.clear();

        EXPECT_TRUE(EventDispatcherObject::canDispatch(core));
        EXPECT_TRUE(d->dispatchEventFunction(newEvent("a", false)));
        ASSERT_EQ(player->traceLines.size(), 1u);
        EXPECT_NE(player->traceLines[0].find("ArgumentError"), std::string::npos) << player->traceLines[0];
        player->setClosing(true);
        EXPECT_FALSE(EventDispatcherObject::canDispatch(core));
        EXPECT_TRUE(d->dispatchEventFunction(newEvent("b", false)));
        player->setClosing(false);
        player->setContentAborted();
        EXPECT_TRUE(d->dispatchEventFunction(newEvent("c", false)));
        EXPECT_EQ(player->traceLines.size(), 1u);
        EXPECT_EQ(d->recursionLimit(), CorePlayer::kChildMaxCallDepth);
        code.exit(core);
        realm.clear();
    });
    PlayerEntryGuard::enter(*player, [&] {
        player->setOxmCore(nullptr);
        delete core;
    });
    delete player;
    delete root;
}

} // namespace
} // namespace coreplayer::test
