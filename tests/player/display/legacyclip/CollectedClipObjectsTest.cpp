// A movie played with the legacy engine's objects on the player's collector
// in its stress mode (collection work at every allocation): the clip object
// of a clip the movie removes goes with what only it held, a reference to
// it then names nothing, and the clips still shown keep their objects,
// members and number blocks; the player's own heap keeps what the player
// holds and frees what nobody holds.

#include "gc/collector/GC.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ValueConversions.h"
#include "player/display/legacyclip/TargetPaths.h"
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

// An object with a member object of its own that nothing holds.
__attribute__((noinline)) Watched garbage(legacy::ScriptHeap& heap)
{
    ScriptObject* object = heap.makeObject();
    ScriptObject* inner = heap.makeObject();
    object->setMemberByName("inner", ScriptAtom::object(inner));
    return { object->getHandle(), inner->getHandle() };
}

// A new object with a number member, stored under 'path' from the root
// timeline; only its handle comes back.
__attribute__((noinline)) ScriptObjectHandle* storeThroughPath(legacy::ScriptHeap& heap, LegacyPaths& paths, ScriptPlayer* root,
    const char* path, double n)
{
    ScriptObject* object = heap.makeObject();
    object->setNumberMemberByName("d", n);
    paths.setVariableByPath(root, path, ScriptAtom::object(object));
    return object->getHandle();
}

TEST(CollectedClipObjects, ThePlayersHeapKeepsWhatThePlayerHoldsAndFreesTheRest)
{
    RunnerFixture f(8, greedy());
    CorePlayer& player = *f.tree.player;
    legacy::ScriptHeap& heap = player.legacyHeap();
    ASSERT_EQ(&heap.collector(), f.tree.gc) << "the player's heap is on the player's collector";
    LegacyClips clips(player);
    LegacyPaths paths(clips);
    ScriptPlayer* root = f.load(keepAndGone());
    ASSERT_TRUE(root);
    advance(root);

    const std::string version = legacy::atomToCString(player.rootVariables()->getMember("$version"), heap.rules());
    ASSERT_FALSE(version.empty());
    ScriptObjectHandle* held = nullptr;
    {
        ScriptObject* object = heap.makeObject();
        object->setNumberMemberByName("d", 3.5);
        player.rootVariables()->setMemberByName("held", ScriptAtom::object(object));
        player.capabilitiesObject()->setMemberByName("held", ScriptAtom::object(object));
        held = object->getHandle();
    }
    ScriptObjectHandle* keptData = storeThroughPath(heap, paths, root, "/keep:data", 1.25);
    ScriptObjectHandle* goneData = storeThroughPath(heap, paths, root, "gone:data", 2.5);
    ScriptAtom number;
    number.setNumber(heap, 4.75);
    paths.setVariableByPath(root, "keep:n", number);
    paths.setVariableByPath(root, "gone:n", number);
    ScriptObjectHandle* goneClip = clips.clipOf(childNamed(root->displayNode(), "gone"))->getHandle();
    const Watched loose = garbage(heap);

    // The movie runs on to its last frame, under collection work.
    for (int frame = 0; frame < 2; ++frame)
        advance(root);
    ASSERT_EQ(childNamed(root->displayNode(), "gone"), nullptr);
    for (int i = 0; i < 2; ++i) {
        test_support::clearStackBelow();
        f.tree.gc->collect();
    }

    EXPECT_EQ(loose.clip->resolve(), nullptr);
    EXPECT_EQ(loose.data->resolve(), nullptr);
    EXPECT_EQ(goneClip->resolve(), nullptr);
    EXPECT_EQ(goneData->resolve(), nullptr);
    ScriptAtom out;
    EXPECT_FALSE(paths.getVariable(root, "gone:n", out));

    ASSERT_TRUE(paths.getVariable(root, "keep:n", out));
    EXPECT_EQ(out.numberValue(), 4.75);
    ASSERT_TRUE(paths.getVariable(root, "/keep:data", out));
    EXPECT_EQ(out.objectValue(), keptData->resolve());
    ASSERT_NE(keptData->resolve(), nullptr);
    EXPECT_EQ(keptData->resolve()->getMember("d").numberValue(), 1.25);
    EXPECT_EQ(legacy::atomToCString(player.rootVariables()->getMember("$version"), heap.rules()), version);
    ASSERT_NE(held->resolve(), nullptr);
    EXPECT_EQ(player.rootVariables()->getMember("held").objectValue(), held->resolve());
    EXPECT_EQ(player.capabilitiesObject()->getMember("held").objectValue(), held->resolve());
    EXPECT_EQ(held->resolve()->getMember("d").numberValue(), 3.5);
    EXPECT_NE(player.legacyObject(), nullptr);
}

} // namespace
