/*
 * Tests what happens to a clip's children when its timeline seeks back from frame 10 to frame 5.
 * The target frame's placements are replayed against the old children, and an old node stays, is
 * replaced or leaves depending on its character, depth and transform. SeekScene builds the clip
 * and its two frames; the first test seeks through the timeline, while the second calls
 * beginSeekRebuild, placeObject and endSeekRebuild itself to nest two rebuilds. The last test
 * checks the transform comparison on its own.
 */
#include "player/display/list/DisplayList.h"
#include "tests/player/display/DisplayTreeTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

// A placement that differs from the fixture's plain record just in its horizontal offset and name,
// the two things these tests tell nodes apart by.
PlaceRecord at(SCharacter* c, int32_t depth, int32_t tx, const char* name)
{
    PlaceRecord r = TreeFixture::record(c, depth);
    r.matrix.tx = tx;
    r.name = name;
    return r;
}

// Lists names in sibling order, so comparing the result checks order as well as membership.
std::vector<std::string> namesOf(const SObject* parent)
{
    std::vector<std::string> out;
    for (const SObject* c = parent->firstChild(); c; c = c->nextSibling())
        out.push_back(c->name());
    return out;
}

// A clip whose frame 10 shows a sprite, a moved shape, a still shape, a
// button and a sprite that frame 5 lacks; frame 5 shows the first four.
struct SeekScene {
    explicit SeekScene(bool tv3) : t({}, 10, tv3)
    {
        SCharacter* clipChar = t.character(kCharSprite);
        sprite = t.character(kCharSprite);
        shape = t.character(kCharShape);
        still = t.character(kCharShape);
        button = t.character(kCharButton);
        leaving = t.character(kCharSprite);
        clip = t.place(t.root(), clipChar, 1, "clip");
        timeline = TreeFixture::timelineOf(clip);
        // Room for indexes 0 to 10; the frames not filled in below stay empty.
        timeline->frames.resize(11);
        // Both frames use the same characters and depths but different names. A node that survives
        // the seek keeps its frame 10 name, "sprite", while one placed anew is called "shape5", so
        // the name tells which happened. Sprite and shape move from 100 to 50; still and button
        // have the same matrix in both.
        timeline->frames[5] = { at(sprite, 1, 50, "sprite5"), at(shape, 2, 50, "shape5"), at(still, 3, 0, "still5"),
            at(button, 4, 0, "button5") };
        timeline->frames[10] = { at(sprite, 1, 100, "sprite"), at(shape, 2, 100, "shape"), at(still, 3, 0, "still"),
            at(button, 4, 0, "button"), at(leaving, 6, 0, "leaving") };
        // Fills the clip from frame 10, so that a later seek to 5 goes backwards over existing
        // children.
        timeline->seekFrame(10);
    }
    // Returns null when no child has the name, which the tests also use to show that a node has
    // gone.
    SObject* child(const char* name)
    {
        for (SObject* c = clip->firstChild(); c; c = c->nextSibling()) {
            if (c->name() == name)
                return c;
        }
        return nullptr;
    }
    TreeFixture t;
    SCharacter *sprite, *shape, *still, *button, *leaving;
    SObject* clip;
    TestTimeline* timeline;
};

