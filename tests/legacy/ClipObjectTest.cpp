// Clip objects and movie-clip references: the timeline's clip object made
// once, references through its handle (the same word every time, also
// from setObject), the timeline through the reference, and either side
// going first.

#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ValueConversions.h"

#include <gtest/gtest.h>

#include <memory>

namespace legacy {
namespace {

class Timeline final : public ScriptTimeline { };

TEST(ClipObjects, ReferencesGoThroughTheHandle)
{
    ScriptHeap heap;
    Timeline timeline;
    EXPECT_EQ(timeline.clipObject(), nullptr);
    ScriptAtom first;
    first.setMovieClip(heap, timeline);
    ASSERT_NE(timeline.clipObject(), nullptr);
    ScriptAtom second;
    second.setMovieClip(heap, timeline);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.tag(), ScriptAtom::kMovieClipTag);
    EXPECT_TRUE(first.isMovieClip());
    EXPECT_FALSE(first.isObject());
    EXPECT_EQ(first.objectValue(), nullptr);
    EXPECT_EQ(first.toScriptThread(), &timeline);
    EXPECT_TRUE(atomToBoolean(first));

    // The clip object stored as an object gives the same reference; a plain
    // object stays tag 6.
    ClipScriptObject* clip = timeline.clipObject();
    EXPECT_EQ(ScriptAtom::object(clip), first);
    EXPECT_EQ(clip->kind(), ScriptObject::kPlainKind);
    EXPECT_EQ(clip->slotCapacity(), 4u);
    EXPECT_TRUE(clip->isPlainObject());
    int payload = 0;
    clip->setNativeData(&payload);
    EXPECT_FALSE(clip->isPlainObject());
    ScriptObject* plain = heap.makeObject();
    EXPECT_EQ(ScriptAtom::object(plain).tag(), ScriptAtom::kObjectTag);
    EXPECT_EQ(ScriptAtom::object(plain).toScriptThread(), nullptr);
    EXPECT_EQ(first.clipHandle()->resolve(), clip);
}

TEST(ClipObjects, EitherSideMayGoFirst)
{
    // The timeline goes: the clip object stays, without a timeline.
    ScriptHeap heap;
    ScriptAtom reference;
    ClipScriptObject* clip = nullptr;
    {
        Timeline timeline;
        reference.setMovieClip(heap, timeline);
        clip = timeline.clipObject();
    }
    EXPECT_EQ(clip->scriptThread(), nullptr);
    EXPECT_EQ(reference.clipHandle()->resolve(), clip);
    EXPECT_EQ(reference.toScriptThread(), nullptr);

    // The heap goes: the timeline forgets its clip object.
    Timeline timeline;
    ScriptAtom held;
    {
        auto other = std::make_unique<ScriptHeap>();
        held.setMovieClip(*other, timeline);
        EXPECT_NE(timeline.clipObject(), nullptr);
    }
    EXPECT_EQ(timeline.clipObject(), nullptr);
}

} // namespace
} // namespace legacy
