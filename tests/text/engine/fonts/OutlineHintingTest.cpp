// Outline hinting of alignment mode 3 on small outlines in pixels: stems
// snap to pixel boundaries with rounded or thickened widths, each axis has
// its own stem limit, crowded stems are kept apart, untouched points
// follow by interpolation, strokes snap their centre lines, and the
// outline's structure never changes; and rendering under failing memory.

#include "tests/text/engine/fonts/DistanceFieldSupport.h"
#include "tests/text/engine/fonts/FontTestSupport.h"
#include "text/engine/fonts/distance/OutlineHinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace fontengine::distance {
namespace {

using namespace testing;
using fontengine::testing::FailingContext;

std::vector<OutlineElement> hinted(std::vector<OutlineElement> e, double scale,
                                   OutlineKind kind = OutlineKind::Filled, double strokeWidth = 0)
{
    EXPECT_TRUE(hintOutline(systemHeapContext(), e.data(), uint32_t(e.size()), HintingFrame{kind, scale, strokeWidth}));
    return e;
}

// The x (or y) coordinates of an outline's end points.
std::vector<float> xs(const std::vector<OutlineElement>& e)
{
    std::vector<float> v;
    for (const OutlineElement& p : e)
        v.push_back(p.x);
    return v;
}
std::vector<float> ys(const std::vector<OutlineElement>& e)
{
    std::vector<float> v;
    for (const OutlineElement& p : e)
        v.push_back(p.y);
    return v;
}

void expectNear(const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t k = 0; k < actual.size(); ++k)
        EXPECT_NEAR(actual[k], expected[k], 1e-5) << "point " << k;
}

TEST(OutlineHinting, AStemSnapsToPixelBoundariesWithItsWidthRoundedOrThickened)
{
    struct Case {
        float left, right;
        double scale;
        float newLeft, newRight;
    };
    const Case cases[] = {
        {10.3f, 11.6f, 40, 10.5f, 11.5f},  // 1.3 px rounds to 1
        {10.3f, 12.2f, 40, 10.5f, 12.5f},  // 1.9 px rounds to 2
        {10.9f, 13.4f, 40, 10.5f, 13.5f},  // the nearest boundary lies below
        {10.8f, 11.4f, 14, 10.5f, 11.1f},  // 0.6 px at scale 14 stays 0.6
        {10.8f, 11.4f, 22, 10.5f, 11.3f},  // at 22 halfway to a pixel: 0.8
        {10.8f, 11.4f, 30, 10.5f, 11.5f},  // from 30 on a whole pixel
        {10.0f, 16.0f, 40, 10.0f, 16.0f},  // 6 px is wider than 0.125 x 40: no stem
    };
    for (const Case& c : cases)
        for (bool reversed : {false, true}) {
            const auto original = rectangle(c.left, 2, c.right, 30, reversed);
            const auto out = hinted(original, c.scale);
            ASSERT_EQ(out.size(), original.size());
            for (size_t k = 0; k < out.size(); ++k)
                EXPECT_NEAR(out[k].x, original[k].x == c.left ? c.newLeft : c.newRight, 1e-5)
                    << c.left << ".." << c.right << " at " << c.scale << (reversed ? " reversed" : "");
            // The rectangle's top and bottom are 28 px apart: no horizontal stem.
            EXPECT_EQ(ys(out), ys(original));
        }
}

TEST(OutlineHinting, HorizontalStemsHaveTheNarrowerLimit)
{
    // A 4.5 px square at scale 40: within 0.125 x 40 = 5 across x, beyond
    // 0.1 x 40 = 4 across y, so only its sides snap.
    const auto square = hinted(rectangle(10.2f, 20.2f, 14.7f, 24.7f), 40);
    EXPECT_EQ(xs(square), (std::vector<float>{10.5f, 15.5f, 15.5f, 10.5f, 10.5f}));
    EXPECT_EQ(ys(square), ys(rectangle(10.2f, 20.2f, 14.7f, 24.7f)));
    // A bar 1.2 px high snaps in y; its ends, 18 px apart, stay.
    const auto bar = hinted(rectangle(2, 5.2f, 20, 6.4f), 40);
    EXPECT_EQ(ys(bar), (std::vector<float>{5.5f, 5.5f, 6.5f, 6.5f, 5.5f}));
    EXPECT_EQ(xs(bar), (std::vector<float>{2, 20, 20, 2, 2}));
}

