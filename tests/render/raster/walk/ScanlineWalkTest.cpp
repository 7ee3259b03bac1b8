// The scanline walk: fill rules, the order of colours, clip masks, coverage
// of partial pixels and the limits of the colour stack.

#include "render/raster/color/RColor.h"
#include "tests/render/raster/context/RasterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace coreplayer::testing {

namespace {

uint32_t pixelAt(const Target& t, int32_t x, int32_t y)
{
    uint32_t v;
    std::memcpy(&v, t.store.getPixels() + size_t(y) * size_t(t.store.getRowBytes()) + size_t(x) * 4, 4);
    return v;
}

// Shapes made of sub-sample rectangles and polygons, with their colours.
struct Shapes {
    std::deque<render::REdge> edges;
    std::vector<std::unique_ptr<render::RColor>> colours;

    render::RColor* solid(Target& t, uint32_t argb)
    {
        auto c = std::make_unique<render::RColor>();
        render::RColor::setupSolid(*c, nullptr, int32_t((argb >> 16) & 0xff), int32_t((argb >> 8) & 0xff), int32_t(argb & 0xff),
            int32_t(argb >> 24));
        render::RColor::buildCache(*c, &t.context);
        colours.push_back(std::move(c));
        return colours.back().get();
    }

    // A closed polygon (sub-samples) as a chain of edges; 'reverse' traces it
    // the other way round.
    render::REdge* polygon(std::initializer_list<render::SPOINT> points, render::RColor* colour, uint8_t rule, bool reverse = false)
    {
        std::vector<render::SPOINT> p(points);
        if (reverse)
            std::reverse(p.begin(), p.end());
        render::REdge* first = nullptr;
        render::REdge* last = nullptr;
        for (size_t i = 0; i < p.size(); ++i) {
            render::SPOINT a = p[i], b = p[(i + 1) % p.size()];
            if (a.y == b.y)
                continue;
            int8_t direction = a.y < b.y ? 1 : -1;
            if (a.y > b.y)
                std::swap(a, b);
            render::REdge& e = edges.emplace_back(edge(a.x, a.y, b.x, b.y, colour, rule, direction));
            if (last)
                last->next = &e;
            else
                first = &e;
            last = &e;
        }
        return first;
    }

    render::REdge* rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, render::RColor* colour, uint8_t rule = render::REdge::kRuleNonZero,
        bool reverse = false)
    {
        return polygon({ { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } }, colour, rule, reverse);
    }
};

void chain(render::REdge* a, render::REdge* b)
{
    while (a->next)
        a = a->next;
    a->next = b;
}

} // namespace

TEST(ScanlineWalk, TheLaterOfTwoOpaqueShapesShowsWhereBothAreInside)
{
    Target t(20, 10, render::kStoreArgb, 1);
    Shapes s;
    render::RColor* red = s.solid(t, 0xffff0000);
    render::RColor* blue = s.solid(t, 0xff0000ff);
    t.context.addShape(s.rect(0, 0, 12, 10, red, render::REdge::kRuleTwoColour), red, 0, nullptr);
    t.context.addShape(s.rect(8, 0, 20, 10, blue, render::REdge::kRuleTwoColour), blue, 0, nullptr);
    t.context.flush();
    EXPECT_EQ(pixelAt(t, 4, 5), 0xffff0000u);
    EXPECT_EQ(pixelAt(t, 10, 5), 0xff0000ffu);
    EXPECT_EQ(pixelAt(t, 15, 5), 0xff0000ffu);
}

TEST(ScanlineWalk, NonZeroWindingCountsTheDirectionOfEachTrace)
{
    for (bool opposite : { false, true }) {
        Target t(16, 8, render::kStoreArgb, 1);
        Shapes s;
        render::RColor* green = s.solid(t, 0xff00ff00);
        render::REdge* first = s.rect(2, 1, 14, 7, green);
        chain(first, s.rect(2, 1, 14, 7, green, render::REdge::kRuleNonZero, opposite));
        // A horizontal edge is never active: a flat polygon adds nothing.
        chain(first, s.polygon({ { 0, 4 }, { 16, 4 }, { 8, 4 } }, green, render::REdge::kRuleNonZero));
        t.context.addShape(first, green, 0, nullptr);
        t.context.flush();
        EXPECT_EQ(pixelAt(t, 8, 4), opposite ? 0u : 0xff00ff00u) << opposite;
        EXPECT_EQ(pixelAt(t, 1, 4), 0u);
    }
}

