// The legacy engine's clips on movies the timeline runner plays: the
// members a clip object answers from the display tree, the clip
// properties read and written by index and by name, target paths resolved
// and written, variables by path, canonical variable paths and frame
// references.

#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/clock/FramePacing.h"
#include "player/display/legacyclip/ClipVariableListener.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/legacyclip/TargetPaths.h"
#include "tests/player/display/legacyclip/ClipMovie.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace coreplayer;
using namespace coreplayer::test;
using legacy::ScriptAtom;
using legacy::ScriptObject;

namespace {

// A fixture movie in level 0 at its first frame, the clips and the paths.
class LegacyClipsTest : public ::testing::Test {
protected:
    // Loading alone gives no display tree: a movie that has not been advanced has no node. The
    // first frame must run before any clip is looked up by name.
    void SetUp() override
    {
        root = f.load(clipMovie());
        ASSERT_TRUE(root);
        advance(root);
        ASSERT_TRUE(root->displayNode());
        clipNode = childNamed(root->displayNode(), "clip");
        ASSERT_TRUE(clipNode && timelineOf(clipNode));
        innerNode = childNamed(clipNode, "inner");
        ASSERT_TRUE(innerNode && timelineOf(innerNode));
        // The movie is written as version 8, but the heap is put under version-6 rules with names
        // compared without case. A test may switch these rules midway and need not put them back,
        // because each test gets its own fixture and with it its own player and heap.
        heap().setCaseSensitive(false);
        heap().setContentVersion(6);
    }

    // This is the player's own heap, so a change of its version or case rule also governs the
    // clips and the paths, which are built on the same player.
    legacy::ScriptHeap& heap() { return f.tree.player->legacyHeap(); }
    ScriptObject* clipObject(SObject* node) { return clips.clipOf(node); }
    ScriptAtom name(std::string_view text)
    {
        ScriptAtom atom;
        atom.setName(heap(), text);
        return atom;
    }
    // The member read, or none when nothing answered.
    std::optional<ScriptAtom> member(SObject* node, std::string_view text)
    {
        ScriptAtom out;
        // The result tells a member that nothing answers from one that is there but undefined.
        // "_parent" of a level's root gives an undefined value, while "_level5" without such a
        // level gives nullopt.
        if (!clipObject(node)->lookupMember(name(text), out))
            return std::nullopt;
        return out;
    }
    // The node a member value names as a clip; null for any other value.
    SObject* clipNodeOf(const std::optional<ScriptAtom>& value)
    {
        // The value comes back as the engine's base timeline type. The cast down is unchecked, so
        // it relies on the timelines in these tests being ScriptThread objects.
        legacy::ScriptTimeline* timeline = value ? value->toScriptThread() : nullptr;
        return timeline ? static_cast<ScriptThread*>(timeline)->displayNode() : nullptr;
    }
    std::string text(const ScriptAtom& value) { return legacy::atomToCString(value, heap().rules()); }
    std::string property(SObject* node, std::string_view property)
    {
        const std::optional<ScriptAtom> value = member(node, property);
        return value ? text(*value) : "<none>";
    }

