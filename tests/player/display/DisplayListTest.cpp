/*
 * Tests a display list from the marking of dirty areas to the pixels drawn, and the node tree,
 * scale-dependent objects and list registry around it. Dirty rectangles are kept in sub-samples,
 * normally two per pixel along each axis, and are divided by that factor before they reach the
 * painter or the update rectangles. A render begins the context, clears the background, runs the
 * painter under the display lock and ends the context; if the begin is refused, the dirty area
 * stays for the next render. GatedContext stands in for the screen and RecordingPainter notes what
 * the pass hands over. Tests that build nodes need a collector that outlives the list.
 */
#include "base/SpinLock.h"
#include "player/display/character/SCharacter.h"
#include "player/display/context/DisplayGPULock.h"
#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/list/DisplayList.h"
#include "tests/player/display/RenderTestSupport.h"
#include "player/display/list/DisplayListManager.h"
#include "player/display/list/SObject.h"
#include "player/display/surface/RenderSurface.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "tests/gc/collector/CollectorTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace coreplayer;

namespace {

// A software context whose begin can be refused; counts the ends.
class GatedContext final : public DisplayContext {
public:
    GatedContext(base::SpinLock& lock, int32_t w, int32_t h) : DisplayContext(nullptr), m_store(lock, w, h, render::kStoreArgbOpaque) { }
    render::LockablePixelStore* getScreenSurface() override { return &m_store; }
    // Answers from a plain field, so a test can switch the kind between two calculations on the
    // same list.
    DisplayContextKind kind() const override { return reportedKind; }
    bool resizeScreen(int32_t, int32_t) override { return false; }
    void present() override { }
    bool begin(int32_t) override { return allowBegin; }
    void end() override { ++ends; }
    render::LockablePixelStore* createSurface(int32_t, int32_t, int32_t, int32_t) override { return nullptr; }

    // Every pixel of the store, read under a lock.
    std::vector<uint32_t> pixels()
    {
        // Stays empty if the store cannot be locked; callers that loop over the result then
        // compare nothing.
        std::vector<uint32_t> out;
        if (!m_store.lock(nullptr, 0))
            return out;
        for (int32_t y = 0; y < m_store.height(); ++y) {
            // Rows lie getRowBytes() bytes apart, which need not equal width times four, so the
            // address is worked out in bytes before the cast.
            auto* row = reinterpret_cast<const uint32_t*>(m_store.getPixels() + size_t(y) * m_store.getRowBytes());
            out.insert(out.end(), row, row + m_store.width());
        }
        m_store.unlock(false);
        return out;
    }
    void fill(uint32_t colour)
    {
        // The ASSERT macros need a function that returns void, and a failure here leaves fill()
        // but not the test that called it.
        ASSERT_TRUE(m_store.lock(nullptr, 0));
        for (int32_t y = 0; y < m_store.height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(m_store.getPixels() + size_t(y) * m_store.getRowBytes());
            std::fill(row, row + m_store.width(), colour);
        }
        m_store.unlock(false);
    }

