// A movie played with the legacy engine's objects on the player's collector
// in its stress mode (collection work at every allocation): the clip object
// of a clip the movie removes goes with what only it held, a reference to
// it then names nothing, and the clips still shown keep their objects,
// members and number blocks.

#include "gc/collector/GC.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptHeap.h"
#include "tests/player/display/legacyclip/ClipMovie.h"
#include "tests/support/StackScrub.h"

#include <gtest/gtest.h>

using namespace coreplayer;
using namespace coreplayer::test;
using legacy::ScriptAtom;
using legacy::ScriptObject;
using legacy::ScriptObjectHandle;

namespace {

// "keep" and "gone" in frame 0; frame 1 removes "gone".
qvx::QvxWriter keepAndGone()
{
    qvx::QvxWriter w(8, { 0, 4000, 0, 3000 }, 12 << 8);
    qvx::TagList empty;
    empty.showFrame();
    w.defineSprite(kEmptySprite, empty);
    w.placeObject(placeAt(1, kEmptySprite, 0, "keep")).placeObject(placeAt(2, kEmptySprite, 0, "gone"));
    w.showFrame();
    w.removeObject2(2).showFrame();
    w.showFrame();
    w.end();
    return w;
}

KKgc::GCConfig greedy()
{
    KKgc::GCConfig config;
    config.mode = KKgc::GCConfig::kModeGreedy;
    return config;
}

struct Watched {
    ScriptObjectHandle* clip = nullptr;
    ScriptObjectHandle* data = nullptr;
};

// The clip object of the clip named 'name' under the root, with a number
// member and a member object of its own; only handles come back.
__attribute__((noinline)) Watched dress(legacy::ScriptHeap& heap, ScriptPlayer* root, const char* name, double n)
{
    ScriptThread* timeline = timelineOf(childNamed(root->displayNode(), name));
    if (!timeline)
        return {};
    ScriptAtom reference;
    reference.setMovieClip(heap, *timeline);
    ScriptObject* clip = timeline->clipObject();
    ScriptObject* data = heap.makeObject();
    data->setNumberMemberByName("d", n + 0.125);
    clip->setNumberMemberByName("n", n);
    clip->setMemberByName("data", ScriptAtom::object(data));
    heap.global()->setMemberByName(name, reference);
    return { clip->getHandle(), data->getHandle() };
}

TEST(CollectedClipObjects, ARemovedClipsObjectGoesAndTheShownOnesStay)
{
    RunnerFixture f(8, greedy());
    ScriptPlayer* root = f.load(keepAndGone());
    ASSERT_TRUE(root);
    advance(root);
    legacy::ScriptHeap heap(*f.tree.gc);
    const Watched keep = dress(heap, root, "keep", 1.5);
    const Watched gone = dress(heap, root, "gone", 2.25);
    ASSERT_TRUE(keep.clip && gone.clip);

    advance(root);
    ASSERT_EQ(childNamed(root->displayNode(), "gone"), nullptr);
    // The removed timeline goes at a sweep; its clip object at the reap after.
    for (int i = 0; i < 2; ++i) {
        test_support::clearStackBelow();
        f.tree.gc->collect();
    }
    EXPECT_EQ(gone.clip->resolve(), nullptr);
    EXPECT_EQ(gone.data->resolve(), nullptr);
    EXPECT_EQ(heap.global()->getMember("gone").toScriptThread(), nullptr);

    ScriptObject* kept = keep.clip->resolve();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getMember("n").numberValue(), 1.5);
    ASSERT_EQ(kept->getMember("data").objectValue(), keep.data->resolve());
    EXPECT_EQ(keep.data->resolve()->getMember("d").numberValue(), 1.625);
    EXPECT_EQ(heap.global()->getMember("keep").toScriptThread(), timelineOf(childNamed(root->displayNode(), "keep")));
}

} // namespace