TEST(SeekRebuild, WhatStaysPlacedKeepsItsNodeTimelineAndScriptObject)
{
    for (bool tv3 : { true, false }) {
        SeekScene s(tv3);
        SObject* sprite = s.child("sprite");
        SObject* shape = s.child("shape");
        SObject* still = s.child("still");
        SObject* button = s.child("button");
        SObject* leaving = s.child("leaving");
        ASSERT_TRUE(sprite && shape && still && button && leaving);
        NodeTimeline* spriteTimeline = sprite->timeline();
        const TestPeer* peer = &s.t.hooks->attach(sprite);
        s.t.list->focusButton().track(button);
        if (!tv3)
            TreeFixture::timelineOf(leaving)->unloadHandler = true;
        // Script adds a child before the seek.
        SObject* added = s.t.place(nullptr, s.t.character(kCharShape), 0, "added");
        ASSERT_EQ(added->addToParentAt(s.clip, 0, false), TreeEdit::kDone);

        s.timeline->seekFrame(5);

        EXPECT_EQ(s.child("sprite"), sprite) << tv3;
        EXPECT_EQ(sprite->timeline(), spriteTimeline);
        EXPECT_EQ(s.t.hooks->scriptObject(sprite), peer) << "the same script object";
        EXPECT_EQ(sprite->matrix().tx, 50) << "frame 5's matrix";
        EXPECT_TRUE(s.child("shape5")) << "a shape whose matrix changed is replaced";
        EXPECT_FALSE(s.child("shape"));
        EXPECT_TRUE(shape->released());
        EXPECT_EQ(s.child("still"), still) << "an unchanged shape survives";
        EXPECT_EQ(s.child("button"), button);
        EXPECT_EQ(s.t.list->focusButton().trackedNode(), button) << "the focused button stays focused";
        EXPECT_EQ(s.clip->firstChild(), added) << "a script child stays first";
        EXPECT_FALSE(s.t.list->rebuildInProgress());
        // Every rebuild that was begun must also have been ended, or the next seek would find a
        // stale entry on the stack.
        EXPECT_EQ(s.t.list->rebuildDepth(1), 0u);
        if (tv3) {
            EXPECT_TRUE(leaving->released()) << "gone with frame 5";
            EXPECT_EQ(namesOf(s.clip), (std::vector<std::string> { "added", "sprite", "shape5", "still", "button" }));
        } else {
            EXPECT_FALSE(leaving->released()) << "waits for its unload actions";
            // ~6 is -7: the waiting node gives up depth 6 but stays linked, now ahead of the
            // placed children and still behind the script's child.
            EXPECT_EQ(leaving->depth(), ~6);
            EXPECT_EQ(leaving->parent(), s.clip);
            EXPECT_EQ(namesOf(s.clip), (std::vector<std::string> { "added", "leaving", "sprite", "shape5", "still", "button" }));
        }
        for (SObject* c = s.clip->firstChild(); c; c = c->nextSibling())
            EXPECT_EQ(c->parent(), s.clip);
    }
}

TEST(SeekRebuild, ANestedRebuildLeavesTheOuterOldChildrenInPlace)
{
    SeekScene s(true);
    SObject* sprite = s.child("sprite");
    SObject* other = s.t.place(s.t.root(), s.t.character(kCharSprite), 2, "other");
    SObject* inner = s.t.place(other, s.shape, 1, "inner");
    // Begun by hand and left open, so the clip's old children are still pending when the second
    // rebuild starts.
    s.t.list->beginSeekRebuild(s.clip, 1);
    for (const PlaceRecord& r : s.timeline->frames[5])
        DisplayList::placeObject(s.t.player, s.clip, r);
    // A clip placed during the replay seeks back on its own.
    s.t.list->beginSeekRebuild(other, 1);
    EXPECT_EQ(s.t.list->rebuildTop(1), other);
    // Same character, depth and position as inner, with only the name changed; a new name alone
    // does not cause a replacement.
    PlaceRecord again = at(s.shape, 1, 0, "inner2");
    DisplayList::placeObject(s.t.player, other, again);
    // Rebuilds end in reverse order: this call closes the one on other, and the next closes the
    // clip's. The inner end must not settle the clip's old children.
    s.t.list->endSeekRebuild(1);
    EXPECT_EQ(other->firstChild(), inner) << "the same placement: the old node stays";
    s.t.list->endSeekRebuild(1);
    EXPECT_EQ(s.child("sprite"), sprite);
    EXPECT_EQ(namesOf(s.clip), (std::vector<std::string> { "sprite", "shape5", "still", "button" }));
}

TEST(SeekRebuild, SameTransformComparesInOneForm)
{
    render::MATRIX fixed, floating;
    // A scale of one half converts to floating point exactly, so the two forms can be compared for
    // equality without rounding.
    render::MATRIX::setScaleFixed(render::MATRIX::kOne / 2, render::MATRIX::kOne, fixed);
    floating = fixed;
    render::MATRIX::toFloat(floating);
    const render::ColorTransform identity;
    render::ColorTransform tinted;
    // The kind stays as in identity, so a difference in the terms has to count even between
    // transforms of equal kind.
    tinted.terms.gAdd = 1;
    EXPECT_TRUE(DisplayList::sameTransform(fixed, floating, identity, identity)) << "compared as floats";
    EXPECT_TRUE(DisplayList::sameTransform(floating, floating, identity, identity));
    render::MATRIX moved = fixed;
    moved.ty = 1;
    EXPECT_FALSE(DisplayList::sameTransform(fixed, moved, identity, identity));
    EXPECT_FALSE(DisplayList::sameTransform(fixed, fixed, identity, tinted));
    render::ColorTransform kinded = identity;
    kinded.kind = render::ColorTransform::kMultiply;
    EXPECT_FALSE(DisplayList::sameTransform(fixed, fixed, identity, kinded)) << "the kind is compared too";
}

} // namespace
