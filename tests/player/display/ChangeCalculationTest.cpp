// The change calculation before a render: what a change invalidates, what
// it rebuilds, and that an unchanged frame costs nothing.

#include "player/display/list/DisplayList.h"
#include "player/display/surface/CachedSurface.h"
#include "player/display/surface/RenderSurface.h"
#include "tests/player/display/RenderFixture.h"

#include <gtest/gtest.h>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

// The members run xmin, xmax, ymin, ymax, in twips.
const render::SRECT kSquare { 0, 400, 0, 400 };   // 20 pixels

// Two rounds on one node, a move and then a hide. A move has to erase the old place and paint the
// new one, while hiding has nothing new to paint, so the second round expects one rectangle.
TEST(ChangeCalculation, MovingInvalidatesTheOldAndNewAreasAndHidingOnlyTheOld)
{
    RenderFixture t;
    SObject* s = t.shape(nullptr, 1, kSquare, "s");
    // The first render gives the node a drawn place. Without it there would be no old area for the
    // move to invalidate.
    t.list->render();
    ASSERT_TRUE(s->flags() & SObject::kRendered);
    EXPECT_EQ(s->drawnBounds.r, drawnOf(kSquare));

    // The matrix is written in place, so modify has to announce the change. 4000 twips is 200
    // pixels, ten times the square's width, so the old and new areas stay apart and are listed as
    // two rectangles, the old one first.
    s->matrix().tx = 4000;
    s->modify(SObject::kChanged);
    t.list->calcRender();
    const render::SRECT moved = drawnOf({ 4000, 4400, 0, 400 });
    EXPECT_EQ(t.dirty(), (std::vector<render::SRECT> { grown(drawnOf(kSquare)), grown(moved) }));
    EXPECT_EQ(s->drawnBounds.r, moved);
    EXPECT_FALSE(s->flags() & SObject::kChangeBits);

    // This render uses up the two areas of the move; the single rectangle expected below depends
    // on starting from an empty list.
    t.list->render();
    s->clearFlags(SObject::kVisible);
    s->modify(SObject::kChanged);
    t.list->calcRender();
    EXPECT_EQ(t.dirty(), std::vector<render::SRECT> { grown(moved) }) << "hidden: only where it was";
}

TEST(ChangeCalculation, AParentsMatrixRebuildsEveryDescendantAndNothingElse)
{
    RenderFixture t;
    SObject* p = t.sprite(nullptr, 1, "p");
    SObject* a = t.shape(p, 1, kSquare, "a");
    SObject* inner = t.sprite(p, 2, "inner");
    SObject* b = t.shape(inner, 1, kSquare, "b", 800, 0);
    SObject* other = t.shape(nullptr, 2, kSquare, "other", 0, 2000);
    t.list->render();
    // The counts of the first render are dropped, so the map below holds just what the parent's
    // change caused.
    t.drawer.clearCounts();

    p->matrix().ty = 1000;
    p->modify(SObject::kChanged);
    t.list->calcRender();
    // Comparing the whole map checks three things at once: the grandchild is reached through the
    // inner sprite, no node is freed twice, and the sibling outside the parent is absent.
    EXPECT_EQ(t.drawer.frees, (std::map<const SObject*, int> { { p, 1 }, { a, 1 }, { inner, 1 }, { b, 1 } }));
    EXPECT_EQ(a->drawnBounds.r, drawnOf({ 0, 400, 1000, 1400 }));
    // The shape keeps its own 800 across and takes the parent's 1000 down: 0..400 becomes
    // 800..1200 and 1000..1400.
    EXPECT_EQ(b->drawnBounds.r, drawnOf({ 800, 1200, 1000, 1400 }));
    EXPECT_EQ(other->drawnBounds.r, drawnOf({ 0, 400, 2000, 2400 })) << "untouched";
    for (SObject* n : { p, a, inner, b })
        EXPECT_FALSE(n->flags() & SObject::kChangeBits) << n->name();
}

