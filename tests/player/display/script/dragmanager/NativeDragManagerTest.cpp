// NativeDragManager through the bindings, on a player whose drag manager
// never drags: its fresh state, an explicit drop action that no allowed
// action admits, and the null arguments it refuses.

#include "tests/player/display/script/objects/DisplayWorld.h"

#include "player/core/drag/PlatformDragManager.h"

namespace coreplayer::test {
namespace {

TEST(NativeDragManager, NoDragEverRunsAndTheDropActionIsMaskedByTheAllowedOnes)
{
    DisplayWorld::run([](DisplayWorld& w) {
        // These are the class objects themselves, so every property read or set on them below is a
        // static one.
        qorex::Atom manager = w.playerClass("zolvo.desktop.NativeDragManager")->atom();
        qorex::Atom actions = w.playerClass("zolvo.desktop.NativeDragActions")->atom();
        // The four constants are joined into one string, so a single comparison covers them all.
        EXPECT_EQ(w.text(w.get(actions, "COPY")) + w.text(w.get(actions, "MOVE")) + w.text(w.get(actions, "LINK")) +
                      w.text(w.get(actions, "NONE")),
                  "copymovelinknone");
        EXPECT_EQ(w.text(w.get(manager, "isSupported")), "true");
        EXPECT_EQ(w.text(w.get(manager, "isDragging")), "false");
        EXPECT_EQ(w.text(w.get(manager, "dragInitiator")), "null");
        EXPECT_EQ(w.text(w.get(manager, "dropAction")), "none");

        // Nothing is allowed, so the chosen action is 0 and reads "none".
        for (const char* name : {"copy", "move", "link", "elsewhere"}) {
            SCOPED_TRACE(name);
            w.set(manager, "dropAction", w.str(name));
            EXPECT_EQ(w.text(w.get(manager, "dropAction")), "none");
        }

        qorex::Atom sprite = w.make("Sprite");
        w.call(manager, "acceptDragDrop", {sprite});
        // Valid arguments pass without an error, but no drag starts and no initiator is kept.
        w.call(manager, "doDrag", {sprite, w.make("Object")});
        EXPECT_EQ(w.text(w.get(manager, "isDragging")), "false");
        EXPECT_EQ(w.text(w.get(manager, "dragInitiator")), "null");
        EXPECT_EQ(w.raised([&] { w.call(manager, "acceptDragDrop", {qorex::kNullObjectAtom}); }), "TypeError #2007");
        EXPECT_EQ(w.raised([&] { w.call(manager, "doDrag", {sprite, qorex::kNullObjectAtom}); }), "TypeError #2007");
        // The image, offset and options are typed.
        const qorex::Atom data = w.make("Object"), other = w.make("Object"), none = qorex::kNullObjectAtom;
        EXPECT_EQ(w.raised([&] { w.call(manager, "doDrag", {sprite, data, other}); }), "TypeError #1034");
        EXPECT_EQ(w.raised([&] { w.call(manager, "doDrag", {sprite, data, none, other}); }), "TypeError #1034");
        EXPECT_EQ(w.raised([&] { w.call(manager, "doDrag", {sprite, data, none, none, other}); }), "TypeError #1034");
        // The same places filled with objects of the right types, or null for the image, are
        // accepted, and still nothing is dragged.
        w.call(manager, "doDrag", {sprite, data, none, w.make("zolvo.geom.Point"), w.make("zolvo.desktop.NativeDragOptions")});
        EXPECT_EQ(w.text(w.get(manager, "isDragging")), "false");

        // The class registered itself with the player's drag manager.
        ASSERT_NE(w.player->dragManager(), nullptr);
        // The atom is turned into its object pointer first, because the manager holds the class as
        // an object and not as an atom.
        EXPECT_EQ(w.player->dragManager()->dragClass(), qorex::atomPointer<qorex::OxmObject>(manager));
    });
}

TEST(NativeDragOptions, EveryActionIsAllowedUntilAFlagIsCleared)
{
    DisplayWorld::run([](DisplayWorld& w) {
        // One row per flag, after a first row whose null name means that nothing is cleared and
        // the defaults are read.
        const struct {
            const char* cleared;
            const char* text;
        } cases[] = {
            {nullptr, "[NativeDragOptions allowCopy=true,allowMove=true,allowLink=true]"},
            {"allowCopy", "[NativeDragOptions allowCopy=false,allowMove=true,allowLink=true]"},
            {"allowMove", "[NativeDragOptions allowCopy=true,allowMove=false,allowLink=true]"},
            {"allowLink", "[NativeDragOptions allowCopy=true,allowMove=true,allowLink=false]"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.cleared ? c.cleared : "none");
            // New options are made for each row, so the text shows at most one cleared flag.
            qorex::Atom options = w.make("zolvo.desktop.NativeDragOptions");
            if (c.cleared)
                w.set(options, c.cleared, qorex::kFalseAtom);
            // The text is checked twice, by calling toString and by converting the object, since
            // both ways must give the same string.
            EXPECT_EQ(w.text(w.call(options, "toString", {})), c.text);
            EXPECT_EQ(w.text(options), c.text);
        }
    });
}

} // namespace
} // namespace coreplayer::test
