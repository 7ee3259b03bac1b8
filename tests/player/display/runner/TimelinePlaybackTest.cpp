// Playing, stopping, looping and seeking timelines of writer movies, the
// rebuild of a backwards goto, frame labels, root nodes and the tag loop's
// result codes.

#include "legacy/objects/ScriptHeap.h"
#include "tests/player/display/runner/RunnerTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

constexpr uint16_t kStartSound = 15;

// Frame f carries a DoAction with the bytes {f, 0} and a StartSound of sound f.
void frameMarks(qvx::TagList& tags, uint8_t frame)
{
    // The first byte of both bodies is the frame index, which actionFrames and soundFrames read
    // back. A list holding just 2 therefore proves that frame 2's tags took effect and no other
    // frame's did.
    tags.doAction(std::vector<uint8_t> { frame, 0 });
    tags.raw(kStartSound, std::vector<uint8_t> { frame, 0, 0 });
}

// Ten frames that place, move, re-ratio, rename and remove shapes and a
// sprite (which has two frames of its own).
qvx::QvxWriter tenFrames()
{
    qvx::QvxWriter w(10, { 0, 4000, 0, 3000 }, 12 << 8);
    w.defineShape(1, 1, square(100)).defineShape(3, 2, square(300));
    // The sprite's own two frames matter to the goto test: its shape moves to 50 in the second
    // one, so the clip has a timeline whose position can be checked apart from the movie's.
    qvx::TagList inner;
    inner.placeObject(placeAt(1, 1)).showFrame().placeObject(placeAt(1, std::nullopt, 50)).showFrame();
    w.defineSprite(3, inner);
    // Occupied depths by frame: 0 has 1 and 2; 1 has 1 and 3; 2 to 4 have 1, 2 and 3; 5 to 9 have
    // 1, 2 and 4. Frames 2 and 9 both show three children, so tests that tell them apart must
    // compare the children and not just count them.
    for (uint8_t f = 0; f < 10; ++f) {
        switch (f) {
        case 0:
            w.placeObject(placeAt(1, 1, 0)).placeObject(placeAt(2, 2, 10));
            break;
        case 1: {
            qvx::Placement clip = placeAt(3, 3, 0, "clip");
            w.placeObject(placeAt(1, std::nullopt, 20)).removeObject2(2).placeObject(clip);
            break;
        }
        case 2: {
            // A placement without a character changes what already stands at that depth. Here
            // position and ratio change together, so a rebuild has to restore both.
            qvx::Placement moved = placeAt(1, std::nullopt, 40);
            moved.ratio = 7;
            w.placeObject(moved).placeObject(placeAt(2, 2, 0, "b"));
            break;
        }
        case 5:
            w.removeObject(3, 3).placeObject(placeAt(4, 1, 5, "d"));
            break;
        case 7:
            // Depth 1 is emptied and filled again with another shape in one frame. Going back from
            // here to frame 2 must bring back the first shape, which moving the present child
            // would not do.
            w.removeObject2(1).placeObject(placeAt(1, 2, 70));
            break;
        default:
            // Frames 3, 4, 6, 8 and 9 only move depth 1, to 60, 80, 120, 160 and 180, so its
            // position differs from one of these frames to the next.
            w.placeObject(placeAt(1, std::nullopt, 20 * f));
            break;
        }
        frameMarks(w, f);
        w.showFrame();
    }
    w.end();
    return w;
}

// Lists the first byte of each queued action, in queue order. Cleared entries and entries without
// data are passed over, so the result holds only actions that would still run.
std::vector<int> actionFrames(const ActionList& list)
{
    std::vector<int> frames;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list.at(i).isClear() && list.at(i).actionData)
            frames.push_back(list.at(i).actionData[0]);
    }
    return frames;
}

// Gives one number for each recorded sound. An empty body becomes -1 instead of being dropped, so
// the length of the result is still the number of sounds started.
std::vector<int> soundFrames(const RecordingSeams& seams)
{
    std::vector<int> ids;
    for (const auto& s : seams.sounds)
        ids.push_back(s.body.empty() ? -1 : s.body[0]);
    return ids;
}

