// The display-list tags of writer movies (PlaceObject 1 to 4, the removes,
// SetTabIndex, bitmaps shown as shapes, the background colour) and the
// legacy engine's duplicate and replace.

#include "tests/player/display/runner/RunnerTestSupport.h"

#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

// Versions matter to some placement rules, so tests of those rules pass their own and the rest
// take 10.
qvx::QvxWriter movieOf(uint8_t version = 10) { return qvx::QvxWriter(version, { 0, 4000, 0, 3000 }, 12 << 8); }

// The one pixel needs four bytes in its single row. The tests here need only a bitmap in the
// dictionary and never compare its pixels.
qvx::LosslessBitmap onePixel()
{
    qvx::LosslessBitmap b;
    b.width = 1;
    b.height = 1;
    b.rows = { 255, 1, 2, 3 };
    return b;
}

// Plays the movie's frames (stopping on the last).
ScriptPlayer* play(RunnerFixture& f, const qvx::QvxWriter& w, int frames = 1, bool tv3 = false)
{
    // A movie whose bytes can't be attached comes back as null and is passed on before any frame
    // runs.
    ScriptPlayer* movie = f.load(w, -1, tv3);
    if (!movie)
        return nullptr;
    // This has to happen before the first advance: tests call advanceFrame again afterwards and
    // count on the timeline not wrapping round to its first frame.
    movie->clearFlag(ScriptThread::kLoop);
    // The first advance shows frame 0, so a count of 2 leaves currentFrame at 1, with the tags of
    // both frames applied.
    for (int i = 0; i < frames; ++i)
        movie->advanceFrame();
    return movie;
}

// Walks the sibling list from the front, so when two children share a depth the earlier one is
// returned. A timeline without a display node, or a depth nobody holds, gives null, which the
// tests use to show that nothing was placed. The timeline itself must not be null.
SObject* childAt(ScriptThread* timeline, int32_t depth)
{
    for (SObject* c = timeline->displayNode() ? timeline->displayNode()->firstChild() : nullptr; c; c = c->nextSibling()) {
        if (c->depth() == depth)
            return c;
    }
    return nullptr;
}

TEST(PlacementTags, PlaceObjectOneTakesTheColourTransformOnlyWhenTheTagHoldsOne)
{
    RunnerFixture f;
    qvx::QvxWriter w = movieOf(3);
    w.defineShape(1, 1, square());
    qvx::Placement plain = placeAt(1, 1, 40);
    plain.version = 1;
    qvx::Placement tinted = placeAt(2, 1, 80);
    tinted.version = 1;
    qvx::ColorTransform half;
    // One channel at 128 while the other three stay at 256 is enough to take the transform's kind
    // away from kIdentity.
    half.mul = { 128, 256, 256, 256 };
    tinted.colorTransform = half;
    w.placeObject(plain).placeObject(tinted).showFrame().end();
    ScriptPlayer* movie = play(f, w);
    SObject* a = childAt(movie, 1);
    SObject* b = childAt(movie, 2);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->aux().colorTransform.kind, render::ColorTransform::kIdentity);
    EXPECT_NE(b->aux().colorTransform.kind, render::ColorTransform::kIdentity);
    // childrenOf converts each matrix to fixed point before recording it, so a scale of one reads
    // 0x10000. The two rows differ only in depth and in the tx of 40 and 80, which shows that the
    // colour transform left the matrix alone.
    EXPECT_EQ(childrenOf(movie->displayNode()),
        (std::vector<ChildRecord> { { 1, 1, 0x10000, 0, 0, 0x10000, 40, 0, 0, "" }, { 2, 1, 0x10000, 0, 0, 0x10000, 80, 0, 0, "" } }));
}

