// A node's bounds in a matrix with the stroke growth of the version rules,
// the global bounds of buttons and sprites, and which sprites act as buttons.

#include "player/display/character/ButtonRecords.h"
#include "player/display/hooks/NodeScriptHooks.h"
#include "player/display/list/DisplayList.h"
#include "player/display/timeline/NodeTimeline.h"
#include "tests/player/display/RenderFixture.h"

#include <gtest/gtest.h>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

// The rectangle without strokes. With its edges at 0 and 1000 a growth can be read straight off an
// expected value: -2 and 1002 mean 2 on both sides.
const render::SRECT kFill { 0, 1000, 0, 1000 };
const render::SRECT kStroked { -10, 1010, -10, 1010 };   // a half stroke of 10 twips

render::MATRIX scaled(float s)
{
    render::MATRIX m;
    render::MATRIX::setScaleFloat(s, s, m);
    return m;
}

render::MATRIX rotated(double degrees)
{
    render::MATRIX m;
    render::MATRIX::setRotationFloat(degrees, m);
    return m;
}

// The box around the turned or scaled rectangle, computed by the engine's own transform. Expected
// values for rotations build on it, so these tests check the stroke growth and not the matrix
// arithmetic.
render::SRECT mapped(const render::MATRIX& m, const render::SRECT& r)
{
    render::SRECT out;
    render::MATRIX::transformRect(m, r, out);
    return out;
}

// The left amount also moves the top edge and the right amount the bottom one. Growth is given as
// positive numbers on both sides.
render::SRECT grownBy(render::SRECT r, int32_t left, int32_t right)
{
    r.xmin -= left;
    r.ymin -= left;
    r.xmax += right;
    r.ymax += right;
    return r;
}

// The stroke's half width is the distance between the two rectangles, here 10, and it is mapped by
// the matrix before it grows the mapped fill. Turned by 45 degrees it becomes 10 * (cos 45 + sin
// 45) = 14.1, so 14. Non-scaling strokes take the larger of the mapped and the device width: at
// scale 0.1 that is 2 over 1, at 0.5 it is 5 over 2.
TEST(NodeBounds, StrokesGrowTheBoundsByTheirWidthUnderTheMatrix)
{
    // The node's display list has the anti-alias size 4: a fixed device
    // width of 10 * 4 / 20 = 2 for non-scaling strokes.
    struct Case {
        const char* what;
        render::MATRIX m;
        render::SRECT stroke;
        // Stroke flags: 1 for scaling strokes, 2 for non-scaling ones, 3 for both.
        uint32_t mode;
        bool scale9;
        render::SRECT expected;
    };
    const render::MATRIX turn = rotated(45);
    const Case cases[] = {
        { "no strokes", render::MATRIX(), kFill, 1, false, kFill },
        { "a scaling stroke", render::MATRIX(), kStroked, 1, false, kStroked },
        { "turned 45 degrees: 10 becomes 14", turn, kStroked, 1, false, grownBy(mapped(turn, kFill), 14, 14) },
        { "non-scaling, shrunk: the device width", scaled(0.1f), kStroked, 2, false, { -2, 102, -2, 102 } },
        { "non-scaling, half size: the mapped width", scaled(0.5f), kStroked, 2, false, { -5, 505, -5, 505 } },
        { "both kinds, doubled", scaled(2), kStroked, 3, false, { -20, 2020, -20, 2020 } },
        { "a scale-9 grid counts as non-scaling", scaled(0.1f), kStroked, 1, true, { -2, 102, -2, 102 } },
        { "scaling only, shrunk", scaled(0.1f), kStroked, 1, false, { -1, 101, -1, 101 } },
    };
    // Version 8 keeps the extra right and bottom growth of version 9 out of the expected values.
    RenderFixture t(8);
    for (const Case& c : cases) {
        SObject* n = t.shape(nullptr, 1, kFill, "n");
        if (c.scale9)
            n->setScale9Grid({ 100, 900, 100, 900 });
        EXPECT_EQ(n->expandStrokeBounds(kFill, c.stroke, c.m, c.mode), c.expected) << c.what;
        // Frees depth 1 for the next case, since from version 6 a placement at a taken depth is
        // refused.
        DisplayList::removeObject(t.player, t.root(), 1);
    }
}

TEST(NodeBounds, VersionNineRulesGrowOnlyTheRightAndBottomSides)
{
    for (int32_t version : { 8, 9 }) {
        RenderFixture t(version);
        SObject* n = t.shape(nullptr, 1, kFill, "n");
        // The extra comes from the anti-alias size 4 in whole numbers: (4 + 1) / 2 = 2, so 1000
        // becomes 1002 while the left and top edges stay at 0.
        const render::SRECT expected = version >= 9 ? render::SRECT { 0, 1002, 0, 1002 } : kFill;   // (4 + 1) / 2
        EXPECT_EQ(n->expandStrokeBounds(kFill, kFill, render::MATRIX(), 0), expected) << "a shape without strokes, version " << version;
        // The two growths add up: in version 9 the right edge is 1000 + 2 + 10 = 1012 and the left
        // one -10.
        EXPECT_EQ(n->expandStrokeBounds(kFill, kStroked, render::MATRIX(), 0), grownBy(expected, 10, 10)) << version;
    }
}