TEST(TimelinePlayback, BackwardGotoRebuildsTheListOfPlayingForwardAndRunsOnlyTheTargetFrame)
{
    RunnerFixture f;
    ScriptPlayer* forward = f.load(tenFrames());
    ScriptPlayer* seeking = f.load(tenFrames());
    ASSERT_TRUE(forward && seeking);
    // Both movies hang in the same tree, so each gets a depth of its own.
    forward->setDepth(1);
    seeking->setDepth(2);
    // The first advance shows frame 0, so three of them end on frame 2. This movie is then left
    // alone and its children are the reference for the other one.
    for (int i = 0; i < 3; ++i)
        forward->advanceFrame();
    ASSERT_EQ(forward->currentFrame(), 2);
    const std::vector<ChildRecord> expected = childrenOf(forward->displayNode());
    ASSERT_EQ(expected.size(), 3u) << "frame 2 shows three children";

    seeking->gotoFrame(9);
    ASSERT_EQ(seeking->currentFrame(), 9);
    // Without this check the later comparison could pass on a goto that changes nothing: it shows
    // that frame 9 really looks different from frame 2.
    ASSERT_NE(childrenOf(seeking->displayNode()), expected);
    SObject* spriteAt9 = nullptr;
    // The action queue and the sound log are shared by both movies and already hold what playing
    // forward and the goto to 9 produced. They are emptied so that the checks below see only the
    // goto back to 2.
    f.registry().queues[TimelineRegistry::kActionQueue].clear();
    f.seams.sounds.clear();

    seeking->gotoFrame(2);

    EXPECT_EQ(seeking->currentFrame(), 2);
    EXPECT_EQ(childrenOf(seeking->displayNode()), expected);
    EXPECT_EQ(actionFrames(f.actions()), std::vector<int> { 2 }) << "replayed frames run no actions";
    EXPECT_EQ(soundFrames(f.seams), std::vector<int> { 2 }) << "nor event sounds";
    EXPECT_FALSE(seeking->playing()) << "goto stops";
    EXPECT_FALSE(f.tree.list->rebuildInProgress());
    // Every rebuilt child must hang under the movie's own node. The walk also picks out the sprite
    // by its instance name, which frame 1 gave it.
    for (SObject* c = seeking->displayNode()->firstChild(); c; c = c->nextSibling()) {
        EXPECT_EQ(c->parent(), seeking->displayNode());
        if (c->name() == "clip")
            spriteAt9 = c;
    }
    ASSERT_TRUE(spriteAt9);
    auto* clip = dynamic_cast<ScriptThread*>(spriteAt9->timeline());
    ASSERT_TRUE(clip) << "the sprite runs a timeline of its own";
    // The clip is placed in frame 1, which the goto replays on its way to frame 2, yet it stands
    // on its own frame 0: replaying the parent's frames does not move a nested timeline on.
    EXPECT_EQ(clip->currentFrame(), 0);
}

TEST(TimelinePlayback, ATimelineIsNamedByTheMovieClipReferenceOfItsClipObject)
{
    RunnerFixture f;
    ScriptPlayer* movie = f.load(tenFrames());
    {
        // The heap has a block of its own so that it is destroyed while the movie still lives. The
        // atoms are declared after it and so go before it.
        legacy::ScriptHeap heap;
        legacy::ScriptAtom first;
        first.setMovieClip(heap, *movie);
        legacy::ScriptAtom second;
        second.setMovieClip(heap, *movie);
        // Two atoms set separately from one timeline are equal, so both refer to the same clip
        // object instead of each getting a new one.
        EXPECT_EQ(first, second);
        EXPECT_EQ(first.toScriptThread(), movie);
        ASSERT_NE(movie->clipObject(), nullptr);
        EXPECT_EQ(movie->clipObject()->scriptThread(), movie);
    }
    // The heap went first: the timeline no longer has a clip object.
    EXPECT_EQ(movie->clipObject(), nullptr);
}

TEST(TimelinePlayback, GotoForwardCatchesUpSilently)
{
    RunnerFixture f;
    ScriptPlayer* movie = f.load(tenFrames());
    // No frame has been shown yet, so the goto passes frames 0 to 3, each with an action and a
    // sound of its own. The single 4 in both lists shows that those were left out.
    movie->gotoFrame(4);
    EXPECT_EQ(movie->currentFrame(), 4);
    EXPECT_EQ(actionFrames(f.actions()), std::vector<int> { 4 });
    EXPECT_EQ(soundFrames(f.seams), std::vector<int> { 4 });
}

