/*
 * Checks how a raster context prepares shapes for painting: it sorts edges into buckets by top
 * row, numbers the shapes, tracks pending bounds and dirty rectangles, and converts between pixels
 * and sub-samples. Attaching a target fixes the clip and the bucket count, resetting the edges
 * empties the buckets, and shapes are added after that; the Target helper does the first two
 * steps. Buckets link the caller's own edge objects, so edges and colours have to stay in place
 * while the context uses them. The last cases cover the memory pool's reuse and the clearing of
 * worker copies.
 */
#include "render/raster/tables/RasterTables.h"
#include "tests/render/raster/context/RasterTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace coreplayer;
using namespace coreplayer::testing;

namespace {

// Which bucket holds 'e', or -1.
int bucketOf(const render::RasterContext& c, const render::REdge& e)
{
    // Bucket 0 stands for the clip's top row, not row 0 of the target. Edges in a bucket are
    // chained through bucketNext, separate from the next link that joins a shape's edges.
    for (int32_t row = 0; row < c.edges().bucketCount; ++row)
        for (const render::REdge* b = c.edges().buckets[row]; b; b = b->bucketNext)
            if (b == &e)
                return row;
    return -1;
}

TEST(RasterContextTest, AttachTargetScalesTheClipAndSizesTheBuckets)
{
    Target t(10, 6, render::kStoreArgb, 4);
    EXPECT_EQ(t.context.target().pixelClip, (render::SRECT { 0, 10, 0, 6 }));
    EXPECT_EQ(t.context.target().clip, (render::SRECT { 0, 40, 0, 24 }));
    // One more than the 24 sub-sample rows, so an edge that starts exactly on the clip's last row
    // still has a bucket.
    EXPECT_EQ(t.context.edges().bucketCount, 25);
    EXPECT_EQ(t.context.target().dirtyCount, 1);
    EXPECT_EQ(t.context.target().dirtyRects[0], t.context.target().clip);
    EXPECT_EQ(t.context.settings().colorsPerPixel, 24);
    EXPECT_NE(t.context.target().pixelBase, nullptr);

    render::SRECT inner { 2, 5, 1, 4 };
    // The content version is picked up when a target is attached: version 10 gave 24 colours per
    // pixel above, and version 7 gives 12 after the next call.
    t.host.version = 7;
    // A size of 0 keeps the current one: the clip still scales by 4, from 2..5 to 8..20 across and
    // from 1..4 to 4..16 down.
    t.context.attachTarget(&t.store, &inner, 0);
    EXPECT_EQ(t.context.target().clip, (render::SRECT { 8, 20, 4, 16 }));
    EXPECT_EQ(t.context.edges().bucketCount, 13);
    EXPECT_EQ(t.context.settings().colorsPerPixel, 12);

    // Starts at x = 20 on a store 10 wide, so nothing is left after clipping. Detaching with a
    // null store leaves an empty clip as well.
    render::SRECT outside { 20, 30, 0, 6 };
    t.context.attachTarget(&t.store, &outside, 0);
    EXPECT_TRUE(t.context.target().clip.isEmpty());

    t.context.attachTarget(nullptr, nullptr, 0);
    EXPECT_TRUE(t.context.target().clip.isEmpty());
}

TEST(RasterContextTest, EdgesLandInTheBucketOfTheirTopRowRelativeToTheClip)
{
    // Pixel clip rows 3..10 at size 2: sub-sample rows 6..20.
    Target t(10, 10, render::kStoreArgb, 2);
    render::SRECT rows { 0, 10, 3, 10 };
    t.context.attachTarget(&t.store, &rows, 0);
    // The new clip changes the row that bucket 0 stands for, so the buckets are reset before any
    // edge goes in.
    t.context.resetEdges();
    render::RColor colour;
    render::RColor::setupSolid(colour, nullptr, 9, 9, 9, 255);
    struct Case {
        int32_t top, bottom, bucket;
    };
    // The bucket is max(top, 6) - 6, so top 13 lands in 7. An edge needs a bottom beyond row 6 and
    // a top no lower than row 20 to be kept.
    const Case cases[] = {
        { -5, 2, -1 },    // entirely above
        { 0, 6, -1 },     // ends on the clip's first row
        { 0, 7, 0 },      // starts above: bucket 0
        { 6, 9, 0 },
        { 13, 15, 7 },
        { 20, 30, 14 },   // starts on the clip's last row
        { 21, 30, -1 },   // starts below
    };
    std::vector<render::REdge> edges;
    for (const Case& c : cases)
        edges.push_back(edge(4, c.top, 4, c.bottom, &colour));
    // Linked in a second pass, because push_back can move the edges while the vector grows and
    // would leave earlier pointers dangling.
    for (size_t i = 0; i + 1 < edges.size(); ++i)
        edges[i].next = &edges[i + 1];
    EXPECT_EQ(t.context.addShape(&edges[0], &colour, 0, nullptr), 1);
    for (size_t i = 0; i < edges.size(); ++i)
        EXPECT_EQ(bucketOf(t.context, edges[i]), cases[i].bucket) << "edge " << cases[i].top << ".." << cases[i].bottom;
    // The edge from -5 to 2 was rejected and does not widen the bounds. Those of kept edges are
    // not cut to the clip, so 0 and 30 lie outside rows 6 to 20.
    EXPECT_EQ(t.context.edges().pendingTop, 0);
    EXPECT_EQ(t.context.edges().pendingBottom, 30);
    EXPECT_TRUE(t.context.edges().hasPendingEdges);
    EXPECT_FALSE(t.context.edges().paintSkip);
    // This asks less than full membership: an edge that starts above the clip sits in bucket 0 and
    // is still reported as not bucketed.
    EXPECT_TRUE(t.context.isBucketed(edges[4]));
    EXPECT_FALSE(t.context.isBucketed(edges[2]));   // its top lies above the clip
    EXPECT_FALSE(t.context.isBucketed(edges[6]));
}

TEST(RasterContextTest, PendingBoundsWidenByAllThreePointsOfAnEdge)
{
    Target t(50, 50, render::kStoreArgb, 1);
    render::RColor colour;
    render::RColor::setupSolid(colour, nullptr, 9, 9, 9, 255);
    render::REdge curve = edge(10, 5, 12, 20, &colour);
    // Replaces the midpoint that the helper sets. The curve itself stays left of x = 30, but the
    // bounds take the control point as it is, which is wider than needed and never too narrow.
    curve.control = { 30, 12 };
    curve.isLine = 0;
    render::REdge line = edge(4, 8, 6, 9, &colour);
    curve.next = &line;
    t.context.addShape(&curve, &colour, 0, nullptr);
    // Left comes from the line's first anchor, right from the curve's control point, and top and
    // bottom from the curve's anchors.
    EXPECT_EQ(t.context.edges().pendingLeft, 4);
    EXPECT_EQ(t.context.edges().pendingRight, 30);
    EXPECT_EQ(t.context.edges().pendingTop, 5);
    EXPECT_EQ(t.context.edges().pendingBottom, 20);
}

TEST(RasterContextTest, AnEdgeWithoutColourAbortsTheContentAndStopsTheShape)
{
    Target t(10, 10, render::kStoreArgb, 1);
    render::RColor colour;
    render::REdge first = edge(1, 1, 1, 5, &colour);
    render::REdge broken = edge(2, 1, 2, 5, nullptr);
    render::REdge after = edge(3, 1, 3, 5, &colour);
    first.next = &broken;
    broken.next = &after;
    // Edges are taken in list order. The first is already in its bucket when the one without a
    // colour ends the walk, and it stays there.
    t.context.addEdges(&first, false);
    EXPECT_EQ(t.host.aborts, 1);
    EXPECT_EQ(bucketOf(t.context, first), 1);
    EXPECT_EQ(bucketOf(t.context, after), -1);
    // The flags keep the values of the reset.
    EXPECT_FALSE(t.context.edges().hasPendingEdges);
    EXPECT_TRUE(t.context.edges().paintSkip);
}

TEST(RasterContextTest, AStoreWithADisplayInterfaceTakesNoEdges)
{
    base::SpinLock lock;
    // Built by hand, since the Target helper makes a plain CPU store. This one reports a display
    // interface, so the context gets no pixel base to draw into.
    DisplayStore store(lock, 8, 8);
    TestHost host;
    render::RasterContext context(&host);
    context.attachTarget(&store, nullptr, 1);
    context.resetEdges();
    EXPECT_EQ(context.target().pixelBase, nullptr);
    render::RColor colour;
    render::RColor::setupSolid(colour, nullptr, 255, 0, 0, 255);
    render::REdge e = edge(1, 1, 1, 5, &colour);
    EXPECT_EQ(context.addShape(&e, &colour, 0, nullptr), 0);
    // Calling the lower step directly has to be refused too, not just the shape call that reports
    // 0.
    context.addEdges(&e, false);
    EXPECT_EQ(bucketOf(context, e), -1);
    EXPECT_FALSE(context.edges().hasPendingEdges);
    EXPECT_EQ(context.edges().layerCounter, 0);
}

TEST(RasterContextTest, LayerOrdersTakeTheShapeNumberAndKeepTheirOwnOrder)
{
    Target t(10, 10, render::kStoreArgb, 1);
    render::RColor a, b;
    render::RColor::setupSolid(a, nullptr, 10, 20, 30, 255);
    render::RColor::setupSolid(b, nullptr, 10, 20, 30, 128);
    // Both fills belong to one shape. Their low bits order them within it, and the shape's number
    // goes into the high 16 bits.
    a.next = &b;
    a.layerOrder = 0x3;
    b.layerOrder = 0x7;
    render::REdge e = edge(1, 1, 1, 5, &a);
    EXPECT_EQ(t.context.addShape(&e, &a, 0, nullptr), 1);
    EXPECT_EQ(a.layerOrder, 0x00000003);
    EXPECT_EQ(b.layerOrder, 0x00000007);
    // Moves the counter on by one step of 0x10000 without a shape. The first shape took 0 and left
    // 0x10000, so the next one gets 0x20000 and leaves 0x30000.
    t.context.nextLayer(nullptr);
    EXPECT_EQ(t.context.addShape(&e, &a, 1, nullptr), 1);
    EXPECT_EQ(a.layerOrder, 0x00020003);
    EXPECT_EQ(b.layerOrder, 0x00020007);
    EXPECT_EQ(a.clipValue, 1u);
    EXPECT_EQ(t.context.edges().layerCounter, 0x30000);
}

TEST(RasterContextTest, AShapeOfTransparentSolidsIsNotAdded)
{
    Target t(10, 10, render::kStoreArgb, 1);
    render::RColor clear1, clear2, visible;
    // A freshly made source is a solid with alpha 0. When the whole chain is like that, the shape
    // is refused and uses up no number.
    clear1.next = &clear2;   // zero-filled solids: alpha 0
    render::REdge e = edge(1, 1, 1, 5, &clear1);
    EXPECT_EQ(t.context.addShape(&e, &clear1, 0, nullptr), 0);
    EXPECT_EQ(t.context.edges().layerCounter, 0);
    EXPECT_EQ(bucketOf(t.context, e), -1);

    // Alpha 1 is enough, and it may sit anywhere in the chain: here the third source makes the
    // shape count.
    render::RColor::setupSolid(visible, nullptr, 0, 0, 0, 1);
    clear2.next = &visible;
    EXPECT_EQ(t.context.addShape(&e, &clear1, 0, nullptr), 1);
    EXPECT_EQ(t.context.edges().layerCounter, 0x10000);
}

TEST(RasterContextTest, DirtyRectanglesKeepThreeScaledAndTestOverlap)
{
    Target t(100, 100, render::kStoreArgb, 2);
    const render::SRECT rects[5] = { { 0, 10, 0, 10 }, { 20, 30, 20, 30 }, { 40, 50, 0, 5 }, { 60, 70, 60, 70 }, { 80, 90, 80, 90 } };
    // The last two rectangles are dropped, not merged into the third, so an area they cover no
    // longer counts as dirty.
    t.context.setDirtyRects(rects, 5);
    ASSERT_EQ(t.context.target().dirtyCount, 3);
    EXPECT_EQ(t.context.target().dirtyRects[1], (render::SRECT { 40, 60, 40, 60 }));
    struct Case {
        render::SRECT r;
        bool hit;
    };
    // Queries are in sub-samples. The first rectangle is stored as 0..20 both ways, and its far
    // sides are exclusive, so a query starting at x = 20 misses it.
    const Case cases[] = {
        { render::SRECT {}, false },
        { { 5, 8, 5, 8 }, true },
        { { 20, 30, 0, 10 }, false },     // shares only the first one's right side
        { { 59, 70, 59, 70 }, true },     // corner of the second
        { { 120, 130, 120, 130 }, false }, // where the fourth would be
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.context.intersectsDirtyRects(c.r), c.hit) << c.r.xmin << "," << c.r.ymin;
}

TEST(RasterContextTest, PointsScaleAndUnscaleBySize)
{
    struct Case {
        int32_t size;
        render::SPOINT in, out;
    };
    // Unscaling is a right shift and rounds down, also for negative values: at size 2, -7 becomes
    // -4, and at size 4 it becomes -2.
    const Case cases[] = {
        { 1, { 13, -7 }, { 13, -7 } },
        { 2, { 13, -7 }, { 6, -4 } },
        { 3, { 13, -7 }, { 13, -7 } },   // no shift for other sizes
        { 4, { 13, -7 }, { 3, -2 } },
        { 8, { 64, -64 }, { 8, -8 } },
        { 16, { 255, 17 }, { 15, 1 } },
    };
    for (const Case& c : cases) {
        Target t(4, 4, render::kStoreArgb, c.size);
        render::SPOINT p = c.in;
        t.context.unscalePoint(p);
        EXPECT_EQ(p, c.out) << "size " << c.size;
        // Scaling multiplies by whatever the size is, 3 included, so at that size unscaling does
        // not undo it.
        render::SPOINT q { 3, -5 };
        t.context.scalePointToSubsamples(q);
        EXPECT_EQ(q, (render::SPOINT { 3 * c.size, -5 * c.size }));
    }
}

TEST(RasterContextTest, UnscaleMatrixUsesThePlayersMatrixForm)
{
    Target t(4, 4, render::kStoreArgb, 4);
    render::MATRIX m;
    // Fixed point with 0x10000 as one: 2.0 divided by size 4 is 0.5, or 0x8000. The translation is
    // divided by the same 4.
    m.fx = { 0x20000, 0, 0, 0x10000 };
    m.tx = 400;
    m.ty = -80;
    render::MATRIX out;
    t.context.unscaleMatrix(m, out);
    EXPECT_FALSE(out.isFloat());
    EXPECT_EQ(out.fx.a, 0x8000);
    EXPECT_EQ(out.fx.d, 0x4000);
    EXPECT_EQ(out.tx, 100);
    EXPECT_EQ(out.ty, -20);

    // The host is asked on each call, so the output switches to floats without attaching the
    // target again.
    t.host.floatMatrices = true;
    t.context.unscaleMatrix(m, out);
    EXPECT_TRUE(out.isFloat());
    EXPECT_EQ(out.fl.a, 0.5f);
    EXPECT_EQ(out.fl.d, 0.25f);

    Target one(4, 4, render::kStoreArgb, 1);
    render::MATRIX same = m;
    one.context.unscaleMatrixInPlace(same);
    EXPECT_TRUE(render::MATRIX::equalsFixed(same, m, 0));
}

TEST(RasterContextTest, HitTestOfASquareOfNonZeroEdges)
{
    render::RColor colour;
    render::RColor::setupSolid(colour, nullptr, 0, 0, 0, 255);
    // Opposite directions let the winding sum return to 0 beyond the square, where a point has
    // either both edges or neither on one side.
    render::REdge left = edge(10, 10, 10, 20, &colour, render::REdge::kRuleNonZero, 1);
    render::REdge right = edge(20, 10, 20, 20, &colour, render::REdge::kRuleNonZero, -1);
    left.next = &right;
    struct Case {
        render::SPOINT p;
        bool inside;
    };
    const Case cases[] = {
        { { 15, 15 }, true },
        { { 15, 10 }, true },    // top row
        { { 15, 20 }, false },   // bottom row: y equal to the edges' bottom
        { { 5, 15 }, false },
        { { 25, 15 }, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render::RasterContext::hitTestEdges(&left, &colour, c.p), c.inside) << c.p.x << "," << c.p.y;
        // The test uses the colour's inside state while it counts, and has to leave it at 0 or the
        // next query would start from a stale value.
        EXPECT_EQ(colour.inState, 0);
    }
}

TEST(RasterContextTest, BackgroundIsTheFirstShapeAndSwitchesToClearAndBack)
{
    Target t(8, 4, render::kStoreArgb, 2);
    t.context.setBackground(0xff336699u, false, nullptr, 0);
    EXPECT_EQ(t.context.edges().background.kind, render::ColorKind::Solid);
    EXPECT_TRUE(t.context.edges().background.isBuilt());
    EXPECT_EQ(t.context.edges().background.color, render::RPixel::fromWord(0xff336699u));
    EXPECT_EQ(t.context.edges().background.layerOrder, 0);
    EXPECT_EQ(t.context.edges().layerCounter, 0x10000);
    EXPECT_EQ(t.context.edges().backgroundEdges[0].anchor1, (render::SPOINT { 0, 0 }));
    // The background spans the whole 8 by 4 target in sub-samples of size 2, so its right edge
    // ends at 16, 8.
    EXPECT_EQ(t.context.edges().backgroundEdges[1].anchor2, (render::SPOINT { 16, 8 }));
    EXPECT_EQ(bucketOf(t.context, t.context.edges().backgroundEdges[0]), 0);

    t.context.resetEdges();
    t.context.setBackground(0, true, nullptr, 0);
    EXPECT_EQ(t.context.edges().background.kind, render::ColorKind::Clear);
    EXPECT_EQ(t.context.edges().background.savedKind, render::ColorKind::Solid);
    EXPECT_EQ(t.context.edges().layerCounter, 0x10000);   // a clear is not a transparent solid

    t.context.resetEdges();
    // The empty hole is skipped, and the other scales to 2..6 by 2..4, which leaves two edges, the
    // right one with direction -1.
    const render::SRECT holes[2] = { render::SRECT {}, { 1, 3, 1, 2 } };
    t.context.setBackground(0xff000000u, false, holes, 2);
    EXPECT_EQ(t.context.edges().background.kind, render::ColorKind::Solid);
    ASSERT_TRUE(t.context.edges().clearColor);
    EXPECT_EQ(t.context.edges().clearColor->kind, render::ColorKind::Clear);
    ASSERT_EQ(t.context.edges().clearEdges.size(), 2u);
    EXPECT_EQ(t.context.edges().clearEdges[0].anchor1, (render::SPOINT { 2, 2 }));
    EXPECT_EQ(t.context.edges().clearEdges[1].anchor2, (render::SPOINT { 6, 4 }));
    EXPECT_EQ(t.context.edges().clearEdges[1].direction, -1);
    // Background and holes take one number each. The holes come second, so they are ordered above
    // the background they cut into.
    EXPECT_EQ(t.context.edges().layerCounter, 0x20000);
}

TEST(RasterContextTest, ClearAndFilledRectanglesEachMakeOneShape)
{
    Target t(8, 8, render::kStoreArgb, 2);
    const render::SRECT none[1] = { render::SRECT {} };
    // With nothing but empty rectangles there is no shape, and the counter stays put.
    EXPECT_EQ(t.context.addClearRects(none, 1), 0);
    EXPECT_EQ(t.context.edges().layerCounter, 0);

    const render::RasterRectangle rects[2] = { { { 1, 4, 2, 6 } }, { render::SRECT {} } };
    // One call makes one shape: the empty entry adds no edges, the other gives a left and a right
    // edge, and without a stated colour the fill is opaque black.
    t.context.addRectangles(rects, 2);
    ASSERT_EQ(t.context.edges().rectangleColors.size(), 1u);
    const render::RColor& black = *t.context.edges().rectangleColors[0];
    EXPECT_EQ(black.color, (render::RPixel { 0, 0, 0, 255 }));
    EXPECT_TRUE(black.isBuilt());
    ASSERT_EQ(t.context.edges().rectangleEdges.size(), 2u);
    EXPECT_EQ(t.context.edges().rectangleEdges[0].anchor1, (render::SPOINT { 2, 4 }));
    EXPECT_EQ(t.context.edges().rectangleEdges[1].anchor1, (render::SPOINT { 8, 4 }));
    EXPECT_EQ(bucketOf(t.context, t.context.edges().rectangleEdges[1]), 4);
    EXPECT_EQ(t.context.edges().layerCounter, 0x10000);
}

TEST(RasterContextTest, ResetEdgesEmptiesBucketsButKeepsClearState)
{
    Target t(8, 8, render::kStoreArgb, 1);
    render::RColor colour;
    render::RColor::setupSolid(colour, nullptr, 1, 2, 3, 255);
    render::REdge e = edge(1, 2, 1, 6, &colour);
    t.context.addShape(&e, &colour, 0, nullptr);
    t.context.schedule().clearCount = 3;
    t.context.schedule().clearOnce = true;
    t.context.schedule().displayValue = 9;
    // Empties the per-pass state and puts pendingTop at the largest value, so the first edge added
    // will lower it. The clear count and the clear-once flag carry over to the next pass.
    t.context.resetEdges();
    EXPECT_EQ(bucketOf(t.context, e), -1);
    EXPECT_EQ(t.context.edges().layerCounter, 0);
    EXPECT_EQ(t.context.edges().pendingTop, INT32_MAX);
    EXPECT_EQ(t.context.edges().pendingRight, 0);
    EXPECT_EQ(t.context.schedule().displayValue, 0u);
    EXPECT_EQ(t.context.schedule().clearCount, 3);
    EXPECT_TRUE(t.context.schedule().clearOnce);
}

TEST(RasterContextTest, MarkReportsWhetherItWasClear)
{
    TestHost host;
    render::RasterContext context(&host);
    // Sets the mark and reports the change in one call, so a caller that gets false knows it was
    // already set.
    EXPECT_TRUE(context.setMark());
    EXPECT_FALSE(context.setMark());
    context.clearMark();
    EXPECT_TRUE(context.setMark());
}

TEST(RasterPoolTest, AllocationsAreAlignedZeroedAndReusedAfterReset)
{
    render::RasterPool pool(256);
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 40; ++i) {
        auto* p = static_cast<unsigned char*>(pool.allocate(size_t(i % 7) * 9 + 1));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        for (int k = 0; k < (i % 7) * 9 + 1; ++k)
            ASSERT_EQ(p[k], 0);
        // Dirties the memory so that the zero check after the reset cannot pass on bytes that were
        // never touched.
        std::memset(p, 0xab, size_t(i % 7) * 9 + 1);
        blocks.push_back(p);
    }
    EXPECT_GT(pool.blockCount(), 1u);
    void* big = pool.allocate(4096);   // a block of its own
    ASSERT_NE(big, nullptr);
    pool.reset();
    EXPECT_EQ(pool.blockCount(), 1u);
    auto* again = static_cast<unsigned char*>(pool.allocate(17));
    // The pool is back at the start of its first block. Other addresses kept in the list may be
    // gone by now, so they must not be read.
    EXPECT_EQ(again, blocks[0]);
    for (int k = 0; k < 17; ++k)
        EXPECT_EQ(again[k], 0);
}