TEST(PlacementTags, AMoveChangesWhatItNamesAndANewCharacterReplacesTheOldOne)
{
    RunnerFixture f;
    qvx::QvxWriter w = movieOf();
    w.defineShape(1, 1, square()).defineShape(1, 2, square(50));
    w.placeObject(placeAt(1, 1, 10, "keep")).showFrame();
    // Filled in by hand because placeAt always sets a matrix. This tag must carry nothing but the
    // depth, the move flag and the ratio, or the check that the matrix is kept would prove
    // nothing.
    qvx::Placement ratioOnly;
    ratioOnly.depth = 1;
    ratioOnly.move = true;
    ratioOnly.ratio = 9;
    w.placeObject(ratioOnly).showFrame();
    // placeAt clears the move flag when it gets an id, so the flag is set afterwards to turn the
    // placement into a replacement. The tag brings a character and a matrix but no name or ratio,
    // so "keep" and 9 must survive from the earlier frames.
    qvx::Placement swap = placeAt(1, 2, 30);
    swap.move = true;
    w.placeObject(swap).showFrame().end();
    // Stops after the second of three frames, so the state left by the ratio move can be checked
    // before the replacement runs.
    ScriptPlayer* movie = play(f, w, 2);
    EXPECT_EQ(childrenOf(movie->displayNode()), (std::vector<ChildRecord> { { 1, 1, 0x10000, 0, 0, 0x10000, 10, 0, 9, "keep" } }))
        << "a move without matrix or character keeps both";
    SObject* node = childAt(movie, 1);
    movie->advanceFrame();
    EXPECT_EQ(childAt(movie, 1), node) << "the same node";
    EXPECT_EQ(childrenOf(movie->displayNode()), (std::vector<ChildRecord> { { 1, 2, 0x10000, 0, 0, 0x10000, 30, 0, 9, "keep" } }));
}

TEST(PlacementTags, ATakenDepthIsRefusedFromVersionSixOn)
{
    // The same tags run at the two versions on either side of the change. Each turn makes its own
    // fixture, so no child or dictionary entry carries over.
    for (const uint8_t version : { uint8_t(5), uint8_t(6) }) {
        RunnerFixture f;
        qvx::QvxWriter w = movieOf(version);
        w.defineShape(1, 1, square()).defineShape(1, 2, square());
        w.placeObject(placeAt(1, 1)).placeObject(placeAt(1, 2)).showFrame().end();
        ScriptPlayer* movie = play(f, w);
        const std::vector<ChildRecord> children = childrenOf(movie->displayNode());
        if (version == 5) {
            ASSERT_EQ(children.size(), 2u);
            // Records follow sibling order, so character 2 at index 0 means that the later
            // placement stands in front of character 1, both at depth 1.
            EXPECT_EQ(children[0].character, 2) << "older movies insert before the taken depth";
        } else {
            ASSERT_EQ(children.size(), 1u);
            EXPECT_EQ(children[0].character, 1);
        }
    }
}

TEST(PlacementTags, AnUnknownClassNamePlacesNothingAndTheFrameGoesOn)
{
    RunnerFixture f;
    qvx::QvxWriter w = movieOf();
    w.defineShape(1, 1, square()).defineShape(1, 2, square(60));
    qvx::Placement unknown = placeAt(1, std::nullopt);
    // placeAt without an id marks the placement as a move, which would change a child already at
    // that depth. These tags place new children by class name, so the flag is taken back.
    unknown.move = false;
    unknown.version = 3;
    unknown.className = "pkg.Missing";
    qvx::Placement known = placeAt(2, std::nullopt);
    known.move = false;
    known.version = 3;
    known.className = "pkg.Known";
    w.placeObject(unknown).placeObject(known).placeObject(placeAt(3, 1)).showFrame().end();
    // The seams look names up while the frame runs, so the binding must be in place before play.
    // Only pkg.Known gets an entry, leading to shape 2 in the movie's dictionary; the lookup for
    // pkg.Missing returns null.
    f.seams.classes["pkg.Known"] = 2;
    ScriptPlayer* movie = play(f, w, 1, true);
    // Both names in tag order show that the failed first lookup did not stop the second tag from
    // being handled.
    EXPECT_EQ(f.seams.classLookups, (std::vector<std::string> { "pkg.Missing", "pkg.Known" }));
    const std::vector<ChildRecord> children = childrenOf(movie->displayNode());
    ASSERT_EQ(children.size(), 2u) << ::testing::PrintToString(children);
    EXPECT_EQ(children[0].depth, 2);
    EXPECT_EQ(children[0].character, 2);
    EXPECT_EQ(children[1].depth, 3);
    EXPECT_EQ(movie->currentFrame(), 0);
}

