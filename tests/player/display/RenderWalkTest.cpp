// The render walk for a set of dirty rectangles: clip layers and masks,
// transparent nodes, blend stacks, content abort and the drew-nothing bit.

#include "player/display/list/DisplayList.h"
#include "tests/player/display/RenderFixture.h"

#include <gtest/gtest.h>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

const render::SRECT kSquare { 0, 400, 0, 400 };   // 20 pixels; at (4000, 0) the pixels 200..220

// A clip layer at depth 1 masking depths 2 and 3 on the left; those two and
// a shape at depth 4 on the right.
struct ClipScene : RenderFixture {
    // Given kSquare the clip covers pixels 0 to 20, while the other shapes start at 4000 / 20 =
    // pixel 200, so a dirty rectangle can touch the shapes and miss the clip.
    explicit ClipScene(const render::SRECT& clipBounds)
    {
        clip = shape(nullptr, 1, clipBounds, "clip");
        clip->setClipDepth(3);
        shape(nullptr, 2, kSquare, "m2", 4000, 0);
        shape(nullptr, 3, kSquare, "m3", 4000, 0);
        shape(nullptr, 4, kSquare, "after", 4000, 0);
    }
    SObject* clip;
};

TEST(RenderWalk, AClipLayerMissingTheDirtyRectangleHidesWhatItMasks)
{
    ClipScene t(kSquare);
    // The numbers are xmin, xmax, ymin, ymax in pixels. This rectangle covers m2, m3 and "after"
    // exactly, so the first two can be missing only because their clip was not drawn.
    t.walk({ { 200, 220, 0, 20 } });
    EXPECT_EQ(t.painter.shapes(), std::vector<std::string> { "after" });
    EXPECT_EQ(t.painter.shapeOf("after")->clip, RenderRaster::kNoClip);

    // Touched: the clip goes in as a clip at the outermost level, the masked
    // shapes inside it, the shape above the clip depth outside.
    t.painter.calls.clear();
    // The recorded calls must be emptied first: shapeOf returns the first match, which would
    // otherwise be the "after" of the earlier walk.
    t.walk({ { 0, 20, 0, 20 }, { 200, 220, 0, 20 } });
    EXPECT_EQ(t.painter.shapes(), (std::vector<std::string> { "clip", "m2", "m3", "after" }));
    // This points into the painter's call list, so it holds only until the list is cleared or
    // grows.
    const RasterCall* clip = t.painter.shapeOf("clip");
    ASSERT_TRUE(clip && clip->colors);
    EXPECT_EQ(clip->colorKind, render::ColorKind::ClipMask);
    EXPECT_EQ(clip->clip, RenderRaster::kClipLevel);
    // A masked shape names its clip by the address of the clip's colour source, passed as an
    // integer.
    EXPECT_EQ(t.painter.shapeOf("m2")->clip, reinterpret_cast<uintptr_t>(clip->colors));
    EXPECT_EQ(t.painter.shapeOf("m3")->clip, reinterpret_cast<uintptr_t>(clip->colors));
    EXPECT_EQ(t.painter.shapeOf("after")->clip, RenderRaster::kNoClip);
}

TEST(RenderWalk, AClipLayerWithEmptyBoundsDoesNotClip)
{
    ClipScene t(render::SRECT::empty());
    // The whole 300 by 200 screen is dirty, so the clip is left out for its empty bounds and not
    // for missing a rectangle. The masked shapes are then drawn unclipped, not hidden.
    t.walk({ { 0, 300, 0, 200 } });
    EXPECT_EQ(t.painter.shapes(), (std::vector<std::string> { "m2", "m3", "after" }));
    for (const char* name : { "m2", "m3" })
        EXPECT_EQ(t.painter.shapeOf(name)->clip, RenderRaster::kNoClip) << name;
}

TEST(RenderWalk, AScriptMaskBecomesAClipAroundTheMaskedNode)
{
    RenderFixture t;
    SObject* mask = t.shape(nullptr, 1, kSquare, "mask");
    SObject* masked = t.shape(nullptr, 2, kSquare, "masked", 200, 0);
    // The partner link is set on both nodes, and the flag below tells which of the two is the
    // mask. The masked square is moved by 200 twips, so it covers pixels 10 to 30 and overlaps the
    // mask's 0 to 20.
    masked->setMaskPartner(mask);
    mask->setMaskPartner(masked);
    mask->setFlags(SObject::kIsMask);
    t.walk({ { 0, 300, 0, 200 } });
    // Exactly three calls are expected, in this order: the mask's edges, the clip source (an
    // addShape call without edges), then the masked shape. The assertion also guards the two
    // references taken below.
    ASSERT_EQ(t.painter.calls.size(), 3u);
    const RasterCall& edges = t.painter.calls[0];
    const RasterCall& source = t.painter.calls[1];
    EXPECT_EQ(edges.kind, RasterCall::Kind::ClipEdges);
    EXPECT_EQ(edges.edgeCount, 2);
    EXPECT_EQ(source.kind, RasterCall::Kind::ClipSource);
    EXPECT_EQ(edges.colors, source.colors) << "the mask's edges fill the clip source";
    EXPECT_EQ(source.colorKind, render::ColorKind::ClipMask);
    EXPECT_EQ(source.clip, RenderRaster::kClipLevel);
    EXPECT_EQ(t.painter.shapes(), std::vector<std::string> { "masked" }) << "a mask is not drawn itself";
    EXPECT_EQ(t.painter.shapeOf("masked")->clip, reinterpret_cast<uintptr_t>(source.colors));
    // The clip source dies with the pass; the drawer's edges must not keep it.
    for (const render::REdge* e = t.drawer.edgesOf(mask); e; e = e->next)
        EXPECT_EQ(e->color1, t.drawer.colourOf(mask));
}

