// A dispatcher on the VM core of a child player: listeners run while the
// player may run them, not while it closes or after its content aborted;
// their errors reach the player's trace; the recursion limit is the
// player's; an asynchronous error without an error object aborts it.

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/event/EventObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/entry/PlayerEntryGuard.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/EventDispatcherIds.h"
#include "scriptblocks/player/ids/EventIds.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/player/events/PlayerMovieCode.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/strings/String.h"

#include <gtest/gtest.h>

#include <functional>

namespace coreplayer::test {
namespace {

using namespace qorex;

// Runs 'body' as movie code on the VM core of a child player.
void onChildPlayer(const std::function<void(TestPlayer*, PlayerOxmCore*, PlayerToplevel*)>& body)
{
    PlayerFixture fixture;
    TestPlayer* root = fixture.makePlayer();
    TestPlayer* player = fixture.makePlayer(root);
    asMovieCodeOf(player, [&](PlayerOxmCore* core, PlayerToplevel* top) { body(player, core, top); });
    delete player;
    delete root;
}

EventDispatcherObject* newDispatcher(PlayerToplevel* top)
{
    ClassClosure* cls = top->playerClass(scriptblocks::player::classes::EventDispatcher::id);
    Atom argv[1] = {cls->atom()};
    return static_cast<EventDispatcherObject*>(atomPointer<OxmObject>(cls->construct(0, argv)));
}

TEST(PlayerBoundDispatch, ListenersRunOnlyWhileThePlayerMayRunThem)
{
    onChildPlayer([](TestPlayer* player, PlayerOxmCore* core, PlayerToplevel* top) {
        namespace ids = scriptblocks::player::classes;
        ClassClosure* eventClass = top->playerClass(ids::Event::id);
        EventDispatcherObject* d = newDispatcher(top);
        auto newEvent = [&](const char* type, bool cancelable) {
            Atom eventArgv[4] = {eventClass->atom(), core->strings().internStringLatin1(type)->toAtom(), kFalseAtom,
                                 cancelable ? kTrueAtom : kFalseAtom};
            return static_cast<EventObject*>(atomPointer<OxmObject>(eventClass->construct(3, eventArgv)));
        };
        // The listener, the bound preventDefault of another event, takes no
        // argument: each call ends in an ArgumentError on the player's trace.
        Atom listener = top->getPublicProperty(newEvent("sentinel", true)->atom(), core->strings().internStringLatin1("preventDefault"));
        for (const char* type : {"a", "b", "c"})
            d->addListener(core->strings().internStringLatin1(type), atomPointer<OxmObject>(listener), false, 0, false);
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
    });
}

// An asynchronous error whose error value is not an object stops the
// content, heard or not; an object travels as the event's error.
TEST(PlayerBoundDispatch, AnAsyncErrorWithoutAnErrorObjectAbortsTheContent)
{
    for (bool heard : {false, true}) {
        onChildPlayer([heard](TestPlayer* player, PlayerOxmCore* core, PlayerToplevel* top) {
            EventDispatcherObject* d = newDispatcher(top);
            String* type = core->strings().internStringLatin1("asyncError");
            if (heard) {
                Atom listener = top->getPublicProperty(d->atom(), core->strings().internStringLatin1("hasEventListener"));
                d->addListener(type, atomPointer<OxmObject>(listener), false, 0, false);
            }
            ClassClosure* errorClass = top->getBuiltinClass(BuiltinClassId::Error);
            Atom argv[1] = {errorClass->atom()};
            dispatchAsyncErrorEvent(d, type, false, false, 2095, core->strings().internStringLatin1("f"), errorClass->construct(0, argv));
            EXPECT_FALSE(player->contentAborted());
            dispatchAsyncErrorEvent(d, type, false, false, 2095, core->strings().internStringLatin1("f"));
            EXPECT_FALSE(player->contentAborted());
            dispatchAsyncErrorEvent(d, type, false, false, 2095, core->strings().internStringLatin1("f"), core->intToAtom(5));
            EXPECT_TRUE(player->contentAborted()) << heard;
        });
    }
}

} // namespace
} // namespace coreplayer::test