TEST(PlacementTags, AnImagePlacementShowsABitmapAsAShapeAndRefusesOtherCharacters)
{
    RunnerFixture f;
    qvx::QvxWriter w = movieOf();
    w.defineBitsLossless(7, true, onePixel()).defineShape(1, 1, square());
    qvx::Placement image = placeAt(1, 7);
    image.version = 3;
    image.hasImage = true;
    qvx::Placement notAnImage = placeAt(2, 1);
    notAnImage.version = 3;
    notAnImage.hasImage = true;
    // The arguments are character, depth and bounds. The first call shows bitmap 7 at depth 3; the
    // second names shape 1, which is no bitmap, so depth 4 must stay empty.
    w.placeObject(image).placeObject(notAnImage).bitmapShape(7, 3, { 0, 400, 0, 200 }).bitmapShape(1, 4, { 0, 1, 0, 1 });
    w.showFrame().end();
    ScriptPlayer* movie = play(f, w);
    SObject* shown = childAt(movie, 1);
    ASSERT_TRUE(shown);
    EXPECT_FALSE(childAt(movie, 2));
    EXPECT_FALSE(childAt(movie, 4)) << "tag 85 over a shape places nothing";
    auto* c = dynamic_cast<MovieCharacter*>(shown->character());
    ASSERT_TRUE(c);
    // The shown character is made for the placement: it carries the reserved id instead of 7, and
    // only its bitmapSource leads back to the dictionary's entry.
    EXPECT_EQ(c->id, ScriptThread::kBitmapShapeId);
    EXPECT_EQ(c->kind, kCharBitmapNode);
    EXPECT_EQ(c->bitmapSource, movie->dictionary().find(7));
    EXPECT_TRUE(shown->flags() & SObject::kOwnsCharacter) << "the node owns the made character";
    SObject* tagged = childAt(movie, 3);
    ASSERT_TRUE(tagged);
    EXPECT_EQ(tagged->character()->kind, kCharBitmapNode);
    EXPECT_EQ(tagged->character()->bounds, (render::SRECT { 0, 400, 0, 200 }));
}

TEST(PlacementTags, RemovesAndTabIndexes)
{
    RunnerFixture f;
    qvx::QvxWriter w = movieOf();
    w.defineShape(1, 1, square());
    // Depth 9 holds no child, so the second tab index has nothing to apply to and must pass
    // without effect.
    w.placeObject(placeAt(1, 1)).placeObject(placeAt(2, 1)).placeObject(placeAt(3, 1)).setTabIndex(2, 5).setTabIndex(9, 1);
    w.showFrame();
    // The last remove names depth 8, which is empty. It must neither fail nor touch depth 2, the
    // one child expected to remain.
    w.removeObject(1, 1).removeObject2(3).removeObject2(8).showFrame().end();
    ScriptPlayer* movie = play(f, w);
    ASSERT_TRUE(childAt(movie, 2));
    EXPECT_EQ(childAt(movie, 2)->aux().tabIndex, 5);
    // A child that no tag gave a tab index reads -1, so the index for depth 2 did not spill over
    // to its neighbour.
    EXPECT_EQ(childAt(movie, 1)->aux().tabIndex, -1);
    movie->advanceFrame();
    const std::vector<ChildRecord> children = childrenOf(movie->displayNode());
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].depth, 2);
}

TEST(PlacementTags, ClipActionsGiveTheSpriteATimelineThatKeepsThem)
{
    RunnerFixture f;
    qvx::QvxWriter w = movieOf(6);
    qvx::TagList inner;
    inner.showFrame();
    w.defineSprite(3, inner);
    qvx::Placement withActions = placeAt(1, 3, 0, "a");
    // Reserved word, all-events word, then one record (events, length, actions) and the end word.
    withActions.clipActions = std::vector<uint8_t> { 0, 0, 1, 0, 1, 0, 2, 0, 0, 0, 0x07, 0, 0, 0 };
    // Both placements use sprite 3, so the clip actions are what sets the two children apart.
    w.placeObject(withActions).placeObject(placeAt(2, 3, 0, "b")).showFrame().end();
    ScriptPlayer* movie = play(f, w);
    SObject* a = childAt(movie, 1);
    SObject* b = childAt(movie, 2);
    ASSERT_TRUE(a && b);
    auto* withTimeline = dynamic_cast<SpriteThread*>(a->timeline());
    ASSERT_TRUE(withTimeline);
    ASSERT_TRUE(withTimeline->clipActions());
    const ClipActionBlock& block = *withTimeline->clipActions();
    // The block has to span exactly the bytes the tag held, from the reserved word to the end
    // word.
    EXPECT_EQ(std::vector<uint8_t>(block.begin, block.end), *withActions.clipActions);
    auto* plain = dynamic_cast<ScriptThread*>(b->timeline());
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->clipActions());
    // The sprite's own timeline still points to the movie that placed it, while its frame count
    // comes from the sprite's single inner showFrame.
    EXPECT_EQ(withTimeline->movie(), movie);
    EXPECT_EQ(withTimeline->frameCount(), 1);
}