// A three-frame movie: a shape at depth 1 in frame 0, moved in frame 1,
// removed in frame 2.
qvx::QvxWriter threeFrames()
{
    qvx::QvxWriter w(10, { 0, 4000, 0, 3000 }, 12 << 8);
    w.defineShape(1, 1, square());
    w.placeObject(placeAt(1, 1, 0)).showFrame();
    w.placeObject(placeAt(1, std::nullopt, 30)).showFrame();
    w.removeObject2(1).showFrame().end();
    return w;
}

// One row of PlayStates. The setUp function runs on the loaded movie before the given number of
// ticks, and then runs after them; either may be null. The remaining fields are the state expected
// at the end.
struct PlayCase {
    const char* name;
    std::function<void(ScriptPlayer&)> setUp;
    int ticks;
    std::function<void(ScriptPlayer&)> then;
    int32_t frame;
    bool playing;
    // Frame 2 removes the only shape, so it has 0 children while frames 0 and 1 have 1. The count
    // thus shows that the display list followed the frame number.
    size_t children;
};

TEST(TimelinePlayback, PlayStates)
{
    // With looping on, the ticks show frames 0, 1, 2, 0, 1, so 4 ticks end on 0 and 5 on 1. With
    // it cleared, 8 ticks end on 2. The restart of play(true) is seen without a further tick,
    // while play(false) only sets the timeline playing again.
    const std::vector<PlayCase> cases = {
        { "a non-looping timeline stops on its last frame", [](ScriptPlayer& m) { m.clearFlag(ScriptThread::kLoop); }, 8, nullptr,
            2, false, 0 },
        { "play with the restart flag on the last frame starts at 0", [](ScriptPlayer& m) { m.clearFlag(ScriptThread::kLoop); }, 8,
            [](ScriptPlayer& m) { m.play(true); }, 0, true, 1 },
        { "play without the restart flag stays", [](ScriptPlayer& m) { m.clearFlag(ScriptThread::kLoop); }, 8,
            [](ScriptPlayer& m) { m.play(false); }, 2, true, 0 },
        { "a looping timeline rewinds to frame 0 by a rebuild", nullptr, 4, nullptr, 0, true, 1 },
        { "a looping timeline goes on from frame 0", nullptr, 5, nullptr, 1, true, 1 },
        { "goto(-3) is goto(0)", nullptr, 3, [](ScriptPlayer& m) { m.gotoFrame(-3); }, 0, false, 1 },
        { "stop holds the frame", nullptr, 2, [](ScriptPlayer& m) { m.stop(); m.advanceFrame(); }, 1, false, 1 },
    };
    for (const PlayCase& c : cases) {
        // Each row gets a new fixture, so flags cleared or a stop made in one row cannot reach the
        // next.
        RunnerFixture f;
        ScriptPlayer* movie = f.load(threeFrames());
        ASSERT_TRUE(movie);
        if (c.setUp)
            c.setUp(*movie);
        for (int i = 0; i < c.ticks; ++i)
            movie->advanceFrame();
        if (c.then)
            c.then(*movie);
        EXPECT_EQ(movie->currentFrame(), c.frame) << c.name;
        EXPECT_EQ(movie->playing(), c.playing) << c.name;
        EXPECT_EQ(childrenOf(movie->displayNode()).size(), c.children) << c.name;
    }
}

TEST(TimelinePlayback, TheMainTimelineWaitsAtTheLastLoadedFrameOfAPartBuffer)
{
    RunnerFixture f;
    const qvx::QvxWriter w = threeFrames();
    const std::vector<uint8_t> bytes = w.movieBytes();
    // One byte into the ShowFrame that closes frame 1: only frame 0 is complete.
    int32_t cut = 0;
    {
        // This player serves only to find where the tags begin after the movie header; it is never
        // played.
        ScriptPlayer header(f.host);
        ASSERT_TRUE(header.attachMovieBytes(bytes.data(), int32_t(bytes.size()), int32_t(bytes.size())));
        StreamParser p;
        p.attach(bytes.data(), 0, int32_t(bytes.size()));
        p.setPosition(header.firstTagPos());
        // Goes from tag to tag by jumping to each one's end, and counts code 1, the ShowFrame,
        // until two have passed. The check for a negative code ends the test if the tags run out
        // first, where the loop would otherwise not finish.
        for (int shows = 0; shows < 2;) {
            const int32_t code = p.getTag(int32_t(bytes.size()));
            ASSERT_GE(code, 0);
            p.setPosition(p.end());
            shows += code == 1;
        }
        cut = p.position() - 1;
    }
    ScriptPlayer* movie = f.load(w, cut);
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->framesLoaded(), 1);
    // With all three frames loaded, six ticks would go round twice and end on frame 2. Here they
    // must neither pass frame 0 nor stop the timeline, which only waits.
    for (int i = 0; i < 6; ++i)
        movie->advanceFrame();
    EXPECT_EQ(movie->currentFrame(), 0) << "never past the last loaded frame";
    EXPECT_TRUE(movie->playing());
    // The rest of the data arrives without a new call to play: the timeline was still playing, so
    // the next tick simply goes on to frame 1.
    movie->setAvailable(int32_t(bytes.size()));
    movie->advanceFrame();
    EXPECT_EQ(movie->currentFrame(), 1);
    movie->advanceFrame();
    EXPECT_EQ(movie->currentFrame(), 2);
}

