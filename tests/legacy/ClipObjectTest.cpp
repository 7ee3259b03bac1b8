// Clip objects and movie-clip references: the timeline's clip object made
// once, references through its handle (the same word every time, also
// from setObject), the timeline through the reference, and either side
// going first; a reference's text, which the heap's clip answers give.

#include "legacy/objects/ClipMemberAnswers.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ValueConversions.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace legacy {
namespace {

class Timeline final : public ScriptTimeline { };

// Hears the stores and deletions of clip members; on the first store of
// "grow" it makes enough members to move the clip's slots.
class Notices final : public ClipMemberAnswers {
public:
    bool clipMember(ScriptObject&, const ScriptString*, ScriptAtom&) override { return false; }
    void clipMemberStored(ScriptObject& clip, const ScriptString* name) override
    {
        heard.push_back("stored " + name->text);
        if (name->text != "grow" || grown)
            return;
        grown = true;
        for (int i = 0; i < 40; ++i)
            clip.setNumberMemberByName("m" + std::to_string(i), i);
    }
    void clipMemberDeleted(ScriptObject&, const ScriptString* name) override { heard.push_back("deleted " + name->text); }

    std::vector<std::string> heard;
    bool grown = false;
};

TEST(ClipObjects, StoresAndDeletionsOfClipMembersAreHeard)
{
    ScriptHeap heap;
    Notices notices;
    heap.setClipMemberAnswers(&notices);
    Timeline timeline;
    ScriptObject* clip = timeline.ensureClipObject(heap);
    ScriptObject* plain = heap.makeObject();
    plain->setNumberMemberByName("x", 1);
    plain->deleteVariable("x");
    EXPECT_TRUE(notices.heard.empty()) << "only clip members are followed";

    // A listener that makes members moves the slots: the store answers the
    // slot found again.
    ScriptVariable* slot = clip->setNumberMemberByName("grow", 7);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->name->text, "grow");
    EXPECT_EQ(slot->value.numberValue(), 7);
    EXPECT_EQ(clip->getMember("m39").numberValue(), 39);
    EXPECT_TRUE(clip->deleteVariable("grow"));
    EXPECT_FALSE(clip->deleteVariable("grow"));
    ASSERT_GE(notices.heard.size(), 2u);
    EXPECT_EQ(notices.heard.front(), "stored grow");
    EXPECT_EQ(notices.heard.back(), "deleted grow");
    heap.setClipMemberAnswers(nullptr);
}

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

// Answers each clip's target path from a table.
class Paths final : public ClipMemberAnswers {
public:
    bool clipMember(ScriptObject&, const ScriptString*, ScriptAtom&) override { return false; }
    std::string clipTargetPath(ScriptObject& clip) override { return paths[&clip]; }

    std::map<const ScriptObject*, std::string> paths;
};

TEST(ClipObjects, AReferenceConvertsToThePathItsHeapsAnswersGive)
{
    ScriptHeap heap;
    Timeline root, child;
    ScriptAtom rootClip, childClip;
    rootClip.setMovieClip(heap, root);
    childClip.setMovieClip(heap, child);
    // Without answers (a heap no player serves) a clip has no text.
    EXPECT_EQ(atomToCString(childClip), "");

    Paths paths;
    paths.paths[root.clipObject()] = "_level0";
    paths.paths[child.clipObject()] = "_level0.a.b";
    heap.setClipMemberAnswers(&paths);
    ScriptAtom bound = childClip;
    ScriptAtom binding;
    binding.setName(heap, "v");
    bound.setBinding(heap, binding);
    ASSERT_TRUE(bound.isBox());
    struct Case {
        const char* what;
        const ScriptAtom& value;
        const char* text;
    };
    const Case cases[] = {
        {"the root", rootClip, "_level0"},
        {"a clip below it", childClip, "_level0.a.b"},
        {"a clip in a bound box", bound, "_level0.a.b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(atomToCString(c.value, ConversionRules::forVersion(8)), c.text);
        EXPECT_EQ(atomToCString(c.value, ConversionRules::forVersion(4)), c.text) << "the same in every version";
        EXPECT_EQ(atomToStringAtom(heap, c.value).stringValue(), c.text);
        EXPECT_EQ(atomToCStringStrict(c.value), c.text) << "a clip is not an object the strict rule refuses";
    }
    heap.setClipMemberAnswers(nullptr);
}

} // namespace
} // namespace legacy