    // The order of these three members matters: clips is built from the player in f, and paths
    // from clips. Members are made in the order of declaration and destroyed in reverse, so each
    // outlives what refers to it.
    RunnerFixture f;
    LegacyClips clips { *f.tree.player };
    LegacyPaths paths { clips };
    // These pointers stay null until SetUp has run the first frame, and SetUp stops the test if
    // one of the nodes is not found.
    ScriptPlayer* root = nullptr;
    SObject* clipNode = nullptr;
    SObject* innerNode = nullptr;
};

TEST_F(LegacyClipsTest, AClipAnswersTheRootParentGlobalLevelsAndChildrenAfterItsOwnMembers)
{
    ScriptPlayer* second = f.load(clipMovie());
    ASSERT_TRUE(second);
    // The depth of a movie is its level number. It is set before the first frame runs, and
    // "_level2" then names this movie, while the fixture's own movie stays in level 0.
    second->setDepth(2);
    advance(second);

    struct Case {
        SObject* from;
        const char* name;
        SObject* expected;
    };
    // The words and the child names match in any letter case under the rules SetUp chose.
    // "_zolvo0" names the same level as "_level0", and "_levelx", with no digits after the word,
    // also answers level 0.
    const Case cases[] = {
        { innerNode, "_root", root->displayNode() },
        { innerNode, "_ROOT", root->displayNode() },
        { innerNode, "_parent", clipNode },
        { clipNode, "_parent", root->displayNode() },
        { innerNode, "_level0", root->displayNode() },
        { innerNode, "_LEVEL0", root->displayNode() },
        { innerNode, "_zolvo0", root->displayNode() },
        { innerNode, "_levelx", root->displayNode() },
        { innerNode, "_level2", second->displayNode() },
        { root->displayNode(), "clip", clipNode },
        { root->displayNode(), "CLIP", clipNode },
        { clipNode, "inner", innerNode },
    };
    for (const Case& c : cases)
        EXPECT_EQ(clipNodeOf(member(c.from, c.name)), c.expected) << c.name;

    // The root of a second level is its own root.
    SObject* secondClip = childNamed(second->displayNode(), "clip");
    // The "clip" in level 2 has the same name as the one in level 0, so an answer from the wrong
    // level would show up as a different node.
    EXPECT_EQ(clipNodeOf(member(secondClip, "_root")), second->displayNode());
    // The content root has no parent clip; a missing level is no member.
    const std::optional<ScriptAtom> parentOfRoot = member(root->displayNode(), "_parent");
    // The word is answered even where there is no parent: the member is present and its value
    // undefined. Code that asks only whether the lookup succeeded would take this for a parent.
    ASSERT_TRUE(parentOfRoot);
    EXPECT_TRUE(parentOfRoot->isUndefined());
    EXPECT_FALSE(member(innerNode, "_level5"));
    EXPECT_FALSE(member(root->displayNode(), "nothere"));
    // A shape is no clip, so its name answers nothing.
    EXPECT_FALSE(member(root->displayNode(), "instance1"));

    const std::optional<ScriptAtom> global = member(innerNode, "_global");
    ASSERT_TRUE(global);
    // The global object is no clip, so it is compared as an object and not through clipNodeOf.
    EXPECT_EQ(global->objectValue(), heap().global());

    // An own member comes first.
    clipObject(root->displayNode())->setStringMemberByName("clip", "own");
    // The string now hides the child clip of the same name for reads through the root's clip
    // object. That is why this step follows the table, which needs "clip" to answer the child.
    EXPECT_EQ(property(root->displayNode(), "clip"), "own");

    // A movie not shown yet has no node: no properties, no children.
    ScriptPlayer* unshown = f.load(clipMovie());
    ASSERT_TRUE(unshown && !unshown->displayNode());
    // There is no node to start from, so the clip object is made from the timeline itself. The
    // tree lookups must cope with the null node: "_x" and "clip" fail, while "_root" is still
    // known as a word and answers undefined.
    ScriptObject* early = unshown->ensureClipObject(heap());
    ScriptAtom out;
    EXPECT_FALSE(early->lookupMember(name("_x"), out));
    EXPECT_FALSE(early->lookupMember(name("clip"), out));
    EXPECT_TRUE(early->lookupMember(name("_root"), out));
    EXPECT_TRUE(out.isUndefined());
}

TEST_F(LegacyClipsTest, VersionsAndTheCaseRuleDecideWhichSpecialNamesAnswer)
{
    // Under the version-7 rules names compare exactly, in every version.
    heap().setCaseSensitive(true);
    // Exact comparison leaves the lower-case words working, but "_ROOT" and "CLIP" no longer match
    // "_root" and "clip".
    EXPECT_EQ(clipNodeOf(member(innerNode, "_root")), root->displayNode());
    EXPECT_FALSE(member(innerNode, "_ROOT"));
    EXPECT_FALSE(member(root->displayNode(), "CLIP"));
    // The case rule is still on here, and it is what lets version-4 code read "_parent". The same
    // version with the rule off, just below, gets none of the special names.
    heap().setContentVersion(4);
    EXPECT_EQ(clipNodeOf(member(innerNode, "_parent")), clipNode);

    // Version-4 code without those rules reads only members.
    heap().setCaseSensitive(false);
    // All three kinds of answer drop out together: the special words, the child clips and the clip
    // properties.
    EXPECT_FALSE(member(innerNode, "_root"));
    EXPECT_FALSE(member(root->displayNode(), "clip"));
    EXPECT_FALSE(member(clipNode, "_x"));

    // "_global" is a word of version 6 and later.
    heap().setContentVersion(5);
    // The two words part at version 5: "_root" answers and "_global" does not. SetUp's version 6
    // is the lowest at which "_global" is expected to work.
    EXPECT_FALSE(member(innerNode, "_global"));
    EXPECT_EQ(clipNodeOf(member(innerNode, "_root")), root->displayNode());
}

TEST_F(LegacyClipsTest, ClipPropertiesReadFromTheNodeAndItsTimelineInAnyLetterCase)
{
    struct Case {
        SObject* node;
        const char* name;
        const char* expected;
    };
    // Expected values are the text forms. The clip is placed at 400 units, 20 to a pixel, so "_x"
    // reads 20. Frames count from 1 in "_currentframe". The root has three frames and the clip
    // one, which shows that the counts come from the node's own timeline. A focus rectangle that
    // was not set reads "null".
    const Case cases[] = {
        { clipNode, "_x", "20" },
        { clipNode, "_X", "20" },
        { clipNode, "_y", "0" },
        { clipNode, "_xscale", "100" },
        { clipNode, "_alpha", "100" },
        { clipNode, "_visible", "true" },
        { clipNode, "_rotation", "0" },
        { clipNode, "_name", "clip" },
        { innerNode, "_target", "/clip/inner" },
        { root->displayNode(), "_target", "/" },
        { root->displayNode(), "_currentframe", "1" },
        { root->displayNode(), "_totalframes", "3" },
        { root->displayNode(), "_framesloaded", "3" },
        { clipNode, "_totalframes", "1" },
        { clipNode, "_droptarget", "" },
        { clipNode, "_quality", "HIGH" },
        { clipNode, "_highquality", "1" },
        { clipNode, "_focusrect", "null" },
        { clipNode, "_soundbuftime", "5" },
        { clipNode, "_nothing", "<none>" },
    };
    // Quality belongs to the player and not to a clip, so it must be set before the table is read.
    // Level 2 without the best bit is what reads as "HIGH" and 1.
    f.tree.player->framePacing().setRenderQuality(2, false);
    for (const Case& c : cases)
        EXPECT_EQ(property(c.node, c.name), c.expected) << c.name;

    advance(root);
    // The root was at its first frame after SetUp, so one more step gives 2.
    EXPECT_EQ(property(root->displayNode(), "_currentframe"), "2");
    // The lookup by name ignores letter case but needs the leading underscore, so "x" gives -1.
    // The property count is itself no valid index, and a read with it must fail instead of
    // reaching past the last property.
    EXPECT_EQ(LegacyClips::clipPropertyIndex("_YMOUSE"), LegacyClips::kYMouse);
    EXPECT_EQ(LegacyClips::clipPropertyIndex("x"), -1);
    ScriptAtom out;
    EXPECT_FALSE(clips.getClipProperty(*timelineOf(clipNode), LegacyClips::kPropertyCount, out));
}

TEST_F(LegacyClipsTest, ClipPropertyWritesReachTheNode)
{
    ScriptThread& clip = *timelineOf(clipNode);
    ScriptAtom value;

    value.setNumber(heap(), 15.5);
    clips.setClipProperty(clip, LegacyClips::kX, value);
    // Positions are stored in twentieths of a pixel: 15.5 * 20 = 310, so half a pixel survives the
    // write. The write also marks the node as moved by script.
    EXPECT_EQ(clipNode->matrix().tx, 310);
    EXPECT_TRUE(clipNode->flags() & SObject::kScriptMoved);

    // NaN: the numeric write stores alpha 0, the property write nothing.
    value.setNumber(heap(), std::numeric_limits<double>::quiet_NaN());
    clips.setClipProperty(clip, LegacyClips::kAlpha, value);
    // The alpha multiplier is fixed point with 256 for 100 percent, so 256 here means that the NaN
    // left the clip fully opaque. The value 50 written further down becomes 50 * 256 / 100 = 128.
    EXPECT_EQ(clipNode->aux().colorTransform.terms.aMul, 256);
    clips.setClipNumericProperty(clipNode, LegacyClips::kAlpha, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(clipNode->aux().colorTransform.terms.aMul, 0);
    EXPECT_EQ(property(clipNode, "_alpha"), "0");
    clips.setClipNumericProperty(clipNode, LegacyClips::kAlpha, 50);
    EXPECT_EQ(clipNode->aux().colorTransform.terms.aMul, 128);

    // A negative width changes nothing; a width scales the node.
    const std::string width = property(clipNode, "_width");
    // The width is compared with the text read before the write, so the test does not depend on
    // how wide the clip's content is.
    value.setNumber(heap(), -1);
    clips.setClipProperty(clip, LegacyClips::kWidth, value);
    EXPECT_EQ(property(clipNode, "_width"), width);

    // Hiding a clip takes the focus from what lies in it.
    DisplayList& list = *f.tree.list;
    // The focus is put on the child and the parent is hidden, so the check has to look at
    // ancestors and not just at the hidden node. Text focus and focus rectangle are separate state
    // in the display list, and both must be cleared.
    list.setTextFocusNode(innerNode);
    list.setFocusRect(render::SRECT { 0, 200, 0, 200 }, innerNode);
    value.setBoolean(false);
    clips.setClipProperty(clip, LegacyClips::kVisible, value);
    EXPECT_FALSE(clipNode->flags() & SObject::kVisible);
    EXPECT_EQ(property(clipNode, "_visible"), "false");
    EXPECT_EQ(list.textFocus(), nullptr);
    EXPECT_EQ(list.focusNodeForDrawing(), nullptr);
    EXPECT_TRUE(list.focusRect().isEmpty());

    // Read-only properties are not written.
    value.setString(heap(), "elsewhere");
    // The write is dropped without a report, so the only sign is that the path still reads as
    // before.
    clips.setClipProperty(clip, LegacyClips::kTarget, value);
    EXPECT_EQ(property(clipNode, "_target"), "/clip");

    // A new name is found by its paths.
    value.setString(heap(), "renamed");
    clips.setClipProperty(clip, LegacyClips::kName, value);
    EXPECT_EQ(clipNode->name(), "renamed");
    EXPECT_EQ(clipNodeOf(member(root->displayNode(), "renamed")), clipNode);
    // The child's path is put together from the current names of its ancestors, so renaming the
    // clip changes it at once. Script that kept the old path as text would no longer find the
    // clip.
    EXPECT_EQ(property(innerNode, "_target"), "/renamed/inner");

    // A focus-rectangle setting of its own, unset again by undefined.
    value.setBoolean(true);
    // The setting has three states: true, false and not set. A default-made atom is undefined, and
    // writing it goes back to not set, which reads as "null" and not as "false".
    clips.setClipProperty(clip, LegacyClips::kFocusRect, value);
    EXPECT_EQ(property(clipNode, "_focusrect"), "true");
    clips.setClipProperty(clip, LegacyClips::kFocusRect, ScriptAtom());
    EXPECT_EQ(property(clipNode, "_focusrect"), "null");

    // The fraction is cut off and not rounded, so 9.9 is stored as 9.
    clips.setClipNumericProperty(clipNode, LegacyClips::kSoundBufferTime, 9.9);
    EXPECT_EQ(property(clipNode, "_soundbuftime"), "9");
}

TEST_F(LegacyClipsTest, QualityNamesSetTheLevelAndTheBestBit)
{
    ScriptThread& clip = *timelineOf(clipNode);
    ScriptAtom value;
    for (const char* best : { "BEST", "best", "BeSt" }) {
        // Each pass starts from level 0 without the best bit, so a spelling that was ignored could
        // not pass on the result of the one before it.
        f.tree.player->framePacing().setRenderQuality(0, false);
        value.setString(heap(), best);
        clips.setClipProperty(clip, LegacyClips::kQuality, value);
        // "BEST" and "HIGH" share render level 2, and only the best bit tells them apart. With the
        // bit set, "_highquality" reads 2; without it, 1.
        EXPECT_EQ(f.tree.player->framePacing().renderQuality(), 2) << best;
        EXPECT_EQ(property(clipNode, "_quality"), "BEST") << best;
        EXPECT_EQ(property(clipNode, "_highquality"), "2") << best;
    }
    // A name that is not known changes nothing, so the "BEST" of the last pass is still there.
    value.setString(heap(), "unknown");
    clips.setClipProperty(clip, LegacyClips::kQuality, value);
    EXPECT_EQ(property(clipNode, "_quality"), "BEST");

    // The numeric property drives the same state: 1 keeps level 2 but clears the best bit, so the
    // name goes from "BEST" to "HIGH", and 0 gives "LOW".
    value.setNumber(heap(), 1);
    clips.setClipProperty(clip, LegacyClips::kHighQuality, value);
    EXPECT_EQ(property(clipNode, "_highquality"), "1");
    EXPECT_EQ(property(clipNode, "_quality"), "HIGH");
    value.setNumber(heap(), 0);
    clips.setClipProperty(clip, LegacyClips::kHighQuality, value);
    EXPECT_EQ(property(clipNode, "_quality"), "LOW");
}

TEST_F(LegacyClipsTest, TargetPathsResolveAgainstTheTree)
{
    SObject* colonNode = childNamed(root->displayNode(), "a:");
    ASSERT_TRUE(colonNode);
    ScriptObject* global = heap().global();
    // These members give the paths something other than child clips to step through. In
    // "clip.holder.back._parent" the steps go from the clip to a plain object, from there through
    // a member to the inner clip, and then up to the clip again. The number "n" is no object, so a
    // path that ends on it resolves to null.
    clipObject(clipNode)->setNumberMemberByName("n", 3);
    ScriptObject* holder = heap().makeObject();
    clipObject(clipNode)->setMemberByName("holder", ScriptAtom::object(holder));
    ScriptAtom innerValue = clips.clipValue(innerNode);
    holder->setMemberByName("back", innerValue);

    struct Case {
        ScriptObject* from;
        const char* path;
        ScriptObject* expected;
    };
    ScriptObject* rootClip = clipObject(root->displayNode());
    ScriptObject* clip = clipObject(clipNode);
    ScriptObject* inner = clipObject(innerNode);
    // The syntax decides what a dot means. "clip.b.c" is split at each dot and finds no child "b",
    // while in "/clip/b.c" the dot belongs to the name "b.c". Likewise "a:/b" reaches "b" inside
    // the sprite named "a:". Going above a level's root, a missing level and an empty path all
    // give null.
    const Case cases[] = {
        { rootClip, "clip", clip },
        { rootClip, "/clip/inner", inner },
        { inner, "/clip", clip },
        { inner, "_root.clip.inner", inner },
        { inner, "_level0.clip", clip },
        { inner, "_LEVEL0/clip", clip },
        { inner, "_zolvo0.clip", clip },
        { inner, "..", clip },
        { inner, "../..", rootClip },
        { inner, "_parent._parent", rootClip },
        { rootClip, "..", nullptr },
        { rootClip, "_parent", nullptr },
        { rootClip, "clip.b.c", nullptr },
        { rootClip, "/clip/b.c", clipObject(childNamed(clipNode, "b.c")) },
        { rootClip, ":clip", clip },
        { rootClip, "a:/b", clipObject(childNamed(colonNode, "b")) },
        { rootClip, "_global", global },
        { rootClip, "clip.holder", holder },
        { rootClip, "clip.holder.back._parent", clip },
        { rootClip, "clip.n", nullptr },
        { rootClip, "nothere", nullptr },
        { rootClip, "_level7.clip", nullptr },
        { rootClip, "", nullptr },
    };
    // The results are compared by address, which works because a clip gives the same clip object
    // each time it is asked for.
    for (const Case& c : cases)
        EXPECT_EQ(paths.resolveTargetPath(c.from, c.path), c.expected) << c.path;

    // Clips only: a member is no step.
    EXPECT_EQ(paths.resolveTargetPath(rootClip, "clip.holder", LegacyPaths::kClipsOnly), nullptr);
    // Version-4 code has neither dot syntax nor the root and parent words.
    heap().setContentVersion(4);
    // The slash form and ".." still work in version 4. The version is switched only after the
    // table, whose dot paths and words need the later rules.
    EXPECT_EQ(paths.resolveTargetPath(rootClip, "/clip/inner"), inner);
    EXPECT_EQ(paths.resolveTargetPath(inner, "../.."), rootClip);
    EXPECT_EQ(paths.resolveTargetPath(rootClip, "_root"), nullptr);
    EXPECT_EQ(paths.resolveTargetPath(rootClip, "clip.inner"), nullptr);
    // Without a timeline to start from, the path is taken from the root of level 0. The result
    // here is the timeline and not its clip object.
    EXPECT_EQ(paths.findMovieForTarget(nullptr, "clip"), timelineOf(clipNode));
}

TEST_F(LegacyClipsTest, ClipPathsNameTheLevelAndEveryNode)
{
    ScriptPlayer* second = f.load(clipMovie());
    ASSERT_TRUE(second);
    second->setDepth(2);
    advance(second);
    SObject* secondClip = childNamed(second->displayNode(), "clip");
    SObject* generated = nullptr;
    // The third sprite was placed without a name, so it is found by its depth. The player gives it
    // a name of its own, and the table builds the expected path from that name instead of a fixed
    // text.
    for (SObject* c = clipNode->firstChild(); c; c = c->nextSibling())
        if (c->depth() == 3)
            generated = c;
    ASSERT_TRUE(generated && timelineOf(generated));

    struct Case {
        SObject* node;
        char separator;
        std::string expected;
    };
    // The two forms treat level 0 differently. With '/' it is left out, giving "/clip", while
    // other levels are written, as in "_level2/clip". With '.' the level is written in both cases,
    // and a root alone gives just the level's name.
    const Case cases[] = {
        { clipNode, '.', "_level0.clip" },
        { clipNode, '/', "/clip" },
        { innerNode, '.', "_level0.clip.inner" },
        { root->displayNode(), '.', "_level0" },
        { root->displayNode(), '/', "/" },
        { secondClip, '/', "_level2/clip" },
        { second->displayNode(), '.', "_level2" },
        { generated, '/', "/clip/" + generated->name() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(clips.targetPath(*timelineOf(c.node), c.separator), c.expected) << c.expected;
    // A clip without a name is written "?".
    generated->setName("");
    // The placeholder keeps the number of steps in the path right, but such a path cannot be
    // relied on to lead back to the clip.
    EXPECT_EQ(clips.targetPath(*timelineOf(generated), '.'), "_level0.clip.?");
}

TEST_F(LegacyClipsTest, VariablesAreReadAndWrittenThroughPathsAndTheScopeList)
{
    ScriptThread* rootTimeline = root;
    ScriptThread* inner = timelineOf(innerNode);
    ScriptObject* clip = clipObject(clipNode);
    clip->setNumberMemberByName("v", 7);
    heap().global()->setStringMemberByName("g", "global");

    ScriptAtom out;
    ScriptObject* owner = nullptr;
    // The owner tells where the value was found, which the value alone cannot show. It is the clip
    // for "clip:v", and the global object for "g", which the inner clip does not have itself.
    ASSERT_TRUE(paths.getVariable(rootTimeline, "clip:v", out, &owner));
    EXPECT_EQ(text(out), "7");
    EXPECT_EQ(owner, clip);
    ASSERT_TRUE(paths.getVariable(inner, "_parent.v", out));
    EXPECT_EQ(text(out), "7");
    ASSERT_TRUE(paths.getVariable(inner, "g", out, &owner));
    EXPECT_EQ(text(out), "global");
    EXPECT_EQ(owner, heap().global());
    // A path that ends on a clip gives the clip itself as the value, and one that ends on a clip
    // property, such as "clip._x", gives the value from the node.
    ASSERT_TRUE(paths.getVariable(inner, "/clip", out));
    EXPECT_EQ(out.toScriptThread(), timelineOf(clipNode));
    ASSERT_TRUE(paths.getVariable(rootTimeline, "clip._x", out));
    EXPECT_EQ(text(out), "20");
    // Three ways to miss: a clip without the member, a root clip that has no "v", and a clip that
    // does not exist. Each returns false, so the caller can tell this from an undefined value.
    EXPECT_FALSE(paths.getVariable(rootTimeline, "clip:missing", out));
    EXPECT_FALSE(paths.getVariable(rootTimeline, ":v", out));
    EXPECT_FALSE(paths.getVariable(rootTimeline, "nothere:v", out));

    // Stores go to the timeline's clip (the entry before the last), also
    // for a name the global object has; a clip property to the node.
    ScriptAtom value;
    value.setNumber(heap(), 1);
    paths.setVariableByPath(inner, "w", value);
    EXPECT_EQ(text(clipObject(innerNode)->getMember("w")), "1");
    // Reading and writing a plain name are not symmetrical. The read above found "g" in the global
    // object, but the write makes a member on the inner clip and leaves the global one alone. Only
    // a path that names "_global" changes it.
    paths.setVariableByPath(inner, "g", value);
    EXPECT_EQ(text(clipObject(innerNode)->getMember("g")), "1");
    EXPECT_EQ(text(heap().global()->getMember("g")), "global");
    paths.setVariableByPath(inner, "_global.g", value);
    EXPECT_EQ(text(heap().global()->getMember("g")), "1");
    paths.setVariableByPath(rootTimeline, "/clip:v", value);
    EXPECT_EQ(text(clip->getMember("v")), "1");
    value.setNumber(heap(), 5);
    paths.setVariableByPath(rootTimeline, "clip._y", value);
    // 5 px * 20 = 100 in the matrix. No member "_y" may appear on the clip object, since own
    // members come before clip properties and it would hide the real position.
    EXPECT_EQ(clipNode->matrix().ty, 100);
    EXPECT_FALSE(clip->findVariable("_y"));
    // A null timeline stores into the root clip of level 0, the same starting point that
    // findMovieForTarget uses.
    paths.setVariableByPath(nullptr, "top", value);
    EXPECT_EQ(text(clipObject(root->displayNode())->getMember("top")), "5");
}

TEST_F(LegacyClipsTest, CanonicalVariablePathsNameTheLevelAndTheClips)
{
    ScriptThread& inner = *timelineOf(innerNode);
    struct Case {
        ScriptThread* timeline;
        const char* name;
        const char* expected;
    };
    // The result has one form, level, then clips after slashes, then a colon and the variable,
    // whichever syntax came in. "clip.inner.v" is cut at its last dot and becomes
    // "_level0/clip/inner:v". Level 0 is written here, unlike in a target path with slashes. For
    // "../gone/x:v" from the inner clip, ".." leads to "clip" and the rest is added as text.
    const Case cases[] = {
        { root, "clip:v", "_level0/clip:v" },
        { root, "clip.inner.v", "_level0/clip/inner:v" },
        { &inner, "_parent:v", "_level0/clip:v" },
        { &inner, "v", "_level0/clip/inner:v" },
        { root, "v", "_level0:v" },
        { &inner, "_root:v", "_level0:v" },
        { &inner, "/:v", "_level0:v" },
        // Paths that name no clip yet are built from their text.
        { &inner, "later:v", "_level0/clip/inner/later:v" },
        { &inner, "../gone/x:v", "_level0/clip/gone/x:v" },
        { &inner, "_level3/a:v", "_level3/a:v" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(paths.canonicalVariablePath(*c.timeline, c.name).value_or("<none>"), c.expected) << c.name;
    // A colon with nothing before it gives no path at all, whereas "/:v" names the root.
    EXPECT_FALSE(paths.canonicalVariablePath(inner, ":v"));
}

// Records what the clips tell of their members.
class RecordingListener final : public ClipVariableListener {
public:
    // The clips ask this before they report, so a test can turn reports off through the flag while
    // the listener stays set.
    bool followsAny() const override { return following; }
    void variableStored(const std::string& path) override { heard.push_back("stored " + path); }
    void variableDeleted(const std::string& path) override { heard.push_back("deleted " + path); }

    bool following = true;
    // Stores and deletions go into one list with a prefix, so a single comparison checks their
    // kind, paths and order.
    std::vector<std::string> heard;
};

TEST_F(LegacyClipsTest, StoresAndDeletionsOfClipMembersReachTheListenerByVariablePath)
{
    ScriptPlayer* second = f.load(clipMovie());
    ASSERT_TRUE(second);
    second->setDepth(2);
    advance(second);
    auto listener = std::make_shared<RecordingListener>();
    // The listener has to be set before the first store, as the comparison below expects every
    // message from there on.
    clips.setVariableListener(listener);

    clipObject(innerNode)->setNumberMemberByName("v", 1);
    clipObject(root->displayNode())->setNumberMemberByName("v", 2);
    clipObject(childNamed(second->displayNode(), "clip"))->setNumberMemberByName("v", 3);
    // This object belongs to no clip, so its member has no variable path and the store must leave
    // no entry. Four stores and one deletion thus give four messages.
    heap().makeObject()->setNumberMemberByName("v", 4);
    clipObject(innerNode)->deleteVariable("v");
    const std::vector<std::string> expected {
        "stored _level0/clip/inner:v",
        "stored _level0:v",
        "stored _level2/clip:v",
        "deleted _level0/clip/inner:v",
    };
    EXPECT_EQ(listener->heard, expected);

    // Nothing is made while nothing is followed, nor once the listener went.
    listener->following = false;
    clipObject(clipNode)->setNumberMemberByName("w", 1);
    EXPECT_EQ(listener->heard.size(), expected.size());
    listener.reset();
    // The test has let go of its listener here. What is checked is that the store itself still
    // takes effect.
    clipObject(clipNode)->setNumberMemberByName("w", 2);
    EXPECT_EQ(text(clipObject(clipNode)->getMember("w")), "2");
}

TEST_F(LegacyClipsTest, ClipsDuplicatedAndRemovedByScriptAreFoundByTheirPaths)
{
    ScriptObject* rootClip = clipObject(root->displayNode());
    ScriptThread& clip = *timelineOf(clipNode);
    // The copy becomes a sibling of the original, under the same parent, at the depth asked for.
    SObject* copy = paths.duplicateClip(clip, "copy", 20);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->parent(), root->displayNode());
    EXPECT_EQ(copy->depth(), 20);
    ScriptObject* found = paths.resolveTargetPath(rootClip, "copy");
    ASSERT_TRUE(found);
    // The path lookup must lead to the very node that was returned, and not just to some clip with
    // that name.
    EXPECT_EQ(LegacyClips::timelineOf(found)->displayNode(), copy);
    EXPECT_EQ(clips.targetPath(*LegacyClips::timelineOf(found), '.'), "_level0.copy");

    // Not for a movie's root or past the levels' limit.
    EXPECT_EQ(paths.duplicateClip(*root, "again", 21), nullptr);
    EXPECT_EQ(paths.duplicateClip(clip, "deep", 0x7efffffd), nullptr);

    // Removal takes the copy out of path lookup but leaves the original, which the last check
    // finds under its own name.
    ASSERT_TRUE(paths.removeClip(*LegacyClips::timelineOf(found)));
    EXPECT_EQ(paths.resolveTargetPath(rootClip, "copy"), nullptr);
    EXPECT_FALSE(paths.removeClip(*root)) << "a level's root goes only with its level";
    EXPECT_EQ(paths.resolveTargetPath(rootClip, "clip"), clipObject(clipNode));
}

TEST_F(LegacyClipsTest, FrameReferencesNameAFrameOfAClip)
{
    struct Case {
        ScriptThread* timeline;
        const char* text;
        ScriptThread* expected;
        int32_t frame;
    };
    ScriptThread* clip = timelineOf(clipNode);
    // The text counts frames from 1 and the result from 0, so "2" gives 1, and "0" names no frame.
    // In "  3.9xyz" the leading spaces are skipped and what follows the 3 is dropped, which gives
    // index 2. A label is matched without case here, and a path before the colon picks the clip
    // whose frame is meant. A null timeline means the root.
    const Case cases[] = {
        { root, "2", root, 1 },
        { nullptr, "  3.9xyz", root, 2 },
        { root, "middle", root, 1 },
        { root, "MIDDLE", root, 1 },
        { root, "/clip:1", clip, 0 },
        { clip, "_parent:middle", root, 1 },
        { root, "0", nullptr, -1 },
        { root, "nolabel", nullptr, -1 },
        { root, "nothere:2", nullptr, -1 },
    };
    for (const Case& c : cases) {
        // No case expects -7, so an index that was not written would fail the comparison. The
        // index is compared only where a timeline is expected.
        int32_t frame = -7;
        EXPECT_EQ(paths.resolveFrameReference(c.text, c.timeline, frame), c.expected) << c.text;
        if (c.expected) {
            EXPECT_EQ(frame, c.frame) << c.text;
        }
    }
}

} // namespace

namespace {

// Version-4 code works on the matrix columns: fixed point for content
// before version 8, float form from it.
TEST(LegacyClipsVersion4, ScaleAndRotationWritesTurnAndScaleTheMatrixColumns)
{
    // Two versions are at work: the loop's version is that of the movie and decides how matrices
    // are stored, while the heap is set to 4 so that the writes follow the version-4 rules.
    for (const int32_t version : { 6, 8 }) {
        RunnerFixture f(version);
        ScriptPlayer* root = f.load(clipMovie(uint8_t(version)));
        ASSERT_TRUE(root);
        advance(root);
        SObject* clipNode = childNamed(root->displayNode(), "clip");
        ASSERT_TRUE(clipNode);
        LegacyClips clips(*f.tree.player);
        legacy::ScriptHeap& heap = f.tree.player->legacyHeap();
        heap.setContentVersion(4);
        ScriptThread& clip = *timelineOf(clipNode);
        auto read = [&](int32_t index) {
            ScriptAtom out;
            clips.getClipProperty(clip, index, out);
            return legacy::atomToNumber(out);
        };
        // The accessors give the terms as doubles for both matrix forms, so the same checks serve
        // both passes. The tolerance leaves room for fixed-point rounding.
        auto terms = [&] {
            const render::MATRIX& m = clipNode->matrix();
            return std::array<double, 4> { render::MATRIX::getA(m), render::MATRIX::getB(m), render::MATRIX::getC(m),
                render::MATRIX::getD(m) };
        };
        SCOPED_TRACE(version);

        // The matrix starts without turn or scale, so 90 degrees gives a = cos 90 = 0, b = sin 90
        // = 1, c = -sin 90 = -1 and d = cos 90 = 0.
        clips.setClipNumericProperty(clipNode, LegacyClips::kRotation, 90);
        EXPECT_EQ(clipNode->matrix().isFloat(), version >= 8);
        std::array<double, 4> m = terms();
        EXPECT_NEAR(m[0], 0, 1e-3);
        EXPECT_NEAR(m[1], 1, 1e-3);
        EXPECT_NEAR(m[2], -1, 1e-3);
        EXPECT_NEAR(m[3], 0, 1e-3);
        EXPECT_NEAR(read(LegacyClips::kRotation), 90, 1e-3);

        // The x column keeps its angle at half its length; y stays.
        clips.setClipNumericProperty(clipNode, LegacyClips::kXScale, 50);
        // The x column (a, b) goes from (0, 1) to (0, 0.5), so its scale reads 50. The y column
        // (c, d) is still (-1, 0) with length 1 and reads 100.
        m = terms();
        EXPECT_NEAR(m[0], 0, 1e-3);
        EXPECT_NEAR(m[1], 0.5, 1e-3);
        EXPECT_NEAR(m[2], -1, 1e-3);
        EXPECT_NEAR(read(LegacyClips::kXScale), 50, 0.01);
        EXPECT_NEAR(read(LegacyClips::kYScale), 100, 0.01);

        // Turning back keeps both lengths.
        clips.setClipNumericProperty(clipNode, LegacyClips::kRotation, 0);
        // The x column turns back from (0, 0.5) to (0.5, 0) and the y column from (-1, 0) to (0,
        // 1). Rebuilding the matrix from the angle alone would lose the half scale.
        m = terms();
        EXPECT_NEAR(m[0], 0.5, 1e-3);
        EXPECT_NEAR(m[1], 0, 1e-3);
        EXPECT_NEAR(m[3], 1, 1e-3);

        // A column of no length keeps it.
        render::MATRIX flat = clipNode->matrix();
        // A zero x column has no direction along which a new length could be laid, so a scale of
        // 100 has nothing to act on. The edit is made on a copy and handed back through setMatrix.
        render::MATRIX::setA(flat, 0);
        render::MATRIX::setB(flat, 0);
        clipNode->setMatrix(flat);
        clips.setClipNumericProperty(clipNode, LegacyClips::kXScale, 100);
        // Exact comparison is meant here: the terms were set to zero and must not be touched, and
        // a division by the zero length would show as NaN.
        EXPECT_EQ(terms()[0], 0);
        EXPECT_EQ(terms()[1], 0);
    }
}

} // namespace