    bool allowBegin = true;
    int ends = 0;
    DisplayContextKind reportedKind = DisplayContextKind::Software;

private:
    render::CpuPixelStore m_store;
};

// Records what the pass hands the painter and checks the lock is held.
struct RecordingPainter final : test::RecordingRaster {
    explicit RecordingPainter(DisplayContext& c) : context(c) { }
    void attach(render::LockablePixelStore& store, const render::SRECT& bounds, const render::SRECT* rects, int32_t count, int32_t antialias) override
    {
        RecordingRaster::attach(store, bounds, rects, count, antialias);
        // Accumulates with &&, so a single attach without the lock, or under another reason, keeps
        // the flag false to the end.
        lockHeld = lockHeld && context.lock().isHeldByCurrentThread() && context.lock().reason() == DisplayGPULock::Reason::SoftwareDrawing;
        EXPECT_LE(count, 3);
    }
    DisplayContext& context;
    bool lockHeld = true;
};

// Holds the lock that the contexts' stores refer to; as a fixture member it outlives the contexts
// made in a test body.
struct DisplayListTest : ::testing::Test {
    base::SpinLock storeLock;
};

TEST_F(DisplayListTest, ARefusedBeginKeepsEverythingDirtyAndSkipsEnd)
{
    GatedContext context(storeLock, 16, 8);
    context.fill(0xff123456);
    DisplayList list(nullptr);
    list.setBackgroundColour(0xff00ff00);
    // Attaching the target sizes the surface to the store times the factor, 16x8 by 2 giving
    // 32x16, and marks all of it dirty. That is why no invalidation is needed before the first
    // render.
    list.setRenderTarget(&context);
    EXPECT_EQ(list.surface().bounds(), (render::SRECT { 0, 32, 0, 16 }));

    context.allowBegin = false;
    // With the begin refused, the pass must stop before drawing and must not call end(), as
    // nothing was begun. The dirty rectangle survives whole and the rendering flag is down again.
    list.render();
    EXPECT_EQ(context.ends, 0);
    EXPECT_EQ(list.drawCalls(), 0);
    ASSERT_EQ(list.surface().dirty().count, 1);
    EXPECT_EQ(list.surface().dirty().rects[0], list.surface().bounds());
    EXPECT_FALSE(list.rendering());
    for (uint32_t p : context.pixels())
        ASSERT_EQ(p, 0xff123456u) << "nothing drawn";

    context.allowBegin = true;
    RecordingPainter painter(context);
    list.setPainter(&painter);
    // Nothing was invalidated in between: this render draws what the refused one left behind. The
    // 32x16 sub-samples arrive at the painter as 16x8 pixels.
    list.render();
    EXPECT_EQ(context.ends, 1);
    EXPECT_EQ(list.surface().dirty().count, 0);
    EXPECT_TRUE(list.surface().dirtyUnion().isEmpty());
    EXPECT_EQ(painter.attached, (std::vector<render::SRECT> { { 0, 16, 0, 8 } }));
    EXPECT_TRUE(painter.lockHeld);
    EXPECT_EQ(painter.paints, 1);
    EXPECT_EQ(painter.detaches, 1);
    EXPECT_FALSE(context.lock().isHeldByCurrentThread());
    for (uint32_t p : context.pixels())
        ASSERT_EQ(p, 0xff00ff00u) << "the background fills the dirty area";
    ASSERT_EQ(list.updateRectCount(), 1);
    EXPECT_EQ(list.updateRect(0), (render::SRECT { 0, 16, 0, 8 }));
}

TEST_F(DisplayListTest, DirtyRectanglesReachPixelsByTheAntialiasFactor)
{
    // Edges are divided by the factor and rounded down. With 4, a right edge of 7 becomes 1, while
    // a height of 3 becomes 0 and the rectangle is dropped. With 2, { 4, 12, 0, 2 } becomes { 2,
    // 6, 0, 1 }.
    struct Case { int32_t aa; render::SRECT dirty; std::vector<render::SRECT> drawn; };
    const Case cases[] = {
        { 1, { 3, 9, 2, 5 }, { { 3, 9, 2, 5 } } },
        { 4, { 0, 7, 0, 7 }, { { 0, 1, 0, 1 } } },
        { 2, { 4, 12, 0, 2 }, { { 2, 6, 0, 1 } } },
        // Less than a pixel high: nothing left to draw.
        { 4, { 0, 8, 0, 3 }, {} },
    };
    for (const Case& c : cases) {
        GatedContext context(storeLock, 16, 8);
        DisplayList list(nullptr);
        list.setAntialiasFactor(c.aa);
        list.setRenderTarget(&context);
        // Attaching the target has dirtied the whole surface; without this the case's own
        // rectangle would be lost in it.
        list.surface().clearDirty();
        list.surface().invalidateRect(c.dirty, 0);
        RecordingPainter painter(context);
        list.setPainter(&painter);
        list.render();
        EXPECT_EQ(painter.attached, c.drawn) << "factor " << c.aa;
        EXPECT_EQ(list.updateRectCount(), int32_t(c.drawn.size())) << "factor " << c.aa;
    }
}

TEST_F(DisplayListTest, BackgroundTransparencyAndFocusRectangle)
{
    GatedContext context(storeLock, 12, 12);
    // Starts from a colour that neither clear produces, so a pixel that was not cleared shows up.
    context.fill(0xff0000ff);
    DisplayList list(nullptr);
    list.setTransparent(true);
    list.setRenderTarget(&context);
    list.render();
    for (uint32_t p : context.pixels())
        ASSERT_EQ(p, 0u) << "a transparent list clears to transparent";

    // Background colour 0 on an opaque list: cleared through the store.
    context.fill(0xff0000ff);
    list.setTransparent(false);
    list.setBackgroundColour(0);
    // The first render emptied the dirty region, so the second needs a new invalidation to draw at
    // all.
    list.invalidateAll();
    list.render();
    for (uint32_t p : context.pixels())
        ASSERT_EQ(p, 0u);
}

TEST_F(DisplayListTest, UpdateRectanglesStayFourAndKeepToTheVisibleRect)
{
    DisplayList list(nullptr);
    // Five 10x10 squares, 100 apart. Joining two neighbours gives 110x10 = 1100 pixels for 200
    // wanted, the same waste of 900 for each neighbouring pair, and the first pair is the one
    // joined. The fifth square therefore ends up at index 3.
    for (int i = 0; i < 5; ++i)
        list.addUpdateRect({ i * 100, i * 100 + 10, 0, 10 });
    ASSERT_EQ(list.updateRectCount(), 4);
    // The fifth forced the cheapest merge, of the first two.
    EXPECT_EQ(list.updateRect(0), (render::SRECT { 0, 110, 0, 10 }));
    EXPECT_EQ(list.updateRect(3), (render::SRECT { 400, 410, 0, 10 }));
    list.clearUpdateRects();
    list.setVisibleRect({ 0, 50, 0, 50 });
    // Sticks out of the visible rectangle and is cut back to { 40, 50, 40, 50 }; the next one lies
    // wholly outside and is not stored.
    list.addUpdateRect({ 40, 60, 40, 60 });
    list.addUpdateRect({ 60, 70, 0, 10 });
    ASSERT_EQ(list.updateRectCount(), 1);
    EXPECT_EQ(list.updateRect(0), (render::SRECT { 40, 50, 40, 50 }));
}

TEST_F(DisplayListTest, ComputeUpdateRectsAnswersNonOverlappingPixels)
{
    DisplayList list(nullptr);
    list.surface().setTrackingEnabled(true);
    // The two areas are 800 and 2400 sub-samples, 3200 together, while their common bounds would
    // be 60x60 = 3600. The region therefore keeps them apart although they overlap.
    list.surface().invalidateRect({ 0, 40, 20, 40 }, 0);
    list.surface().invalidateRect({ 20, 60, 0, 60 }, 0);
    ASSERT_EQ(list.surface().dirty().count, 2) << "overlapping, but merging would waste area";
    render::SRECT out[DisplayList::kMaxUpdateRects];
    // Halved, the inputs are { 0, 20, 10, 20 } and { 10, 30, 0, 30 }. The second is cut at y = 10:
    // its top stays alone and the rest joins the first as { 0, 30, 10, 30 }. That covers 800
    // pixels without overlap, against 900 for the common bounds.
    ASSERT_EQ(list.computeUpdateRects(out), 2);
    // In pixels, split so that they no longer overlap (the tie rule).
    EXPECT_EQ(out[0], (render::SRECT { 10, 30, 0, 10 }));
    EXPECT_EQ(out[1], (render::SRECT { 0, 30, 10, 30 }));
    EXPECT_EQ(list.surface().dirty().count, 2) << "asking changes nothing of the dirty region";
}

// Counts its refreshes; clearing the living flag plays an object that has died while the list
// still holds it.
struct Scaled final : ScaleDependentObject {
    bool alive() const override { return living; }
    void refreshForScale(DisplayPainter*, const render::MATRIX&) override { ++refreshes; }
    bool living = true;
    int refreshes = 0;
};

TEST_F(DisplayListTest, ScaleDependentObjectsRefreshWhenTheDeviceScaleChanges)
{
    GatedContext context(storeLock, 8, 8);
    DisplayList list(nullptr);
    list.setRenderTarget(&context);
    Scaled a, b, dead;
    list.addScaleDependent(&a);
    list.addScaleDependent(&b);
    list.addScaleDependent(&dead);
    // Dies after being added, so it still counts as pending. The render drops it without a
    // refresh, and two of the three move to the done set.
    dead.living = false;
    EXPECT_EQ(list.pendingScaleDependents(), 3u);
    list.render();
    EXPECT_EQ(a.refreshes, 1);
    EXPECT_EQ(b.refreshes, 1);
    EXPECT_EQ(dead.refreshes, 0);
    EXPECT_EQ(list.doneScaleDependents(), 2u);
    EXPECT_EQ(list.pendingScaleDependents(), 0u);

    list.invalidateAll();
    list.render();
    EXPECT_EQ(a.refreshes, 1) << "same scale: nothing to redo";

    // b has been refreshed already, so this has to take it out of the done set, the one a scale
    // change goes through again.
    list.removeScaleDependent(&b);
    // Writes straight into the list's stage matrix, doubling both axes. The next render has to
    // notice the new scale by itself.
    render::MATRIX::setScaleFixed(2 * render::MATRIX::kOne, 2 * render::MATRIX::kOne, list.stageMatrix());
    list.invalidateAll();
    list.render();
    EXPECT_EQ(a.refreshes, 2) << "a new device scale re-renders what was done";
    EXPECT_EQ(b.refreshes, 1) << "removed";
}

TEST_F(DisplayListTest, DirectModeCollectsTheBoundsOfVisibleNodes)
{
    // Declared before the list, so it is destroyed after it; the list and its nodes live on this
    // collector.
    auto collector = std::make_unique<KKgc::test::TestCollector>();
    KKgc::GC* gc = collector->get();
    GatedContext context(storeLock, 100, 100);
    context.reportedKind = DisplayContextKind::Direct;
    DisplayList list(nullptr, gc);
    list.setRenderTarget(&context);
    SObject* root = list.root();
    // Device bounds in sub-samples (factor 2).
    auto add = [&](SObject* parent, render::SRECT bounds, bool visible = true) {
        SObject* n = SObject::create(gc, nullptr);
        // Bounds are set by hand, since nothing here draws the nodes; the collecting walk reads
        // them from this field.
        n->drawnBounds = SubsampleRect(bounds);
        if (visible)
            n->setFlags(SObject::kVisible);
        parent->insertChild(n, 1);
        return n;
    };
    list.calcRender();
    ASSERT_EQ(list.directRects().size(), 1u);
    EXPECT_TRUE(list.directRects()[0].isEmpty()) << "no node: one empty rectangle";

    // Walked in tree order: a, a's child, b, c; each grown by the factor and
    // merged into the one before when they touch.
    SObject* a = add(root, { 0, 20, 0, 20 });
    // Growing by 2 gives a { -2, 22, -2, 22 }, this child { 98, 112, -2, 12 }, b { 18, 42, -2, 22
    // } and c { 102, 132, 2, 14 }. None touches the one visited just before, so four entries are
    // stored. The later pass joins a with b to { -2, 42, -2, 22 } and the child with c to { 98,
    // 132, -2, 14 }, then halves them.
    add(a, { 100, 110, 0, 10 });
    add(root, { 20, 40, 0, 20 });
    SObject* hidden = add(root, { 300, 320, 100, 120 }, false);
    add(hidden, { 340, 360, 140, 160 });   // below an invisible node: left out
    add(root, { 104, 130, 4, 12 });
    list.calcRender();
    // Then overlapping pairs merge (the merged-away entry stays, empty) and
    // everything is halved: a with b, a's child with c.
    std::vector<render::SRECT> expected { { -1, 21, -1, 11 }, { 49, 66, -1, 7 }, render::SRECT::empty(), render::SRECT::empty() };
    EXPECT_EQ(list.directRects(), expected);

    // Touching the rectangle before it: merged at once.
    SObject* d = add(root, { 130, 150, 4, 12 });
    list.calcRender();
    ASSERT_EQ(list.directRects().size(), 4u);
    EXPECT_EQ(list.directRects()[1], (render::SRECT { 49, 76, -1, 7 }));
    root->unlinkChild(d);

    // More than 256 rectangles: the result is discarded.
    for (int i = 0; i < 300; ++i)
        add(root, { i * 100, i * 100 + 10, 5000, 5010 });
    // The 300 new nodes lie 90 sub-samples apart and cannot merge, so the limit is passed and even
    // the earlier rectangles are given up.
    list.calcRender();
    EXPECT_TRUE(list.directRects().empty());

    // Not a direct context: nothing is collected.
    context.reportedKind = DisplayContextKind::Software;
    list.calcRender();
    EXPECT_TRUE(list.directRects().empty());
}

TEST_F(DisplayListTest, RelinkGivesEachSubtreeItsDrawingSurface)
{
    auto collector = std::make_unique<KKgc::test::TestCollector>();
    KKgc::GC* gc = collector->get();
    DisplayList list(nullptr, gc);
    SObject* root = list.root();
    SObject* plain = SObject::create(gc, nullptr);
    SObject* in3D = SObject::create(gc, nullptr);
    SObject* under3D = SObject::create(gc, nullptr);
    SObject* deeper = SObject::create(gc, nullptr);
    // The tree is root with plain and in3D, then under3D below in3D and deeper below that. This
    // shows both that siblings are unaffected and that the redirection reaches more than one level
    // down.
    root->insertChild(plain, 1);
    root->insertChild(in3D, 2);
    in3D->insertChild(under3D, 1);
    under3D->insertChild(deeper, 1);
    RenderSurface* own = new RenderSurface(nullptr, nullptr);
    own->setThreeDFlags(0x2);
    in3D->setCacheSurface(own);
    // Drops the creator's reference. The node holds its own from setCacheSurface, which keeps the
    // pointer usable in the checks below.
    own->release();
    SCharacter text(nullptr, 3, kCharEditText, 37);
    deeper->setCharacter(&text, false);

    EXPECT_FALSE(list.clipsText());
    // One walk does three things: it gives each node its surface, makes the list the owner of the
    // cached surface, and finds the edit text on the deepest node, which turns clipsText on.
    list.relinkSurfaces(root);
    EXPECT_EQ(root->surface(), &list.surface());
    EXPECT_EQ(plain->surface(), &list.surface());
    EXPECT_EQ(in3D->surface(), &list.surface()) << "a 3D node itself draws into its parent's surface";
    EXPECT_EQ(under3D->surface(), own) << "its children draw into its own cached surface";
    EXPECT_EQ(deeper->surface(), own);
    EXPECT_EQ(own->owner(), &list);
    EXPECT_EQ(under3D->getDisplayList(), &list);
    EXPECT_TRUE(list.clipsText());
    // The character is a local and is destroyed before the list and the collector, so the node
    // must let go of it first.
    deeper->setCharacter(nullptr, false);
}

TEST(DisplayListRegistry, ChangingTheListsEndsIterations)
{
    DisplayListManager manager;
    DisplayList a(nullptr), b(nullptr), c(nullptr);
    manager.add(&a);
    manager.add(&b);
    {
        // The true registers the iterator with the manager, which lets add and remove end it. An
        // ended iterator answers null until reset() starts it again from the newest list.
        DisplayListIterator it(manager, true);
        EXPECT_EQ(it.next(), &b) << "newest first";
        manager.add(&c);
        EXPECT_EQ(it.next(), nullptr) << "adding ended the iteration";
        it.reset();
        EXPECT_EQ(it.next(), &c);
        manager.remove(&b);
        EXPECT_EQ(it.next(), nullptr) << "removing ended it too";
    }
    // Made when the manager holds c and a, so it already stands on c. b is then put in front of
    // that position and is never visited.
    DisplayListIterator unregistered(manager, false);
    manager.add(&b);
    EXPECT_EQ(unregistered.next(), &c) << "an unregistered iterator is not ended";
    EXPECT_EQ(manager.count(), 3);
    manager.remove(&a);
    // Removing a list that is no longer there does nothing: the count goes from 3 to 2, not to 1.
    manager.remove(&a);
    EXPECT_EQ(manager.count(), 2);
}

TEST(DisplayListNodes, ModifyRequestsAFullUpdateOfTheNodesList)
{
    KKgc::test::TestCollector gc;
    DisplayList list(nullptr, gc.get());
    SObject* root = list.root();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->flags() & SObject::kVisible);
    EXPECT_EQ(root->getDisplayList(), &list);
    EXPECT_EQ(DisplayList::antialiasFactorOfNode(root), 2);

