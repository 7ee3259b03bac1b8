/*
 * Checks how invalidated rectangles are gathered into a list of at most three, how an overlapping
 * pair is recut into bands before drawing, and how a surface clips and filters what it is told.
 * Rectangles enter through a surface or directly through the list, are merged when that saves area
 * or when a fourth would remain, and are then optimised. The list keeps rectangles, areas and
 * count side by side, and they have to stay in step while merging. Fixed cases pin the exact
 * results and order, and a random test checks that no invalidated cell is lost.
 */
#include "player/display/surface/DirtyRects.h"
#include "player/display/surface/RenderSurface.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace coreplayer;

namespace {

// Takes just the first count entries, since the array behind them may hold leftovers.
std::vector<render::SRECT> listed(const DirtyRects& d) { return std::vector<render::SRECT>(d.rects, d.rects + d.count); }

// The steps build on one another in a single list, so each expected result is also the starting
// point of the next. Merging the first rectangle with the fourth covers 300 for an area of 200, a
// waste of 100, and the result takes the first one's place. The fifth then joins it without force:
// 300 + 200 apart, but 450 together.
TEST(DirtyRects, AtMostThreeRemainAndTheFourthForcesTheCheapestMerge)
{
    struct Step { render::SRECT added; std::vector<render::SRECT> after; };
    const Step steps[] = {
        { { 0, 10, 0, 10 }, { { 0, 10, 0, 10 } } },
        { { 100, 110, 0, 10 }, { { 0, 10, 0, 10 }, { 100, 110, 0, 10 } } },
        { { 0, 10, 100, 110 }, { { 0, 10, 0, 10 }, { 100, 110, 0, 10 }, { 0, 10, 100, 110 } } },
        // Forced although the cheapest pair (the first and this one) wastes 100.
        { { 20, 30, 0, 10 }, { { 0, 30, 0, 10 }, { 100, 110, 0, 10 }, { 0, 10, 100, 110 } } },
        // Overlapping the first: merged without force, which saves area.
        { { 5, 25, 5, 15 }, { { 0, 30, 0, 15 }, { 100, 110, 0, 10 }, { 0, 10, 100, 110 } } },
        // Overlapping the merged rectangle again, inside it: absorbed.
        { { 1, 2, 1, 2 }, { { 0, 30, 0, 15 }, { 100, 110, 0, 10 }, { 0, 10, 100, 110 } } },
    };
    DirtyRects d;
    int n = 0;
    for (const Step& s : steps) {
        d.add(s.added);
        ++n;
        EXPECT_EQ(listed(d), s.after) << "after invalidation " << n;
        // Merging compares stored areas, so an outdated one would make later choices wrong.
        for (int i = 0; i < d.count; ++i)
            EXPECT_EQ(d.areas[i], rectArea(d.rects[i])) << "area " << i << " after " << n;
    }
}

// The two functions differ at the border. Rectangles that share an edge at x = 10 have a touching
// part of 10..10, with no width but not the empty rectangle, while an overlap needs a real area.
TEST(DirtyRects, TouchingPartKeepsSharedEdges)
{
    const render::SRECT a { 0, 10, 0, 10 };
    struct Case { const char* what; render::SRECT b; render::SRECT part; bool overlap; };
    const Case cases[] = {
        { "overlap", { 5, 15, -5, 5 }, { 5, 10, 0, 5 }, true },
        { "shared edge", { 10, 20, 0, 10 }, { 10, 10, 0, 10 }, false },
        { "shared corner", { 10, 20, 10, 20 }, { 10, 10, 10, 10 }, false },
        { "apart", { 11, 20, 0, 10 }, render::SRECT::empty(), false },
        { "empty", render::SRECT::empty(), render::SRECT::empty(), false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(touchingPart(a, c.b), c.part) << c.what;
        EXPECT_EQ(touchingPart(c.b, a), c.part) << c.what << " (swapped)";
        EXPECT_EQ(rectsOverlap(a, c.b), c.overlap) << c.what;
    }
}

TEST(DirtyRects, MergeTieGoesToTheFirstPair)
{
    // (0, 1) and (1, 2) both waste 100: the first pair in order wins.
    DirtyRects d;
    // Three rectangles in a row, then one 1000 below that is costly to join with any of them. The
    // fourth forces the merge: the outer two would waste 300, each neighbouring pair 100.
    for (render::SRECT r : { render::SRECT { 0, 10, 0, 10 }, render::SRECT { 20, 30, 0, 10 }, render::SRECT { 40, 50, 0, 10 }, render::SRECT { 0, 10, 1000, 1010 } })
        d.add(r);
    EXPECT_EQ(listed(d), (std::vector<render::SRECT> { { 0, 30, 0, 10 }, { 40, 50, 0, 10 }, { 0, 10, 1000, 1010 } }));
    // Without force, disjoint rectangles are not merged.
    int32_t count = d.count;
    // A local count is passed because the function can change it; here it answers false and leaves
    // 3.
    EXPECT_FALSE(mergeDirtyRects(false, count, d.rects, d.areas));
    EXPECT_EQ(count, 3);
}

// Two overlapping rectangles are cut at their horizontal edges into three strips, and the middle
// one joins a neighbour so that two remain. For the low bar, joining the bottom covers 100 + 300 =
// 400 and joining the top 360 + 80 = 440, so the bottom wins. The high bar mirrors this.
TEST(DirtyRects, OptimiseSplitsOverlappingPairsIntoBands)
{
    struct Case { const char* what; render::SRECT a, b; render::SRECT outA, outB; };
    const Case cases[] = {
        // A plus sign: both pairings save the same, so the top strip stays
        // alone and the middle band joins the bottom strip.
        { "plus sign tie", { 0, 30, 10, 20 }, { 10, 20, 0, 30 }, { 10, 20, 0, 10 }, { 0, 30, 10, 30 } },
        { "bar low across a tall one", { 0, 10, 0, 20 }, { 0, 30, 10, 12 }, { 0, 10, 0, 10 }, { 0, 30, 10, 20 } },
        // The bottom pairing saves more: top and middle join.
        { "bar high across a tall one", { 0, 10, 0, 20 }, { 0, 30, 8, 10 }, { 0, 30, 0, 10 }, { 0, 10, 10, 20 } },
    };
    for (const Case& c : cases) {
        // The arrays have room for four entries with two in use, and the split writes its result
        // back into them.
        render::SRECT rects[4] = { c.a, c.b };
        int64_t areas[4] = { rectArea(c.a), rectArea(c.b) };
        int32_t count = 2;
        optimizeDirtyRects(count, rects, areas);
        ASSERT_EQ(count, 2) << c.what;
        EXPECT_EQ(rects[0], c.outA) << c.what;
        EXPECT_EQ(rects[1], c.outB) << c.what;
        EXPECT_FALSE(rectsOverlap(rects[0], rects[1])) << c.what;
        // The areas are those of the pair before the split.
        EXPECT_EQ(areas[0], rectArea(c.a)) << c.what;
    }
}

// Every cell of a 96 × 96 grid that an invalidation covered.
class Coverage {
public:
    static constexpr int kSize = 96;
    void mark(const render::SRECT& r)
    {
        // The right and bottom edges are exclusive, so a rectangle without width or height marks
        // nothing. Parts outside the grid are cut off and not checked.
        for (int y = std::max(r.ymin, 0); y < std::min(r.ymax, kSize); ++y)
            for (int x = std::max(r.xmin, 0); x < std::min(r.xmax, kSize); ++x)
                m_cells[y * kSize + x] = true;
    }
    // The first covered cell outside every rectangle, or -1.
    int uncovered(const render::SRECT* rects, int count) const
    {
        for (int i = 0; i < kSize * kSize; ++i) {
            if (!m_cells[i])
                continue;
            // Cells are stored row by row: index 197 is x = 5 in row 2, since 2 * 96 + 5 = 197.
            int x = i % kSize, y = i / kSize;
            bool inside = false;
            for (int k = 0; k < count && !inside; ++k)
                inside = x >= rects[k].xmin && x < rects[k].xmax && y >= rects[k].ymin && y < rects[k].ymax;
            if (!inside)
                return i;
        }
        return -1;
    }

private:
    std::vector<bool> m_cells = std::vector<bool>(kSize * kSize, false);
};

TEST(DirtyRects, TheResultAlwaysCoversEveryInvalidatedArea)
{
    std::mt19937 random(20261217);
    // Starts from -8 and sizes from 0 to 40 also produce rectangles that cross the surface's upper
    // left corner, run past the grid or have no area.
    std::uniform_int_distribution<int> coordinate(-8, 90);
    std::uniform_int_distribution<int> size(0, 40);
    std::uniform_int_distribution<int> howMany(1, 12);
    for (int round = 0; round < 400; ++round) {
        RenderSurface surface(nullptr, nullptr);
        // Setting a store, even a null one, turns tracking on and marks the whole surface dirty.
        // clearDirty has to follow, or the full rectangle would cover everything and the test
        // could not fail.
        surface.setPixelStore(nullptr);
        surface.clearDirty();
        Coverage covered;
        int n = howMany(random);
        for (int i = 0; i < n; ++i) {
            int x = coordinate(random), y = coordinate(random);
            render::SRECT r { x, x + size(random), y, y + size(random) };
            covered.mark(r);
            surface.invalidateRect(r, 0);
            ASSERT_LE(surface.dirty().count, 3);
        }
        // Works on a copy, so coverage can be checked once after merging and again after
        // optimising.
        DirtyRects d = surface.dirty();
        EXPECT_EQ(covered.uncovered(d.rects, d.count), -1) << "round " << round << " after merging";
        optimizeDirtyRects(d.count, d.rects, d.areas);
        EXPECT_EQ(covered.uncovered(d.rects, d.count), -1) << "round " << round << " after optimising";
        // One pair is visited once: two rectangles never overlap afterwards.
        if (d.count == 2) {
            EXPECT_FALSE(rectsOverlap(d.rects[0], d.rects[1])) << "round " << round;
        }
    }
}

TEST(RenderSurface, InvalidationKeepsToTheBoundsAndTheSwitches)
{
    // No store: 2000 × 2000 pixels at anti-alias factor 2.
    RenderSurface surface(nullptr, nullptr);
    // 2000 pixels at 2 sub-samples each make 4000.
    EXPECT_EQ(surface.bounds(), (render::SRECT { 0, 4000, 0, 4000 }));
    EXPECT_EQ(surface.pixelFormat(), RenderSurface::kNoStoreFormat);
    EXPECT_TRUE(surface.cacheDirty());

    surface.invalidateRect({ 0, 10, 0, 10 }, 0);
    EXPECT_EQ(surface.dirty().count, 0) << "tracking is off until a store is set";

    surface.setPixelStore(nullptr);
    EXPECT_TRUE(surface.trackingEnabled());
    EXPECT_EQ(listed(surface.dirty()), (std::vector<render::SRECT> { surface.bounds() })) << "a new store marks all dirty";

    struct Case { const char* what; render::SRECT in; int mode; std::vector<render::SRECT> out; };
    // Growing by two pixels at factor 2 moves each side by 4 sub-samples, so 10..20 becomes 6..24.
    // A rectangle starting exactly at 4000 still leaves a strip without width; one starting at
    // 4001 leaves nothing.
    const Case cases[] = {
        { "inside", { 10, 20, 10, 20 }, 0, { { 10, 20, 10, 20 } } },
        { "grown by two pixels in mode 1", { 10, 20, 10, 20 }, 1, { { 6, 24, 6, 24 } } },
        { "touching the right edge: a zero-width strip", { 4000, 4010, 0, 10 }, 0, { { 4000, 4000, 0, 10 } } },
        { "outside", { 4001, 4010, 0, 10 }, 0, {} },
        { "clipped", { -50, 10, 3990, 4100 }, 0, { { 0, 10, 3990, 4000 } } },
    };
    for (const Case& c : cases) {
        surface.clearDirty();
        surface.invalidateRect(c.in, c.mode);
        EXPECT_EQ(listed(surface.dirty()), c.out) << c.what;
        // No case yields more than one rectangle, so the union is that rectangle, or empty when
        // nothing was recorded.
        render::SRECT expectedUnion = c.out.empty() ? render::SRECT::empty() : c.out[0];
        EXPECT_EQ(surface.dirtyUnion(), expectedUnion) << c.what;
    }

    surface.clearDirty();
    surface.setSuspended(true);
    surface.invalidateRect({ 0, 10, 0, 10 }, 0);
    EXPECT_EQ(surface.dirty().count, 0) << "suspended";
    // Suspension ends before tracking is switched off, so the second zero is due to tracking
    // alone.
    surface.setSuspended(false);
    surface.setTrackingEnabled(false);
    surface.invalidateRect({ 0, 10, 0, 10 }, 0);
    EXPECT_EQ(surface.dirty().count, 0) << "tracking disabled";
}

} // namespace