TEST(TimelinePlayback, AStoppedGotoPastTheLoadedFramesWaitsAndGoesThereWhenDataArrives)
{
    RunnerFixture f;
    const qvx::QvxWriter w = threeFrames();
    const std::vector<uint8_t> bytes = w.movieBytes();
    // Six bytes off the end take the last ShowFrame with them, so frame 2 is not complete.
    ScriptPlayer* movie = f.load(w, int32_t(bytes.size()) - 6);
    // The target is remembered while the movie stays on an earlier frame. A goto leaves the
    // timeline stopped, so no tick would bring it to frame 2 later.
    movie->gotoFrame(2);
    EXPECT_TRUE(movie->hasFlag(ScriptThread::kWaitingForFrames));
    EXPECT_EQ(movie->pendingGotoFrame(), 2);
    EXPECT_LT(movie->currentFrame(), 2);
    // Making the data available carries out the pending goto by itself: no advanceFrame comes
    // between this call and the checks.
    movie->setAvailable(int32_t(bytes.size()));
    EXPECT_FALSE(movie->hasFlag(ScriptThread::kWaitingForFrames));
    EXPECT_EQ(movie->currentFrame(), 2);
}

TEST(TimelinePlayback, ResultCodesOfCompleteTruncatedEndedAndCorruptMovies)
{
    auto base = [] {
        qvx::QvxWriter w(10, { 0, 100, 0, 100 }, 1 << 8);
        w.defineShape(1, 1, square()).placeObject(placeAt(1, 1)).showFrame();
        return w;
    };
    struct Case {
        const char* name;
        std::function<void(qvx::QvxWriter&)> tail;
        int32_t cutFromEnd;
        std::vector<int32_t> results;   // of successive doTags after frame 0
    };
    // The call that meets the End tag still answers 0 and later ones 2, so "ended" gives 0, 2, and
    // "complete" gives a 0 for its second frame first. A truncated movie answers 1 each time it is
    // asked. A corrupt tag answers -1 once, and -5 from then on.
    const std::vector<Case> cases = {
        { "complete", [](qvx::QvxWriter& w) { w.showFrame().end(); }, 0, { 0, 0, 2, 2 } },
        { "truncated", [](qvx::QvxWriter& w) { w.placeObject(placeAt(2, 1)).showFrame().end(); }, 5, { 1, 1 } },
        { "ended", [](qvx::QvxWriter& w) { w.end(); }, 0, { 0, 2 } },
        { "corrupt tag", [](qvx::QvxWriter& w) { w.rawBytes(std::vector<uint8_t> { 0xff, 0x00, 0, 0, 0, 0x80 }).showFrame().end(); }, 0,
            { -1, -5, -5 } },
    };
    for (const Case& c : cases) {
        RunnerFixture f;
        qvx::QvxWriter w = base();
        c.tail(w);
        const std::vector<uint8_t> bytes = w.movieBytes();
        ScriptPlayer* movie = f.load(w, int32_t(bytes.size()) - c.cutFromEnd);
        // Brings the movie to frame 0, so that the first doTags below starts at the tags the row's
        // tail added.
        ASSERT_EQ(int32_t(movie->seekFrame(0, false)), 0) << c.name;
        std::vector<int32_t> results;
        for (size_t i = 0; i < c.results.size(); ++i)
            results.push_back(int32_t(movie->doTags()));
        EXPECT_EQ(results, c.results) << c.name;
        if (c.results.front() < 0) {
            // The abort is recorded on the player, not just on this movie, and it also blocks
            // seeks to frame 0, which had played well before.
            EXPECT_TRUE(f.tree.player->contentAborted()) << c.name;
            EXPECT_EQ(int32_t(movie->seekFrame(0, true)), -5) << "seeks answer -5 at once";
        }
    }
}