TEST(PlacementTags, OnlyTheFirstBackgroundColourOfTheTimelinesCounts)
{
    RunnerFixture f;
    qvx::QvxWriter w = movieOf();
    w.setBackgroundColor({ 10, 20, 30, 255 }).showFrame().setBackgroundColor({ 200, 0, 0, 255 }).showFrame().end();
    ScriptPlayer* movie = play(f, w, 2);
    EXPECT_EQ(movie->currentFrame(), 1);
    // The first colour's 10, 20 and 30 are 0x0a, 0x14 and 0x1e under an alpha of 0xff. The second
    // frame has run by now, so its red was ignored.
    EXPECT_EQ(f.tree.list->backgroundColour(), 0xff0a141eu);
    f.tree.list->setBackgroundColor(0xff000000u, -1);
    EXPECT_EQ(f.tree.list->backgroundColour(), 0xff000000u) << "priority -1 always sets";
}

TEST(PlacementTags, TextRunningToTheEndOfTheDataAbortsTheContentWithoutReadingPastIt)
{
    struct Case {
        const char* name;
        uint16_t code;
        std::vector<uint8_t> body;
        bool tv3;
    };
    // Each tag is the movie's last bytes, its text without a NUL.
    const std::vector<Case> cases = {
        { "PlaceObject2 name", 26, { 0x22, 1, 0, 1, 0, 'n', 'a', 'm', 'e' }, false },
        { "PlaceObject3 class name", 70, { 0x00, 0x08, 1, 0, 'C', 'l', 's' }, true },
        { "FrameLabel", 43, { 'l', 'a', 'b' }, false },
        { "ExportAssets name", 56, { 1, 0, 1, 0, 'e', 'x' }, false },
        { "ImportAssets2 url", 71, { 'u', 'r', 'l' }, false },
        { "DefineFont4 name", 91, { 9, 0, 0, 'F', 'o' }, false },
    };
    // Every case gets a new fixture, since an aborted movie and the recorded calls must not colour
    // the next case.
    for (const Case& c : cases) {
        RunnerFixture f;
        // The class would resolve to shape 1 and an import would get an answer, so neither seam
        // stands in the way if a cut-off text were accepted. The empty lists below then mean that
        // the seams were never asked.
        f.seams.classes["Cls"] = 1;
        f.seams.importSourceAnswer = 5;
        qvx::QvxWriter w = movieOf();
        w.defineShape(1, 1, square()).raw(c.code, c.body);
        // Loaded directly instead of through play, because the result of running the frame is what
        // the test needs to see.
        ScriptPlayer* movie = f.load(w, -1, c.tv3);
        ASSERT_TRUE(movie) << c.name;
        EXPECT_EQ(movie->runToFrame(0), ScriptThread::Result::Closing) << c.name;
        EXPECT_EQ(movie->currentLabel(), nullptr) << c.name;
        EXPECT_TRUE(f.seams.classLookups.empty()) << c.name;
        EXPECT_TRUE(f.seams.importLoads.empty()) << c.name;
        EXPECT_FALSE(movie->dictionary().exported("ex")) << c.name;
        // A child may or may not have been placed; what counts is that none carries a partly read
        // name. With no children the loop checks nothing.
        for (const ChildRecord& child : childrenOf(movie->displayNode()))
            EXPECT_EQ(child.name, "") << c.name;
    }
}

// ---- The legacy engine's placements ----

// A bitmap shown as a shape at depth 1 and a shape at depth 2.
qvx::QvxWriter runtimeCharacterMovie()
{
    qvx::QvxWriter w = movieOf(8);
    w.defineBitsLossless(7, true, onePixel()).defineShape(1, 1, square());
    // The two children cover both kinds of character: the one at depth 1 is made at run time and
    // owned by its node, the one at depth 2 belongs to the movie's dictionary.
    w.bitmapShape(7, 1, { 0, 300, 0, 300 }).placeObject(placeAt(2, 1, 25, "shape")).showFrame().end();
    return w;
}

