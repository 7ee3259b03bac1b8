// The clip and drawing classes (900, 901) as a played legacy movie's
// natives reach them: function objects the session's class table makes by
// (class, index), called on the root clip's object.

#include "tests/player/session/SessionRun.h"

#include "legacy/natives/NativeClassTable.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "tests/player/display/runner/RunnerTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer {
namespace {

// Two frames, the second identical to the first. The sprite is both placed on the timeline as "a"
// and exported as "box", so the test has one clip the timeline made and a name from which script
// can attach further ones.
std::vector<uint8_t> legacyMovie()
{
    // The rate is 8.8 fixed point: 12 << 8 is 12 frames a second.
    qvx::QvxWriter w(8, {0, 4000, 0, 3000}, 12 << 8);
    w.defineShape(1, 1, test::square(400));
    qvx::TagList box;
    box.placeObject(test::placeAt(1, 1)).showFrame();
    w.defineSprite(2, box);
    // The attach calls in the test find the sprite by this export name, not by its character id 2.
    w.exportAssets({{2, "box"}});
    w.placeObject(test::placeAt(1, 2, 0, "a"));
    w.showFrame();
    w.showFrame();
    w.end();
    return w.movieBytes();
}

TEST(SessionLegacyClips, TheClassTableServesTheClipAndDrawingMethods)
{
    test::SessionRun run(legacyMovie());
    // The child lists checked below start with "a", so the timeline must have placed it before any
    // native is called.
    run.ticks(1);
    run.session().enter([&] {
        legacy::ScriptHeap& heap = run.player().legacyHeap();
        legacy::NativeClassTable& table = run.session().core().legacyGlobals().table();
        SObject* root = run.session().movie().displayNode();
        ASSERT_TRUE(root);
        LegacyClips* clips = LegacyClips::of(run.player());
        ASSERT_TRUE(clips);
        legacy::ScriptObject* self = clips->clipOf(root);
        // Makes a fresh function object on each use, with the root clip as its this object. The
        // checks are EXPECT because a gtest ASSERT cannot stand in a lambda that returns a value.
        auto call = [&](uint32_t classId, uint32_t index, std::vector<legacy::ScriptAtom> args) {
            legacy::ScriptAtom function, result;
            EXPECT_TRUE(legacy::makeNativeFunction(heap, table, classId, index, false, function));
            EXPECT_TRUE(legacy::callFunction(function.objectValue(), self, args, result));
            return result;
        };
        auto text = [&](std::string_view s) {
            legacy::ScriptAtom atom;
            atom.setString(heap, s);
            return atom;
        };
        auto number = [&](double v) {
            legacy::ScriptAtom atom;
            atom.setNumber(heap, v);
            return atom;
        };
        // Only the timeline's clip, at a negative script depth.
        EXPECT_EQ(legacy::atomToNumber(call(900, 22, {})), 0);
        const legacy::ScriptAtom attached = call(900, 0, {text("box"), text("new"), number(4)});
        ASSERT_TRUE(attached.isMovieClip());
        // One above the highest script depth in use: "new" sits at 4, so 5.
        EXPECT_EQ(legacy::atomToNumber(call(900, 22, {})), 5);
        // createEmptyMovieClip through class 901.
        const legacy::ScriptAtom made = call(901, 0, {text("drawn"), number(9)});
        ASSERT_TRUE(made.isMovieClip());
        std::string names;
        for (SObject* c = root->firstChild(); c; c = c->nextSibling())
            names += c->name() + "@" + std::to_string(c->depth()) + " ";
        // Script depths are stored 16384 higher in the display list: 4 becomes 16388 and 9 becomes
        // 16393, while the timeline's "a" keeps its own 1. Siblings come in rising depth.
        EXPECT_EQ(names, "a@1 new@16388 drawn@16393 ");
        // A function made while the class was served does nothing once
        // nothing serves it (as after the session).
        legacy::ScriptAtom attach, result;
        // Must be made before class 900 is withdrawn, since the case is a function object that
        // outlives its handler.
        ASSERT_TRUE(legacy::makeNativeFunction(heap, table, 900, 0, false, attach));
        run.session().core().legacyGlobals().serve(900, nullptr);
        // Depth 20 is unoccupied and "box" is still exported, so neither can be the reason "late"
        // is not created.
        const legacy::ScriptAtom args[] = {text("box"), text("late"), number(20)};
        // The call itself still succeeds; only its result is undefined.
        EXPECT_TRUE(legacy::callFunction(attach.objectValue(), self, args, result));
        EXPECT_TRUE(result.isUndefined());
        std::string after;
        for (SObject* c = root->firstChild(); c; c = c->nextSibling())
            after += c->name() + " ";
        EXPECT_EQ(after, "a new drawn ");
    });
}

} // namespace
} // namespace coreplayer