TEST(NodeBounds, BoundsInAMatrixFollowTheCharacterKindAndMovieVersion)
{
    const render::MATRIX turn = rotated(30);
    {
        RenderFixture t(8);
        // Without a character: empty in any matrix.
        SObject* bare = SObject::create(t.gc, t.player);
        EXPECT_TRUE(bare->getBounds(turn).isEmpty());
        // A kind other than shapes with equal rectangles: exactly the mapped bounds.
        SObject* plain = t.node(nullptr, kCharSprite, 1, kFill, "plain");
        EXPECT_EQ(plain->getBounds(turn), mapped(turn, kFill));
        // With strokes: the stroke bounds near the identity, grown otherwise.
        SObject* stroked = t.node(nullptr, kCharSprite, 2, kStroked, "stroked");
        // Edge bounds that differ from the stroke bounds are what sends a node through the stroke
        // growth; the node above has equal ones and is just mapped.
        const_cast<SCharacter*>(stroked->character())->edgeBounds = kFill;
        EXPECT_EQ(stroked->getBounds(render::MATRIX()), kStroked);
        // A sprite has no stroke flags of its own to go by, so the growth runs with all mode bits
        // set.
        EXPECT_EQ(stroked->getBounds(turn), stroked->expandStrokeBounds(kFill, kStroked, turn, 255));
        EXPECT_NE(stroked->getBounds(turn), mapped(turn, kStroked));
        // A shape goes through the growth with its own stroke flags.
        SObject* shape = t.shape(nullptr, 3, kStroked, "shape");
        SCharacter* c = const_cast<SCharacter*>(shape->character());
        c->edgeBounds = kFill;
        c->strokeFlags = 2;
        // The fill maps to 0..100 and the half stroke to 1; flag 2 makes the device width 2 win,
        // which gives -2..102.
        EXPECT_EQ(shape->getBounds(scaled(0.1f)), (render::SRECT { -2, 102, -2, 102 }));
        // A morph shape half way: both rectangles interpolated.
        SObject* morph = t.node(nullptr, kCharMorphShape, 4, kStroked, "morph");
        SCharacter* m = const_cast<SCharacter*>(morph->character());
        m->edgeBounds = kFill;
        m->morphEndBounds = { 990, 3010, -10, 1010 };
        m->morphEndEdgeBounds = { 1000, 3000, 0, 1000 };
        m->strokeFlags = 1;
        // Half of 0x10000, so the edges run from (0 + 1000) / 2 = 500 to (1000 + 3000) / 2 = 2000.
        // The half stroke of 10 then gives 490..2010, the same as the two stroke rectangles
        // interpolated.
        morph->setRatio(0x8000);
        EXPECT_EQ(morph->getBounds(render::MATRIX()), (render::SRECT { 490, 2010, -10, 1010 }));
    }
    {
        // Version 7: the rectangle with strokes, only mapped.
        RenderFixture t(7);
        SObject* shape = t.shape(nullptr, 1, kStroked, "shape");
        // Different edge bounds are set on purpose: version 7 has to ignore them.
        const_cast<SCharacter*>(shape->character())->edgeBounds = kFill;
        EXPECT_EQ(shape->getBounds(turn), mapped(turn, kStroked));
        EXPECT_EQ(shape->getLocalBounds(false).r, kStroked) << "older movies keep one rectangle";
    }
}

// A first-format button record: flags, id, depth, a matrix moving by (tx, 0).
void addRecord(std::vector<uint8_t>& data, uint8_t flags, uint16_t id, uint16_t depth, int32_t tx)
{
    // Id and depth are 16-bit values with the low byte first.
    data.insert(data.end(), { flags, uint8_t(id), uint8_t(id >> 8), uint8_t(depth), uint8_t(depth >> 8) });
    // Matrix: no scale, no rotate, 16-bit translation bits.
    const uint32_t bits = 16;
    uint64_t word = 0;
    int used = 0;
    // Writes the low n bits of v, highest bit first. A byte goes out at each eighth bit, so fields
    // may cross byte borders.
    auto put = [&](uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            word = (word << 1) | ((v >> i) & 1);
            if (++used % 8 == 0)
                data.push_back(uint8_t(word & 0xff));
        }
    };
    put(0, 1);
    put(0, 1);
    // The 5-bit width comes before the two translation fields that use it. The matrix takes 1 + 1
    // + 5 + 16 + 16 = 39 bits.
    put(bits, 5);
    put(uint32_t(tx) & 0xffff, int(bits));
    put(0, int(bits));
    // The next record starts on a byte border, so one zero bit fills the 39 bits up to five bytes.
    while (used % 8)
        put(0, 1);
}