TEST(OutlineHinting, CrowdedStemsMoveApartOnePixelAtATime)
{
    // Half-pixel stems (scale 14: widths kept) whose first edges all fall
    // in the same pixel, or in the pixel the one before was moved to.
    struct Case {
        float secondBottom, secondTop;  // the middle stem's extent in y
        std::vector<float> lefts;       // the three first edges after hinting
    };
    const Case cases[] = {
        {2, 30, {10.5f, 11.5f, 12.5f}},     // all side by side: spread out
        {-30, 1.5f, {10.5f, 10.5f, 11.5f}},  // the middle one ends 0.5 below the others: no neighbour
    };
    for (const Case& c : cases) {
        auto e = rectangle(10.1f, 2, 10.6f, 30) + rectangle(10.8f, c.secondBottom, 11.3f, c.secondTop)
                 + rectangle(11.5f, 2, 11.9f, 30);
        const auto out = hinted(e, 14);
        EXPECT_NEAR(out[0].x, c.lefts[0], 1e-5);
        EXPECT_NEAR(out[5].x, c.lefts[1], 1e-5) << c.secondBottom;
        EXPECT_NEAR(out[10].x, c.lefts[2], 1e-5) << c.secondBottom;
        // Widths are the originals (0.5, 0.5, 0.4) at this scale.
        EXPECT_NEAR(out[1].x - out[0].x, 0.5, 1e-5);
        EXPECT_NEAR(out[6].x - out[5].x, 0.5, 1e-5);
        EXPECT_NEAR(out[11].x - out[10].x, 0.4, 1e-5);
    }
}

TEST(OutlineHinting, UntouchedPointsFollowByInterpolation)
{
    // A stem 10.3..11.6 (snapped to 10.5..11.5) standing on a foot that
    // reaches from x = 8 to 14, with a round top whose control point lies
    // halfway across. The foot is a 1 px horizontal stem (2..3 to 2.5..3.5).
    const std::vector<OutlineElement> e = {moveTo(8, 2),      lineTo(14, 2),  lineTo(14, 3),
                                           lineTo(11.6f, 3),  lineTo(11.6f, 20), quadTo(10.95f, 24, 10.3f, 20),
                                           lineTo(10.3f, 3),  lineTo(8, 3),   lineTo(8, 2)};
    const auto out = hinted(e, 40);
    // The foot's ends lie outside the span of the stem's edges: each takes
    // the shift of the nearer one (+0.2 on the left, -0.1 on the right).
    expectNear(xs(out), {8.2f, 13.9f, 13.9f, 11.5f, 11.5f, 10.5f, 10.5f, 8.2f, 8.2f});
    // The round top lies above the foot's two touched rows: their shift.
    expectNear(ys(out), {2.5f, 2.5f, 3.5f, 3.5f, 20.5f, 20.5f, 3.5f, 3.5f, 2.5f});
    // Within the span of its touched neighbours: linear between their moves.
    EXPECT_FLOAT_EQ(out[5].cx, 11.0f);
    EXPECT_FLOAT_EQ(out[5].cy, 24.5f);
    // A contour with no edge of its own (a diamond over the stem) moves
    // with the outline's touched points around it along each axis.
    auto withDot = e + std::vector<OutlineElement>{moveTo(11, 26), lineTo(11.5f, 27), lineTo(11, 28), lineTo(10.5f, 27),
                                                   lineTo(11, 26)};
    const auto dot = hinted(withDot, 40);
    for (size_t k = e.size(); k < withDot.size(); ++k) {
        const double x = withDot[k].x;
        EXPECT_NEAR(dot[k].x, 10.5 + (x - 10.3) / 1.3, 1e-5) << k;  // 10.3 -> 10.5, 11.6 -> 11.5
        EXPECT_NEAR(dot[k].y, withDot[k].y + 0.5, 1e-5) << k;       // above the highest touched point
    }
}

TEST(OutlineHinting, StrokesSnapTheirCentreLinesAndKeepTheirWidth)
{
    // An L of centre lines: a vertical at x = 10.2 and a horizontal at
    // y = 20.3, width 1: edges 9.7 and 19.8 go to 9.5 and 19.5.
    std::vector<OutlineElement> l = {moveTo(10.2f, 2), lineTo(10.2f, 20.3f), lineTo(30, 20.3f)};
    const auto out = hinted(l, 40, OutlineKind::Stroked, 1);
    // The far end and the foot follow: between two touched points at one
    // position, the first one's shift.
    expectNear(xs(out), {10.0f, 10.0f, 29.8f});
    expectNear(ys(out), {1.7f, 20.0f, 20.0f});
    // A width of 2 puts the centre on a pixel boundary.
    const auto wide = hinted({moveTo(5, 5.9f), lineTo(25, 5.9f)}, 40, OutlineKind::Stroked, 2);
    EXPECT_FLOAT_EQ(wide[0].y, 5.5f);
    EXPECT_FLOAT_EQ(wide[1].y, 5.5f);
}