TEST(RasterPoolTest, RewindKeepsEveryBlockAndHandsTheSameMemoryOutAgain)
{
    render::RasterPool pool(256);
    std::vector<void*> first;
    // Thirty times 48 bytes is 1440, well past one 256-byte block, so the rewind has several
    // blocks to walk through again.
    for (int i = 0; i < 30; ++i)
        first.push_back(pool.allocateUninitialized(48));
    size_t blocks = pool.blockCount();
    EXPECT_GT(blocks, 1u);
    pool.rewind();
    EXPECT_EQ(pool.blockCount(), blocks);
    // The same sequence of sizes yields the same addresses. Unlike a reset, which goes down to one
    // block, this frees nothing, and the memory may still hold old contents.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(pool.allocateUninitialized(48), first[size_t(i)]) << i;
    EXPECT_EQ(pool.blockCount(), blocks);
}

} // namespace

namespace {

TEST(RasterContextTest, AddingAColourAgainForgetsItsWorkerCopiesAndItsMasks)
{
    Target t(8, 8, render::kStoreArgb, 1);
    render::RColor colour, mask, stand;
    render::RColor::setupSolid(colour, nullptr, 1, 2, 3, 255);
    render::RColor::setKind(mask, render::ColorKind::ClipMask);
    colour.workerCopies[0] = &stand;
    mask.workerCopies[0] = &stand;
    render::REdge e = edge(1, 1, 1, 4, &colour);
    // The clip argument carries the mask's address as an integer. Adding the shape clears the
    // worker copies of both colour and mask, since a copy left from an earlier use would paint
    // outdated values.
    t.context.addShape(&e, &colour, reinterpret_cast<uintptr_t>(&mask), nullptr);
    EXPECT_EQ(colour.workerCopies[0], nullptr);
    EXPECT_EQ(mask.workerCopies[0], nullptr);
    EXPECT_EQ(colour.clipValue, reinterpret_cast<uintptr_t>(&mask));
    // Without a copy of its own, a worker gets the shared colour.
    EXPECT_EQ(colour.forWorker(0), &colour);
}

} // namespace