TEST(NodeBounds, ALegacyButtonsGlobalBoundsAreItsHitTestRecords)
{
    RenderFixture t(7);
    SCharacter* shown = t.character(kCharShape);
    shown->bounds = { 0, 400, 0, 400 };
    std::vector<uint8_t> data;
    addRecord(data, ButtonRecord::kUp, shown->id, 1, 4000);
    addRecord(data, ButtonRecord::kHitTest, shown->id, 2, 200);
    data.push_back(0);
    SCharacter* definition = t.character(kCharButton);
    // The definition points into the vector, so the records must be complete before this line and
    // the vector must outlive the button's use of them.
    definition->data = data.data();
    definition->dataLength = int32_t(data.size());
    PlaceRecord r = TreeFixture::record(definition, 5);
    r.matrix.tx = 1000;
    SObject* button = DisplayList::placeObject(t.player, t.root(), r);
    ASSERT_TRUE(button);
    // The button's 1000 plus the hit record's 200 gives 1200, and the shape is 400 wide. The up
    // record at 4000 would reach 5400 if it counted.
    EXPECT_EQ(button->getGlobalBounds(false).r, deviceOf({ 1200, 1600, 0, 400 }));
    EXPECT_EQ(button->getGlobalBounds(true).r, (render::SRECT { 0, 400, 0, 400 })) << "the local rectangle";

    std::vector<uint8_t> none;
    addRecord(none, ButtonRecord::kUp | ButtonRecord::kOver, shown->id, 1, 0);
    none.push_back(0);
    SCharacter* noHit = t.character(kCharButton);
    noHit->data = none.data();
    noHit->dataLength = int32_t(none.size());
    SObject* other = DisplayList::placeObject(t.player, t.root(), TreeFixture::record(noHit, 6));
    ASSERT_TRUE(other);
    // The shape has a size in the up and over states, but no record carries the hit-test flag.
    EXPECT_TRUE(other->getGlobalBounds(false).isEmpty());
}

TEST(NodeBounds, AScriptButtonsGlobalBoundsAreItsStates)
{
    RenderFixture t(10, true);
    // The button's own bounds are empty, so the rectangles below can come from its state objects
    // alone.
    SObject* button = t.node(nullptr, kCharButton, 1, render::SRECT::empty(), "button", 1000, 0);
    // The nodes of the button's state objects.
    SObject* up = t.shape(nullptr, 2, { 0, 200, 0, 200 }, "up");
    SObject* hit = t.shape(nullptr, 3, { 0, 600, 0, 600 }, "hit", 400, 0);
    TestPeer& peer = t.hooks->attach(button);
    peer.states[0] = up;
    peer.states[3] = hit;
    // The stage bounds come from the hit state: 1000 + 400 = 1400, plus its width of 600. The
    // local ones come from the up state and leave out the button's offset.
    EXPECT_EQ(button->getGlobalBounds(false).r, drawnOf({ 1400, 2000, 0, 600 }));
    EXPECT_EQ(button->getGlobalBounds(true).r, (render::SRECT { 0, 200, 0, 200 }));
}

// With TV3 the script object's button mode decides and event handlers count for nothing. A legacy
// clip is judged by its event bits: 0x400 (bit 10) and bit 17 make it a button, bits 0, 1 and 18
// in 0x40003 do not.
TEST(NodeBounds, WhichSpritesActAsButtons)
{
    struct Case {
        const char* what;
        bool tv3;
        bool peer;
        bool buttonMode;
        uint32_t events;
        bool expected;
    };
    const Case cases[] = {
        { "a Sprite in button mode", true, true, true, 0, true },
        { "a Sprite not in button mode, with a press handler", true, true, false, 0x400, false },
        { "TV3 without a script object", true, false, false, 0x400, false },
        { "a legacy clip with a press handler", false, false, false, 0x400, true },
        { "a legacy clip with a button event at bit 17", false, false, false, 0x20000, true },
        { "a legacy clip with other handlers only", false, false, false, 0x40003, false },
    };
    for (const Case& c : cases) {
        RenderFixture t(c.tv3 ? 10 : 6, c.tv3);
        SObject* clip = t.sprite(nullptr, 1, "clip");
        ASSERT_TRUE(TreeFixture::timelineOf(clip));
        TreeFixture::timelineOf(clip)->eventBits = c.events;
        if (c.peer)
            t.hooks->attach(clip).buttonModeSprite = c.buttonMode;
        EXPECT_EQ(clip->actsAsButton(), c.expected) << c.what;
    }
    RenderFixture t;
    EXPECT_FALSE(t.shape(nullptr, 1, kFill, "shape")->actsAsButton()) << "not a sprite";
}

} // namespace
