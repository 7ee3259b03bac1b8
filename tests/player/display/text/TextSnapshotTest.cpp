// The text snapshot as script code sees it: a writer movie with static
// texts shown in a display world, its root taken over by a script Sprite,
// and the snapshot read through the bound getter and methods.

#include "tests/player/display/script/objects/DisplayWorld.h"
#include "tests/player/display/runner/RunnerTestSupport.h"
#include "tests/player/display/text/StaticTextMovies.h"

#include "player/display/list/GlyphSelection.h"
#include "player/display/text/TextSnapshot.h"
#include "player/display/timeline/TimelineRegistry.h"

#include <cmath>
#include <functional>
#include <utility>

namespace coreplayer::test {
namespace {

using namespace qorex;

// Three characters "Abc"-like texts: 'A' 'b' 'C' are glyphs 0, 1, 2.
qvx::QvxWriter snapshotMovie(uint8_t version = 10)
{
    qvx::QvxWriter w(version, { 0, 8000, 0, 6000 }, 12 << 8);
    w.defineFont(2, 1, boxFont());
    // Text 2: "Ab" at y 1000; text 3: "CbA" at y 3000, both 1024 twips high.
    w.defineText(1, 2, text({ run({ { 0, 1000 }, { 1, 1000 } }, 1000, 1024) }));
    w.defineText(1, 3, text({ run({ { 2, 1000 }, { 1, 1000 }, { 0, 1000 } }, 3000, 1024) }));
    w.placeObject(placedAt(1, 2)).placeObject(placedAt(2, 3));
    w.setTabIndex(1, 5).setTabIndex(2, 2);
    w.showFrame().end();
    return w;
}

// Runs 'body' with the movie shown under the world's stage and its root's
// Sprite.
void withMovie(const qvx::QvxWriter& w, const std::function<void(DisplayWorld&, Atom root, SObject* node)>& body)
{
    DisplayWorld::run([&](DisplayWorld& world) {
        TimelineRegistry registry;
        world.player->displayTree().timelines = &registry;
        world.list.setTimelineRegistry(&registry);
        RecordingSeams seams;
        TimelineHost host(world.player, &seams);
        {
            ScriptPlayer movie(host);
            const std::vector<uint8_t> bytes = w.movieBytes();
            ASSERT_TRUE(movie.attachMovieBytes(bytes.data(), int32_t(bytes.size()), int32_t(bytes.size())));
            movie.attachDisplayList(&world.list, false);
            movie.setDepth(1);
            movie.advanceFrame();
            SObject* node = movie.displayNode();
            ASSERT_NE(node, nullptr);
            node->setName("movie");
            world.core.setPendingNode(node);
            Atom root = world.make("Sprite");
            body(world, root, node);
        }
        world.player->displayTree().timelines = nullptr;
    });
}

TEST(TextSnapshotScript, EntriesFollowTheTabIndexesAndReadAsOneText)
{
    withMovie(snapshotMovie(), [](DisplayWorld& w, Atom root, SObject*) {
        Atom snapshot = w.get(root, "textSnapshot");
        ASSERT_NE(snapshot, kNullObjectAtom);
        EXPECT_EQ(w.text(w.get(snapshot, "charCount")), "5");
        // Tab index 2 (depth 2, "CbA") before tab index 5 (depth 1, "Ab").
        EXPECT_EQ(w.text(w.call(snapshot, "getText", { w.num(0), w.num(4) })), "CbAAb");
        // With line endings: the first piece, "\n", the first character of the next.
        EXPECT_EQ(w.text(w.call(snapshot, "getText", { w.num(2), w.num(3), kTrueAtom })), "A\nA");
        EXPECT_EQ(w.text(w.call(snapshot, "getText", { w.num(3), w.num(99) })), "Ab");
        EXPECT_EQ(w.text(w.call(snapshot, "getText", { w.num(4), w.num(1) })), "b") << "end raised to begin";
    });
}

TEST(TextSnapshotScript, GetTextWithLineEndingsOverLengthsTwoAndThree)
{
    // Tab indexes the other way round: "Ab" (2 characters) first, then "CbA".
    qvx::QvxWriter w(10, { 0, 8000, 0, 6000 }, 12 << 8);
    w.defineFont(2, 1, boxFont());
    w.defineText(1, 2, text({ run({ { 0, 1000 }, { 1, 1000 } }, 1000, 1024) }));
    w.defineText(1, 3, text({ run({ { 2, 1000 }, { 1, 1000 }, { 0, 1000 } }, 3000, 1024) }));
    w.placeObject(placedAt(1, 2)).placeObject(placedAt(2, 3)).showFrame().end();
    withMovie(w, [](DisplayWorld& w, Atom root, SObject*) {
        Atom snapshot = w.get(root, "textSnapshot");
        ASSERT_NE(snapshot, kNullObjectAtom);
        EXPECT_EQ(w.text(w.call(snapshot, "getText", { w.num(0), w.num(2), kTrueAtom })), "Ab\nC");
        EXPECT_EQ(w.text(w.call(snapshot, "getText", { w.num(0), w.num(2), kFalseAtom })), "AbC");
    });
}

TEST(TextSnapshotScript, FindTextIgnoresCaseOnlyWhenAsked)
{
    withMovie(snapshotMovie(), [](DisplayWorld& w, Atom root, SObject*) {
        Atom s = w.get(root, "textSnapshot");
        struct Case {
            int begin;
            const char* find;
            bool caseSensitive;
            int index;
        } cases[] = {
            { 0, "ab", false, 3 }, { 0, "ab", true, -1 }, { 0, "Ab", true, 3 }, { 0, "BA", false, 1 },
            { 4, "b", true, 4 },   { 5, "b", false, -1 },  // begin at the count
            { -1, "b", false, -1 }, { 0, "", false, -1 },  { 0, "CbAAbx", false, -1 },
        };
        for (const Case& c : cases)
            EXPECT_EQ(w.core.atomToNumber(w.call(s, "findText", { w.num(c.begin), w.str(c.find), c.caseSensitive ? kTrueAtom : kFalseAtom })), c.index)
                << c.find << " from " << c.begin;
        EXPECT_EQ(w.raised([&] { w.call(s, "findText", { w.num(0), kNullObjectAtom, kFalseAtom }); }), "TypeError #2007");
    });
}

TEST(TextSnapshotScript, SelectionReachesTheGlyphsOfEachEntry)
{
    withMovie(snapshotMovie(), [](DisplayWorld& w, Atom root, SObject* movie) {
        Atom s = w.get(root, "textSnapshot");
        // [2, 4) covers the last character of "CbA" and the first of "Ab".
        w.call(s, "setSelected", { w.num(2), w.num(4), kTrueAtom });
        SObject* first = childAtDepth(movie, 1);   // "Ab"
        SObject* second = childAtDepth(movie, 2);  // "CbA"
        ASSERT_TRUE(first->glyphSelection() && second->glyphSelection());
        EXPECT_EQ(first->glyphSelection()->selected, 1);
        EXPECT_TRUE(first->anyGlyphSelected(0, 0));
        EXPECT_EQ(second->glyphSelection()->selected, 1);
        EXPECT_TRUE(second->anyGlyphSelected(2, 2));
        EXPECT_EQ(w.text(w.call(s, "getSelected", { w.num(0), w.num(2) })), "false") << "[0, 2) is unselected";
        EXPECT_EQ(w.text(w.call(s, "getSelected", { w.num(0), w.num(3) })), "true");
        EXPECT_EQ(w.text(w.call(s, "getSelectedText", {})), "AA");
        EXPECT_EQ(w.text(w.call(s, "getSelectedText", { kTrueAtom })), "A\nA");
        // setSelected(3, 3): the inclusive end 2 is raised to 3.
        w.call(s, "setSelected", { w.num(0), w.num(5), kFalseAtom });
        w.call(s, "setSelected", { w.num(4), w.num(4), kTrueAtom });
        EXPECT_EQ(w.text(w.call(s, "getSelectedText", {})), "b");
        w.call(s, "setSelectColor", { w.num(0x123456) });
        EXPECT_EQ(first->glyphSelection()->colour, 0xff123456u);
        // A new snapshot starts with nothing selected.
        w.get(root, "textSnapshot");
        EXPECT_EQ(first->glyphSelection(), nullptr);
    });
}

// The texts are 1024 twips high: one twip per font unit, so 'A' of the
// text "Ab" covers pixels x 0..30 and y 10..60 around its baseline at 50.
TEST(TextSnapshotScript, HitTestFindsTheCharacterUnderAPointOrTheNearestWithinTheDistance)
{
    withMovie(snapshotMovie(), [](DisplayWorld& w, Atom root, SObject*) {
        Atom s = w.get(root, "textSnapshot");
        struct Case {
            double x, y, distance;
            int index;
        } cases[] = {
            { 10, 40, 0, 3 },       // inside 'A' of "Ab" (baseline 50 pixels)
            { 60, 140, 0, 1 },      // inside 'b' of "CbA"
            { 40, 40, 0, -1 },      // beside all text, no distance
            { 40, 40, 25, 4 },      // the nearest centre: 'b' at (62.5, 35), 23 pixels away
            { 40, 40, 20, -1 },     // too far
            { 400, 400, 1e9, 2 },   // any distance: the nearest of all
            { 40, 40, -25, 4 },     // the distance counts by its absolute value
            // 5000 pixels are capped at 32767 twips (about 1638 pixels): the
            // text 2000 pixels away is out of reach.
            { 2000, 40, 5000, -1 },
            { 1500, 40, 5000, 2 },
            // Coordinates beyond the integers saturate; NaN is 0.
            { 1e300, 40, 0, -1 },
            { -1e300, 40, 1e9, -1 },
            { NAN, NAN, 0, -1 },
        };
        for (const Case& c : cases)
            EXPECT_EQ(w.core.atomToNumber(w.call(s, "hitTestTextNearPos", { w.num(c.x), w.num(c.y), w.num(c.distance) })), c.index)
                << c.x << "," << c.y << " within " << c.distance;
    });
}

// Six characters in one text: "AbCAbC".
qvx::QvxWriter sixCharacterMovie()
{
    qvx::QvxWriter w(10, { 0, 8000, 0, 6000 }, 12 << 8);
    w.defineFont(2, 1, boxFont());
    w.defineText(1, 2, text({ run({ { 0, 1000 }, { 1, 1000 }, { 2, 1000 }, { 0, 1000 }, { 1, 1000 }, { 2, 1000 } }, 1000, 1024) }));
    w.placeObject(placedAt(1, 2));
    w.showFrame().end();
    return w;
}

// getSelected and setSelected take [begin, end) and hand the engine the
// inclusive end - 1; getText hands it the end unchanged.
TEST(TextSnapshotScript, RangesOfSelectionsAreHalfOpenAndOfTextInclusive)
{
    withMovie(sixCharacterMovie(), [](DisplayWorld& w, Atom root, SObject*) {
        Atom s = w.get(root, "textSnapshot");
        EXPECT_EQ(w.text(w.get(s, "charCount")), "6");
        EXPECT_EQ(w.text(w.call(s, "getText", { w.num(0), w.num(3) })), "AbCA");
        w.call(s, "setSelected", { w.num(1), w.num(2), kTrueAtom });
        struct Case {
            int begin, end;
            const char* selected;
        } cases[] = {
            { 0, 1, "false" },   // exactly the first character
            { 1, 2, "true" },
            { 0, 2, "true" },
            { 2, 6, "false" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(w.text(w.call(s, "getSelected", { w.num(c.begin), w.num(c.end) })), c.selected) << c.begin << "," << c.end;
        w.call(s, "setSelected", { w.num(0), w.num(1), kTrueAtom });
        EXPECT_EQ(w.text(w.call(s, "getSelected", { w.num(0), w.num(1) })), "true");
        // setSelected(3, 3): the inclusive end 2 is raised to the start, 3.
        w.call(s, "setSelected", { w.num(0), w.num(6), kFalseAtom });
        w.call(s, "setSelected", { w.num(3), w.num(3), kTrueAtom });
        EXPECT_EQ(w.text(w.call(s, "getSelectedText", {})), "A");
        EXPECT_EQ(w.text(w.call(s, "getSelected", { w.num(3), w.num(4) })), "true");
        EXPECT_EQ(w.text(w.call(s, "getSelected", { w.num(2), w.num(3) })), "false");
        EXPECT_EQ(w.core.atomToNumber(w.call(s, "findText", { w.num(6), w.str("A"), kFalseAtom })), -1);
        EXPECT_EQ(w.core.atomToNumber(w.call(s, "findText", { w.num(1), w.str("a"), kFalseAtom })), 3);
    });
}

// StaticText.text: two lines ("Ab" over "CbA") read with a line feed
// between them from movie version 10, run together before.
TEST(StaticTextScript, TextSeparatesLinesFromVersionTen)
{
    for (const auto& [version, expected] : { std::pair<uint8_t, const char*> { 9, "AbCbA" }, { 10, "Ab\nCbA" }, { 13, "Ab\nCbA" } }) {
        SCOPED_TRACE(int(version));
        qvx::QvxWriter w(version, { 0, 8000, 0, 6000 }, 12 << 8);
        w.defineFont(2, 1, boxFont());
        w.defineText(1, 2, text({ run({ { 0, 1000 }, { 1, 1000 } }, 1000, 1024), run({ { 2, 1000 }, { 1, 1000 }, { 0, 1000 } }, 3000, 1024) }));
        w.placeObject(placedAt(1, 2));
        w.showFrame().end();
        withMovie(w, [&, expected = expected](DisplayWorld& world, Atom, SObject* movie) {
            // The object the timeline would make for the static text's node.
            world.core.setPendingNode(childAtDepth(movie, 1));
            Atom child = world.make("zolvo.text.StaticText");
            EXPECT_EQ(world.text(child), "[object StaticText]");
            EXPECT_EQ(world.text(world.get(child, "text")), expected);
        });
    }
}

TEST(TextSnapshotScript, RunInfoIsAnArrayOfOneObjectPerCharacter)
{
    withMovie(snapshotMovie(), [](DisplayWorld& w, Atom root, SObject*) {
        Atom s = w.get(root, "textSnapshot");
        Atom runs = w.call(s, "getTextRunInfo", { w.num(1), w.num(3) });
        ASSERT_NE(runs, kNullObjectAtom);
        EXPECT_EQ(w.text(w.get(runs, "length")), "3");
        Atom b = atomPointer<OxmObject>(runs)->getUintProperty(0);
        EXPECT_EQ(w.text(w.get(b, "font")), "Boxes");
        EXPECT_EQ(w.text(w.get(b, "indexInRun")), "1");
        EXPECT_EQ(w.text(w.get(b, "color")), "200");
        EXPECT_EQ(w.text(w.get(b, "height")), "51.2");
        EXPECT_EQ(w.text(w.get(b, "matrix_tx")), "50");
        EXPECT_EQ(w.text(w.get(b, "matrix_ty")), "150");
        EXPECT_EQ(w.text(w.get(b, "corner0y")), "160") << "descent 200 twips below the baseline";
        Atom a = atomPointer<OxmObject>(runs)->getUintProperty(2);
        EXPECT_EQ(w.text(w.get(a, "indexInRun")), "0") << "the first glyph of the next entry";
        EXPECT_EQ(w.text(w.get(a, "matrix_ty")), "50");
    });
}

TEST(TextSnapshotScript, ASnapshotFollowsItsClipByPathAndIsEmptyWithoutOne)
{
    withMovie(snapshotMovie(), [](DisplayWorld& w, Atom root, SObject* movie) {
        Atom s = w.get(root, "textSnapshot");
        EXPECT_EQ(w.text(w.get(s, "charCount")), "5");
        // Renamed, the clip is not found on its path: every member answers as empty.
        movie->setName("elsewhere");
        EXPECT_EQ(w.text(w.call(s, "getText", { w.num(0), w.num(4) })), "");
        EXPECT_EQ(w.core.atomToNumber(w.call(s, "findText", { w.num(0), w.str("A"), kFalseAtom })), -1);
        EXPECT_EQ(w.call(s, "getTextRunInfo", { w.num(0), w.num(1) }), kNullObjectAtom);
        movie->setName("movie");
        EXPECT_EQ(w.text(w.call(s, "getText", { w.num(0), w.num(4) })), "CbAAb");
        // A snapshot script code makes has no clip.
        Atom own = w.make("zolvo.text.TextSnapshot");
        EXPECT_EQ(w.text(w.get(own, "charCount")), "0");
        EXPECT_EQ(w.text(w.call(own, "getText", { w.num(0), w.num(4) })), "");
        // A script Sprite has no timeline: no snapshot.
        EXPECT_EQ(w.get(w.make("Sprite"), "textSnapshot"), kNullObjectAtom);
    });
}

// More than 32 levels between the anchor and the clip: no snapshot.
TEST(TextSnapshot, AClip33LevelsBelowItsAnchorHasNone)
{
    withMovie(snapshotMovie(), [](DisplayWorld& w, Atom, SObject* movie) {
        SObject* anchor = SObject::create(w.player->gc(), w.player);
        SObject* parent = anchor;
        for (int level = 0; level < 32; ++level) {
            SObject* n = SObject::create(w.player->gc(), w.player);
            parent->insertChild(n, level);
            n->setParent(parent);
            parent = n;
        }
        SObject* oldParent = movie->parent();
        oldParent->unlinkChild(movie);
        parent->insertChild(movie, 1);
        movie->setParent(parent);
        EXPECT_EQ(TextSnapshot::create(w.player, movie, TextSnapshot::Mode::Tv2, anchor), nullptr) << "33 levels";
        TextSnapshot* fits = TextSnapshot::create(w.player, movie, TextSnapshot::Mode::Tv2, anchor->firstChild());
        ASSERT_NE(fits, nullptr) << "32 levels";
        EXPECT_EQ(fits->getCount(), 5);
        parent->unlinkChild(movie);
        oldParent->insertChild(movie, 1);
        movie->setParent(oldParent);
    });
}

} // namespace
} // namespace coreplayer::test