// The clip timeline of the node at 'depth' of a plain node: one the test
// drives by hand.
struct NodeTimelineOf {
    explicit NodeTimelineOf(RunnerFixture& f, ScriptPlayer* movie, SObject* node)
        : timeline(f.host)
    {
        // The timeline gets its movie before its node, so it already knows whose clip it is when
        // the node arrives.
        timeline.attachMovie(movie, false);
        timeline.setDisplayNode(node);
    }
    // Lets go of the node before the timeline member is destroyed, since the node belongs to the
    // movie's display tree. A test that removes the node earlier has to detach the timeline itself
    // first.
    ~NodeTimelineOf() { timeline.setDisplayNode(nullptr); }
    ScriptThread timeline;
};

TEST(PlacementTags, ADuplicateOfARuntimeCharacterOwnsItsOwnCopy)
{
    RunnerFixture f;
    ScriptPlayer* movie = play(f, runtimeCharacterMovie());
    SObject* original = childAt(movie, 1);
    ASSERT_TRUE(original);
    NodeTimelineOf source(f, movie, original);
    SObject* copy = ScriptThread::duplicateClip(*movie, source.timeline, std::string("dup"), 10, nullptr);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->depth(), 10);
    EXPECT_EQ(copy->name(), "dup");
    // Fatal on purpose: with a shared character the removal further down would leave the copy
    // pointing at something the original's node owned.
    ASSERT_NE(copy->character(), original->character());
    EXPECT_EQ(copy->character()->id, ScriptThread::kBitmapShapeId);
    EXPECT_EQ(copy->character()->bounds, (render::SRECT { 0, 300, 0, 300 }));
    EXPECT_TRUE(copy->flags() & SObject::kOwnsCharacter);

    // The copy outlives the original's removal (ASan would catch a shared character).
    source.timeline.setDisplayNode(nullptr);
    DisplayList::removeObject(f.tree.player, movie->displayNode(), 1);
    EXPECT_FALSE(childAt(movie, 1));
    EXPECT_EQ(childAt(movie, 10)->character()->bounds, (render::SRECT { 0, 300, 0, 300 }));

    // A movie's own character is shared, and a taken depth is emptied first.
    SObject* shape = childAt(movie, 2);
    NodeTimelineOf shapeTimeline(f, movie, shape);
    // Depth 10 still holds the first copy, so this call also tests the emptying. Without a name
    // the new child records an empty one and does not inherit "shape".
    SObject* second = ScriptThread::duplicateClip(*movie, shapeTimeline.timeline, std::nullopt, 10, nullptr);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->character(), shape->character());
    EXPECT_EQ(childrenOf(movie->displayNode()),
        (std::vector<ChildRecord> { { 2, 1, 0x10000, 0, 0, 0x10000, 25, 0, 0, "shape" }, { 10, 1, 0x10000, 0, 0, 0x10000, 25, 0, 0, "" } }));
}

TEST(PlacementTags, ReplacingAClipPutsAnEmptySpriteWithItsNameAndMatrixInItsPlace)
{
    RunnerFixture f;
    ScriptPlayer* movie = play(f, runtimeCharacterMovie());
    SObject* shape = childAt(movie, 2);
    ASSERT_TRUE(shape);
    NodeTimelineOf timeline(f, movie, shape);
    SObject* empty = ScriptThread::replaceWithEmptyClip(*movie, timeline.timeline, true, false);
    timeline.timeline.setDisplayNode(nullptr);
    ASSERT_TRUE(empty);
    EXPECT_EQ(childAt(movie, 2), empty);
    EXPECT_EQ(empty->character()->id, ScriptThread::kEmptySpriteId);
    EXPECT_EQ(empty->character()->kind, kCharSprite);
    // The empty sprite takes over the bounds of the shape it replaces, here the default side of
    // 200 from square().
    EXPECT_EQ(empty->character()->bounds, (render::SRECT { 0, 200, 0, 200 }));
    // Index 1 because the bitmap at depth 1 is still first in the list. Depth, tx of 25 and name
    // are those of the old shape; only the character id has changed.
    EXPECT_EQ(childrenOf(movie->displayNode())[1], (ChildRecord { 2, ScriptThread::kEmptySpriteId, 0x10000, 0, 0, 0x10000, 25, 0, 0, "shape" }));

    SObject* bitmap = childAt(movie, 1);
    NodeTimelineOf other(f, movie, bitmap);
    // With the replace argument false there is no new clip to return, so the result is null
    // although the removal took place.
    EXPECT_FALSE(ScriptThread::replaceWithEmptyClip(*movie, other.timeline, false, false));
    other.timeline.setDisplayNode(nullptr);
    EXPECT_FALSE(childAt(movie, 1)) << "without replace the clip is only removed";
}

} // namespace