TEST(ChangeCalculation, AFrameWithoutChangesInvalidatesAndDrawsNothing)
{
    RenderFixture t;
    t.shape(nullptr, 1, kSquare, "s");
    t.shape(nullptr, 2, kSquare, "u", 2000, 0);
    t.list->render();
    EXPECT_EQ(t.painter.shapes(), (std::vector<std::string> { "s", "u" }));
    t.painter.calls.clear();
    t.drawer.clearCounts();
    const size_t attached = t.painter.attached.size();

    // A requested full update still finds no dirty rectangle, so the render attaches no painter
    // and makes no draw call.
    t.list->requestFullUpdate();
    t.list->render();
    EXPECT_TRUE(t.painter.calls.empty());
    EXPECT_EQ(t.painter.attached.size(), attached) << "no dirty rectangle to draw";
    EXPECT_TRUE(t.drawer.draws.empty());
    EXPECT_TRUE(t.drawer.frees.empty());
}

// A node's own cached surface in 3D whose content the test decides.
struct Fake3DSurface final : RenderSurface, CachedSurface {
    Fake3DSurface() : RenderSurface(nullptr, nullptr) { setThreeDFlags(0x2); }
    // One object plays both roles, so the surface hands itself out as its own cached content.
    CachedSurface* cached() override { return this; }
    bool uses3D() const override { return true; }
    bool used3DBefore() const override { return true; }
    bool is3DLayer() const override { return false; }
    bool drawsChildren() const override { return true; }
    bool hasPhases() const override { return false; }
    bool flatPhase() const override { return true; }
    bool cachesAsBitmap() const override { return false; }
    bool has3DData() const override { return true; }
    render::ColorTransform childColorTransform() const override { return render::ColorTransform(); }
    render::SPOINT layerOrigin() const override { return { 0, 0 }; }
    // The answer is whatever the test put in the switch, regardless of the node and matrix passed
    // in.
    bool calcChanges(SObject*, const render::MATRIX&, bool) override
    {
        ++asked;
        return changed;
    }
    bool pending() const override { return false; }
    void clearPending() override { ++cleared; }
    void emptyPendingArea() override { }
    void releaseStores() override { }
    void updateRegion(RenderSurface*) override { ++regions; }
    SubsampleRect projectionClip() const override { return SubsampleRect::empty(); }
    // Answers true without painting, so a shape seen by the painter afterwards could only come
    // from the children.
    bool updateCached(SObject*, const TransformState&, RenderRaster&) override
    {
        ++drawnFromCache;
        return true;
    }
    void update() override { }
    TransformState prePassState() const override { return TransformState(); }

    bool changed = false;
    int asked = 0;
    int cleared = 0;
    int regions = 0;
    int drawnFromCache = 0;
};

TEST(ChangeCalculation, ACachedSurfaceThatSeesNoChangeEndsTheWalkBelowItsNode)
{
    RenderFixture t;
    SObject* p = t.sprite(nullptr, 1, "p");
    SObject* a = t.shape(p, 1, kSquare, "a");
    auto* surface = new Fake3DSurface();
    p->setCacheSurface(surface);
    // Drops the reference held since creation. The node's own reference keeps the surface alive,
    // which the raw pointer used below relies on.
    surface->release();
    t.player->displayTree().hasCachedSurfaceContent = true;
    t.list->render();
    t.drawer.clearCounts();
    // The first render has already called the surface, so the counters restart here.
    surface->asked = surface->cleared = surface->regions = surface->drawnFromCache = 0;

    // A change of the node itself would rebuild its subtree; the surface
    // says its content is the same.
    p->modify(SObject::kChanged);
    // The surface is asked once and says no: neither the sprite nor its child is freed and nothing
    // becomes dirty, yet the node's change bits are still cleared.
    t.list->calcRender();
    EXPECT_EQ(surface->asked, 1);
    EXPECT_TRUE(t.drawer.frees.empty());
    EXPECT_TRUE(t.dirty().empty());
    EXPECT_FALSE(p->flags() & SObject::kChangeBits);

    // The same change with the opposite answer now rebuilds the node and its child.
    surface->changed = true;
    p->modify(SObject::kChanged);
    t.list->calcRender();
    EXPECT_EQ(t.drawer.frees, (std::map<const SObject*, int> { { p, 1 }, { a, 1 } }));
    EXPECT_EQ(surface->regions, 1) << "the surface brings its region up to date";
    EXPECT_EQ(surface->cleared, 1);

    // Drawn from its surface: the node adds no edges and its children are not visited.
    t.painter.calls.clear();
    t.walk({ { 0, 300, 0, 200 } });
    EXPECT_EQ(surface->drawnFromCache, 1);
    EXPECT_TRUE(t.painter.shapes().empty());
    EXPECT_TRUE(p->flags() & SObject::kRendered);
}

} // namespace