TEST(TimelinePlayback, FrameLabels)
{
    RunnerFixture f;
    qvx::QvxWriter w(10, { 0, 100, 0, 100 }, 1 << 8);
    w.frameLabel("intro").showFrame().frameLabel("loop").showFrame().frameLabel("Loop").showFrame().showFrame().end();
    ScriptPlayer* movie = f.load(w);
    // A search starts at frame first and gives the first frame whose label matches, or -1. Without
    // regard to case, "LOOP" from 0 finds frame 1, while "loop" from 2 passes that one and finds
    // "Loop" on frame 2.
    struct Case {
        const char* name;
        int32_t first;
        bool caseSensitive;
        int32_t frame;
    };
    const Case cases[] = {
        { "intro", 0, true, 0 }, { "loop", 0, true, 1 }, { "Loop", 0, true, 2 }, { "LOOP", 0, false, 1 },
        { "loop", 2, false, 2 }, { "loop", 2, true, -1 }, { "intro", 1, false, -1 }, { "missing", 0, false, -1 },
    };
    // No frame has been played at this point, so labels are found ahead of the playhead.
    for (const Case& c : cases)
        EXPECT_EQ(movie->findLabel(c.name, c.first, c.caseSensitive), c.frame) << c.name << " from " << c.first;
    EXPECT_STREQ(movie->labelOfFrame(1), "loop");
    EXPECT_EQ(movie->labelOfFrame(3), nullptr);
    movie->gotoFrame(1);
    EXPECT_STREQ(movie->currentLabel(), "loop");
    movie->gotoFrame(0);
    EXPECT_STREQ(movie->currentLabel(), "intro") << "a rebuild starts the labels afresh";
}

TEST(TimelinePlayback, RootsOfTv3ContentAreNamedAcrossThePlayerAndMadeOnce)
{
    RunnerFixture f;
    qvx::QvxWriter w(10, { 0, 100, 0, 100 }, 1 << 8);
    w.showFrame().showFrame().end();
    // The last argument marks content as tv3. Only such timelines get a name for their root node,
    // and only they are counted: the unmarked movie between the two leaves no gap in the numbers.
    ScriptPlayer* first = f.load(w, -1, true);
    ScriptPlayer* legacy = f.load(w, -1, false);
    ScriptPlayer* second = f.load(w, -1, true);
    first->setDepth(1);
    legacy->setDepth(2);
    second->setDepth(3);
    for (ScriptPlayer* m : { first, legacy, second })
        m->advanceFrame();
    SObject* root = first->displayNode();
    ASSERT_TRUE(root && legacy->displayNode() && second->displayNode());
    EXPECT_EQ(root->name(), "root1");
    EXPECT_EQ(second->displayNode()->name(), "root2");
    EXPECT_EQ(legacy->displayNode()->name(), "");
    EXPECT_TRUE(root->flags() & ScriptThread::kTv3RootNodeFlag);
    EXPECT_TRUE(root->isTv3());
    EXPECT_EQ(root->parent(), f.tree.root());
    // Going on to frame 1 and back to 0 forces a rebuild, which must keep the root node and its
    // identity while its children are made anew.
    first->advanceFrame();
    first->gotoFrame(0);
    EXPECT_EQ(first->displayNode(), root) << "a timeline makes one root node";
    int32_t roots = 0;
    // Three nodes for three movies: the unmarked one has a root node too, only without a name.
    for (SObject* c = f.tree.root()->firstChild(); c; c = c->nextSibling())
        ++roots;
    EXPECT_EQ(roots, 3);
}

TEST(TimelinePlayback, AMovieThatGoesTakesItsRootNodeOutOfTheTree)
{
    RunnerFixture f;
    ScriptPlayer* movie = f.load(tenFrames());
    // Frame 3 still holds the sprite placed in frame 1, so the registry has a nested timeline to
    // lose besides the movie's own.
    movie->gotoFrame(3);
    SObject* root = movie->displayNode();
    ASSERT_EQ(root->parent(), f.tree.root());
    // Destroys the movie while the tree lives on. The node is still read afterwards, so its memory
    // has to outlast its timeline.
    f.movies.clear();
    EXPECT_EQ(f.tree.root()->firstChild(), nullptr);
    EXPECT_TRUE(root->released());
    EXPECT_EQ(f.registry().timelines.liveCount(), 0) << "the movie's and its sprite's timelines left the registry";
}

} // namespace