    // Uses up the full update a new list starts with or may have pending, so that the later flag
    // can come from modify() alone.
    list.calcRender();
    EXPECT_FALSE(list.needsFullUpdate());

    SObject* child = SObject::create(gc.get(), nullptr);
    // No relink has run for this child, so it gets its surface by hand; the surface leads to the
    // list.
    child->setSurface(&list.surface());
    root->insertChild(child, 1);
    // One call has to reach three places: the list's full-update flag, the surface's dirty bits
    // and the child-changed flag of the parent. The next calcRender() clears the node flags again.
    child->modify(SObject::kChanged);
    EXPECT_TRUE(list.needsFullUpdate());
    EXPECT_TRUE(list.surface().bitsDirty());
    EXPECT_TRUE(root->flags() & SObject::kChildChanged);
    list.calcRender();
    EXPECT_FALSE(child->flags() & SObject::kChangeBits) << "the change calculation ran";
    EXPECT_FALSE(root->flags() & SObject::kChildChanged);

    // A node in no list and without a player answers 2.
    SObject* loose = SObject::create(gc.get(), nullptr);
    EXPECT_EQ(DisplayList::antialiasFactorOfNode(loose), 2);
    list.setAntialiasFactor(4);
    EXPECT_EQ(DisplayList::antialiasFactorOfNode(child), 4);

    // Teardown of a node that owns the focus rectangle repaints and empties it.
    list.setFocusRect({ 0, 100, 0, 100 }, child);
    // Empties the region, so that a dirty rectangle found at the end must come from the teardown.
    // Tracking is turned on by hand because this list has no render target.
    list.surface().clearDirty();
    list.surface().setTrackingEnabled(true);
    child->release();
    EXPECT_TRUE(list.focusRect().isEmpty());
    EXPECT_EQ(list.focusNodeForDrawing(), nullptr);
    EXPECT_GT(list.surface().dirty().count, 0);
}

} // namespace
