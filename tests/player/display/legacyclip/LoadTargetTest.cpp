// What a clip loader's target resolves to on the clip fixture movie (level
// 0 at depth 0): levels and the root with the flag they clear, clip paths,
// and a target that names no clip; and the variables a loader kept for a
// clip before its clip object existed, moved into it.

#include "player/display/actions/LoadTargetPath.h"
#include "tests/player/display/legacyclip/ClipMovie.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

#include <gtest/gtest.h>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

class LoadTargetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = f.load(clipMovie());
        ASSERT_TRUE(root);
        advance(root);
        clip = timelineOf(childNamed(root->displayNode(), "clip"));
        ASSERT_TRUE(clip);
    }

    RunnerFixture f;
    LegacyClips clips { *f.tree.player };
    ScriptPlayer* root = nullptr;
    ScriptThread* clip = nullptr;
};

TEST_F(LoadTargetTest, LevelsTheRootAndClipPaths)
{
    struct Case {
        const char* what;
        std::optional<std::string> target;
        bool withClip;
        std::optional<std::string> expected;
        bool clearsFlag;
    };
    const Case cases[] = {
        { "a level", "_level3", true, "_level3", true },
        { "a level without a clip", "_level3", false, "_level3", true },
        { "the root without a clip", "/", false, "_level0", true },
        { "the root from a clip", "/", true, "_level0", true },
        { "a clip by its path", "inner", true, "/clip/inner", false },
        { "no target: the clip's own path", std::nullopt, true, "/clip", false },
        { "no clip for a path", "inner", false, std::nullopt, false },
        { "a path naming nothing", "nowhere", true, std::nullopt, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t flags = kLoadIntoClipFlag | 0x1;
        EXPECT_EQ(resolveLoadTarget(clips, c.target, c.withClip ? clip : nullptr, &flags), c.expected);
        EXPECT_EQ(flags, c.clearsFlag ? 0x1u : (kLoadIntoClipFlag | 0x1u));
    }
    // Without a flag word the target is handed on as it is.
    EXPECT_EQ(resolveLoadTarget(clips, std::string("nowhere"), nullptr, nullptr), std::optional<std::string>("nowhere"));
}

TEST_F(LoadTargetTest, PendingVariablesGoIntoTheClipObjectInOrder)
{
    legacy::ScriptHeap& heap = f.tree.player->legacyHeap();
    legacy::ScriptObject* pending = heap.makeObject();
    pending->setMemberByName("greeting", heap.string("hi"));
    pending->setMemberByName("_x", heap.number(35));
    pending->setMemberByName("hidden", heap.number(1), legacy::ScriptObject::kDontEnum);
    clip->setPendingVariables(pending);
    clip->copyPendingVariables();
    EXPECT_EQ(clip->pendingVariables(), nullptr);
    legacy::ScriptObject* object = clips.clipOf(clip->displayNode());
    ASSERT_TRUE(object);
    EXPECT_EQ(object->getMember("greeting").stringValue(), "hi");
    // A clip property moves the clip instead of making a member.
    EXPECT_EQ(object->findVariable("_x"), nullptr);
    EXPECT_EQ(object->getMember("_x").numberValue(), 35);
    EXPECT_EQ(object->findVariable("hidden"), nullptr);
    // Nothing pending: nothing happens.
    clip->copyPendingVariables();
    EXPECT_EQ(object->getMember("greeting").stringValue(), "hi");
}

} // namespace