TEST(RenderWalk, AFullyTransparentNodeAddsNoEdgesButItsChildrenAreVisited)
{
    RenderFixture t;
    SObject* faded = t.node(nullptr, kCharSprite, 1, kSquare, "faded");
    SObject* child = t.shape(faded, 1, kSquare, "child");
    SObject* grandchild = t.shape(t.sprite(faded, 2, "inner"), 1, kSquare, "grandchild");
    // Multiplying alpha by zero with no addend makes the sprite and all below it invisible. The
    // sprite has bounds of its own, so it would add a shape if it were not faded.
    render::ColorTransform clear;
    clear.kind = render::ColorTransform::kMultiply;
    clear.terms.aMul = 0;
    faded->setColorTransform(clear);
    SObject* beside = t.shape(nullptr, 2, kSquare, "beside");
    t.walk({ { 0, 300, 0, 200 } });
    EXPECT_EQ(t.painter.shapes(), std::vector<std::string> { "beside" });
    // Being visited and having drawn are separate bits: all three nodes count as rendered although
    // none reached the raster.
    for (SObject* n : { faded, child, grandchild }) {
        EXPECT_TRUE(n->flags() & SObject::kRendered) << n->name() << " visited";
        EXPECT_TRUE(n->drewNothing()) << n->name();
    }
    EXPECT_FALSE(beside->drewNothing());

    // An addend keeps it visible.
    clear.kind = render::ColorTransform::kMultiply | render::ColorTransform::kAdd;
    // Alpha is now 0 * a + 40 = 40 whatever the source alpha is, so a zero multiplier alone must
    // not be taken for transparency.
    clear.terms.aAdd = 40;
    faded->setColorTransform(clear);
    t.painter.calls.clear();
    t.walk({ { 0, 300, 0, 200 } });
    EXPECT_EQ(t.painter.shapes(), (std::vector<std::string> { "faded", "child", "grandchild", "beside" }));
    EXPECT_FALSE(child->drewNothing()) << "cleared at the next visit";
}

TEST(RenderWalk, TheBlendStackTakesTwentyFourEntries)
{
    RenderFixture t;
    SObject* parent = nullptr;
    std::vector<SObject*> chain;
    for (int i = 1; i <= 26; ++i) {
        SObject* n = t.node(parent, kCharSprite, 1, kSquare, ("n" + std::to_string(i)).c_str());
        // The modes run through 2 to 13, so neighbouring levels differ. Level 24 gets 2 + 0 = 2,
        // level 25 gets 3 and level 26 gets 4; a top mode of 2 on the last two shows that they did
        // not push their own entry.
        n->setBlendMode(uint8_t(2 + i % 12));
        chain.push_back(n);
        parent = n;
    }
    t.walk({ { 0, 300, 0, 200 } });
    // A full stack costs a node its blend entry, not its drawing: all 26 shapes are still added.
    ASSERT_EQ(t.painter.shapes().size(), 26u);
    for (int i = 1; i <= 26; ++i) {
        const RasterCall* call = t.painter.shapeOf("n" + std::to_string(i));
        ASSERT_TRUE(call);
        EXPECT_EQ(call->blendDepth, std::min(i, BlendStack::kMaxEntries)) << i;
        // The 25th and 26th draw under the 24th entry, without their own.
        EXPECT_EQ(call->topBlend, chain[size_t(std::min(i, BlendStack::kMaxEntries) - 1)]->aux().blendMode) << i;
    }
}

TEST(RenderWalk, ABlendedGroupOutsideTheDirtyRectanglesStartsALayer)
{
    RenderFixture t;
    // The sprite's character has empty bounds, so the group adds no shape itself. Its blend must
    // still reach the raster before its child does, which the layer call takes care of.
    SObject* group = t.sprite(nullptr, 1, "group");
    group->setBlendMode(3);
    t.shape(group, 1, kSquare, "inside", 4000, 0);
    t.walk({ { 200, 220, 0, 20 } });
    ASSERT_GE(t.painter.calls.size(), 2u);
    EXPECT_EQ(t.painter.calls[0].kind, RasterCall::Kind::Layer) << "the group's own bounds miss the rectangles";
    EXPECT_EQ(t.painter.calls[0].blendDepth, 1);
    EXPECT_EQ(t.painter.shapes(), std::vector<std::string> { "inside" });
    // No blend mode was set on this node, so the second entry comes from being inside the blended
    // group.
    EXPECT_EQ(t.painter.shapeOf("inside")->blendDepth, 2) << "inside a blend every node has an entry";
}