TEST(ScanlineWalk, EvenOddLeavesTheDoublyCoveredAreaEmpty)
{
    Target t(20, 10, render::kStoreArgb, 1);
    Shapes s;
    render::RColor* c = s.solid(t, 0xff808080);
    // A figure-of-eight outline: two squares whose overlap is crossed twice.
    render::REdge* first = s.polygon({ { 0, 0 }, { 12, 0 }, { 12, 10 }, { 0, 10 } }, c, render::REdge::kRuleEvenOdd);
    chain(first, s.polygon({ { 8, 0 }, { 20, 0 }, { 20, 10 }, { 8, 10 } }, c, render::REdge::kRuleEvenOdd));
    t.context.addShape(first, c, 0, nullptr);
    t.context.flush();
    EXPECT_EQ(pixelAt(t, 4, 5), 0xff808080u);
    EXPECT_EQ(pixelAt(t, 10, 5), 0u);
    EXPECT_EQ(pixelAt(t, 16, 5), 0xff808080u);
}

// Each sub-row's edges are walked by the loop of the rule they all apply,
// or by the loop that reads each edge's rule where the rules mix: rows with
// even-odd edges only, non-zero edges only, both with a two-colour shape,
// and even-odd edges alone again once the others have ended.
TEST(ScanlineWalk, RowsOfOneRuleAndRowsMixingRulesEachApplyTheirEdgesRule)
{
    for (int32_t size : { 1, 4 }) {
        Target t(60, 32, render::kStoreArgb, size);
        Shapes s;
        render::RColor* grey = s.solid(t, 0xff808080);
        render::RColor* green = s.solid(t, 0xff00ff00);
        render::RColor* blue = s.solid(t, 0xff0000ff);
        // Anti-aliased, the sides lie one sub-sample right of the pixels'
        // so that the rows take the sub-row walk.
        const int32_t shift = size > 1 ? 1 : 0;
        auto box = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, render::RColor* c, uint8_t rule) {
            return s.rect(x0 * size + shift, y0 * size, x1 * size + shift, y1 * size, c, rule);
        };
        // Two overlapping boxes traced the same way round (pixel rows y0..y1).
        auto pair = [&](int32_t x, int32_t y0, int32_t y1, render::RColor* c, uint8_t rule) {
            render::REdge* first = box(x, y0, x + 12, y1, c, rule);
            chain(first, box(x + 8, y0, x + 20, y1, c, rule));
            return first;
        };
        t.context.addShape(pair(0, 0, 6, grey, render::REdge::kRuleEvenOdd), grey, 0, nullptr);
        t.context.addShape(pair(0, 8, 14, green, render::REdge::kRuleNonZero), green, 0, nullptr);
        t.context.addShape(pair(0, 16, 30, grey, render::REdge::kRuleEvenOdd), grey, 0, nullptr);
        t.context.addShape(pair(24, 16, 22, green, render::REdge::kRuleNonZero), green, 0, nullptr);
        t.context.addShape(box(48, 16, 56, 22, blue, render::REdge::kRuleTwoColour), blue, 0, nullptr);
        t.context.flush();
        struct Case {
            int32_t x, y;
            uint32_t pixel;
        };
        const Case cases[] = {
            { 4, 3, 0xff808080u }, { 10, 3, 0u },            // even-odd alone
            { 4, 11, 0xff00ff00u }, { 10, 11, 0xff00ff00u },  // non-zero alone
            { 4, 19, 0xff808080u }, { 10, 19, 0u },          // mixed rows
            { 28, 19, 0xff00ff00u }, { 34, 19, 0xff00ff00u }, { 52, 19, 0xff0000ffu },
            { 10, 26, 0u }, { 16, 26, 0xff808080u }, { 34, 26, 0u },   // even-odd alone again
        };
        for (const Case& c : cases)
            EXPECT_EQ(pixelAt(t, c.x, c.y), c.pixel) << "size " << size << " at " << c.x << "," << c.y;
    }
}