TEST(OutlineHinting, KeepsTheOutlineItsShapeOrLeavesItAlone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<OutlineElement> elements;
        bool changes;
        double scale = 40;
    };
    const Case cases[] = {
        {"empty", {}, false},
        {"a NaN render scale", rectangle(10.3f, 2, 11.6f, 30), false, std::nan("")},
        {"an infinite render scale", rectangle(10.3f, 2, 11.6f, 30), false, inf},
        {"a zero render scale", rectangle(10.3f, 2, 11.6f, 30), false, 0},
        {"a non-finite point", rectangle(10.3f, 2, 11.6f, 30) + std::vector<OutlineElement>{lineTo(nan, 3)}, false},
        {"a curve only", {moveTo(0, 0), quadTo(5, 9, 10, 0), quadTo(5, -9, 0, 0)}, false},
        {"undecided orientation", {moveTo(10.3f, 2), lineTo(10.3f, 30), lineTo(10.3f, 2)}, false},
        {"unknown records and lines before any move",
         {{ElementType(7), 3, 3, 0, 0}, lineTo(10.3f, 2), lineTo(11.6f, 2), lineTo(11.6f, 30), lineTo(10.3f, 30)},
         true},
        {"a stem", rectangle(10.3f, 2, 11.6f, 30), true},
    };
    for (const Case& c : cases) {
        auto out = c.elements;
        EXPECT_TRUE(hintOutline(systemHeapContext(), out.data(), uint32_t(out.size()),
                                HintingFrame{OutlineKind::Filled, c.scale, 0}));
        ASSERT_EQ(out.size(), c.elements.size()) << c.name;
        bool changed = false;
        for (size_t k = 0; k < out.size(); ++k) {
            const bool same = std::memcmp(&out[k], &c.elements[k], sizeof(OutlineElement)) == 0;
            EXPECT_EQ(out[k].type, c.elements[k].type) << c.name;
            if (uint32_t(out[k].type) > uint32_t(ElementType::Quadratic)) {
                EXPECT_TRUE(same) << c.name << ": an unknown record keeps its bytes";
            }
            changed |= !same;
        }
        EXPECT_EQ(changed, c.changes) << c.name;
    }
}

TEST(OutlineHinting, FailingMemoryFailsTheHintingAndClearsTheRender)
{
    auto elements = rectangle(10.3f, 2, 11.6f, 30);
    FailingContext memory;
    memory.failAt = 0;
    auto copy = elements;
    EXPECT_FALSE(hintOutline(memory.get(), copy.data(), uint32_t(copy.size()), HintingFrame{OutlineKind::Filled, 40, 0}));
    EXPECT_EQ(xs(copy), xs(elements));
    // Every allocation of a mode-3 render failing in turn: the image stays
    // clear, or the render completes as without failures; nothing leaks.
    Outline o(rectangle(100, 0, 230, 1000) + rectangle(500, 0, 610, 1000));
    Rasterizer plain;
    Prepared p(plain.r, o.outline);
    RenderParameters params = scaled(30, 0.3, 0.2);
    params.alignmentMode = kAlignHinting;
    params.renderScale = 30;
    Image full(0, 32, 32);
    plain->render(p.p, params, full.image);
    int32_t fullInk = 0;
    for (int k = 0; k < 32 * 32; ++k)
        fullInk += full.image->pixels[k] == 255;
    ASSERT_GT(fullInk, 0);
    bool completed = false;
    for (int64_t n = 0; n < 40 && !completed; ++n) {
        FailingContext failing;
        DistanceFieldRasterizer* r = DistanceFieldRasterizer::create(failing.get(), nullptr);
        ASSERT_TRUE(r);
        failing.failAt = failing.calls + n;
        Image image(0, 32, 32);
        r->render(p.p, params, image.image);
        completed = std::memcmp(image.image->pixels, full.image->pixels, 32 * 32) == 0;
        if (!completed) {
            for (int k = 0; k < 32 * 32; ++k)
                ASSERT_EQ(image.image->pixels[k], 0) << "failing from allocation " << n;
        }
        DistanceFieldRasterizer::destroy(r);
        EXPECT_EQ(failing.live, 0) << n;
    }
    EXPECT_TRUE(completed);
}

} // namespace
} // namespace fontengine::distance