// Aborts the player's content while drawing one node.
struct AbortingDrawer : RectangleDrawer {
    NodeShape draw(SObject* node, const TransformState& state, RenderRaster& raster, bool hitTestOnly) override
    {
        // The abort is raised before the base class builds the edges, so the walk gets a complete
        // shape back for the victim and must still drop it.
        if (node->name() == victim)
            node->player()->setContentAborted();
        return RectangleDrawer::draw(node, state, raster, hitTestOnly);
    }
    std::string victim;
};

TEST(RenderWalk, AContentAbortStopsTheWalkAfterTheCurrentNode)
{
    // The fixture's walk() uses the fixture's own drawer and painter, so its steps are repeated
    // here with local ones. The painter is given the same drawer because it looks up the names of
    // shapes there.
    RenderFixture t;
    AbortingDrawer drawer;
    drawer.victim = "b";
    t.player->displayTree().drawer = &drawer;
    RecordingRaster painter(&drawer, RenderFixture::kAntialias);
    t.shape(nullptr, 1, kSquare, "a");
    SObject* b = t.node(nullptr, kCharSprite, 2, kSquare, "b");
    SObject* inside = t.shape(b, 1, kSquare, "inside");
    t.shape(nullptr, 3, kSquare, "c");
    t.list->calcRender();
    painter.setDirtyPixels({ { 0, 300, 0, 200 } });
    RenderPass pass(painter, t.list.get(), &drawer);
    t.root()->renderNode(pass, t.list->rootState(), nullptr);
    EXPECT_EQ(painter.shapes(), std::vector<std::string> { "a" });
    // The drawer counts a node at the start of draw, so a missing count proves that the walk never
    // asked for the child.
    EXPECT_EQ(drawer.draws.count(inside), 0u) << "b's child not visited";
    // The local drawer is destroyed before the fixture, so the tree must stop pointing at it here.
    t.player->displayTree().drawer = &t.drawer;
}

TEST(RenderWalk, ARefusedShapeMarksTheNodeAsDrawingNothing)
{
    RenderFixture t;
    SObject* s = t.shape(nullptr, 1, kSquare, "s");
    // The first addShape lowers the counter from 1 to 0 and returns false; from then on the
    // counter is 0 and shapes are accepted. The second walk therefore draws the node and clears
    // its bit.
    t.painter.refuseShapes = 1;
    t.walk({ { 0, 300, 0, 200 } });
    EXPECT_TRUE(s->drewNothing());
    EXPECT_TRUE(s->flags() & SObject::kRendered);
    t.walk({ { 0, 300, 0, 200 } });
    EXPECT_FALSE(s->drewNothing());
}

TEST(RenderWalk, RenderingUntouchedNodesKeepsTheirSharedAuxiliaryRecord)
{
    // 100 sprites of 100 shapes each: drawn for ten frames, no node gets a
    // record of its own.
    RenderFixture t;
    for (int i = 0; i < 100; ++i) {
        SObject* sprite = t.sprite(nullptr, i + 1, "s");
        // The leaves are 10 pixels wide and high and the last one starts at 2700 / 20 = pixel 135,
        // so every leaf lies on the 300 by 200 screen and is drawn in each frame.
        for (int j = 0; j < 99; ++j)
            t.shape(sprite, j + 1, { 0, 200, 0, 200 }, "leaf", (j % 10) * 300, (i % 10) * 300);
    }
    int32_t nodes = 0, shared = 0;
    // The lambda is handed itself as an argument because it has no name of its own inside its
    // body. The explicit return type lets it call itself before a type could be deduced.
    auto count = [&](auto& self, const SObject* n) -> void {
        ++nodes;
        shared += !n->hasPrivateAux();
        for (const SObject* c = n->firstChild(); c; c = c->nextSibling())
            self(self, c);
    };
    for (int frame = 0; frame < 10; ++frame) {
        // The whole stage is invalidated before each frame so that all leaves are drawn again,
        // which the final count relies on.
        t.list->invalidateAll();
        t.list->render();
    }
    count(count, t.root());
    // One root, 100 sprites and 100 * 99 = 9900 leaves make 10001.
    EXPECT_EQ(nodes, 10001);
    EXPECT_EQ(shared, nodes) << "private records";
    // The recorded calls add up over the ten frames. The sprites have empty bounds and add no
    // shapes, so only the leaves count.
    EXPECT_EQ(t.painter.shapes().size(), 10u * 9900u);
}

} // namespace