TEST(ScanlineWalk, AMaskedColourPaintsOnlyInsideItsMask)
{
    Target t(20, 10, render::kStoreArgb, 1);
    Shapes s;
    auto mask = std::make_unique<render::RColor>();
    render::RColor::setKind(*mask, render::ColorKind::ClipMask);
    render::RColor::buildCache(*mask, &t.context);
    t.context.addShape(s.rect(5, 0, 15, 10, mask.get()), mask.get(), 1, nullptr);
    render::RColor* red = s.solid(t, 0xffff0000);
    t.context.addShape(s.rect(0, 2, 20, 8, red), red, reinterpret_cast<uintptr_t>(mask.get()), nullptr);
    t.context.flush();
    EXPECT_EQ(pixelAt(t, 2, 5), 0u);
    EXPECT_EQ(pixelAt(t, 10, 5), 0xffff0000u);
    EXPECT_EQ(pixelAt(t, 10, 1), 0u);
    EXPECT_EQ(pixelAt(t, 17, 5), 0u);
}

TEST(ScanlineWalk, HalfTheSubSamplesOfAnOpaqueColourGiveAlpha127)
{
    // Size 4: columns 0 and 1 of the 4 in every sub-row, 8 of 16.
    Target t(4, 2, render::kStoreArgb, 4);
    Shapes s;
    render::RColor* red = s.solid(t, 0xffff0000);
    t.context.addShape(s.rect(2, 0, 10, 8, red), red, 0, nullptr);
    t.context.flush();
    EXPECT_EQ(pixelAt(t, 0, 0) >> 24, 127u);
    EXPECT_EQ(pixelAt(t, 0, 0), 0x7f7f0000u);
    EXPECT_EQ(pixelAt(t, 1, 1), 0xffff0000u);
    EXPECT_EQ(pixelAt(t, 2, 1) >> 24, 127u);
}

TEST(ScanlineWalk, TheColourStackKeepsTheTop23AndTheLastOneReached)
{
    // 30 see-through colours over one pixel, colour i adding i to green.
    struct Expect {
        int32_t antialias;
        int32_t version;
        int32_t depth;   // colours per pixel of the stack
    };
    const Expect kExpect[] = { { 4, 10, 24 }, { 4, 7, 12 }, { 1, 10, 255 } };
    for (const Expect& e : kExpect) {
        Target t(4, 4, render::kStoreArgb, 1);
        t.host.version = e.version;
        t.context.attachTarget(&t.store, nullptr, e.antialias);
        t.context.resetEdges();
        Shapes s;
        std::vector<render::RColor*> colours;
        for (int i = 0; i < 30; ++i) {
            render::RColor* c = s.solid(t, 0x08000000u | uint32_t(i % 8) << 8 | uint32_t(i) << 16);
            t.context.addShape(s.rect(0, 0, 4 * e.antialias, 4 * e.antialias, c), c, 0, nullptr);
            colours.push_back(c);
        }
        // Over the (transparent) target, not over the opaque white that lies
        // below see-through stacks of a first paint.
        t.context.settings().blendWithTarget = true;
        t.context.flush();
        // The expected stack, topmost first, composited bottom up.
        std::vector<render::RColor*> stack;
        for (int i = 29; i >= 0; --i) {
            if (int32_t(stack.size()) < e.depth)
                stack.push_back(colours[size_t(i)]);
            else
                stack.back() = colours[size_t(i)];
        }
        render::RPixel value {};
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            value = render::overPixel((*it)->color, value);
        // The limit changes the result, so the check can tell.
        render::RPixel all {};
        for (render::RColor* c : colours)
            all = render::overPixel(c->color, all);
        if (e.depth < 30) {
            EXPECT_NE(value, all);
        }
        EXPECT_EQ(pixelAt(t, 1, 1), value.toWord()) << e.antialias << " " << e.version;
    }
}

} // namespace coreplayer::testing
