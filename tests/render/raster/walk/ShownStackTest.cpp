// The walk that follows its shown stack across the changes of the active
// colours paints what the walk that reads the active colours at every span
// paints: random overlapping shapes (see-through and opaque, both rules,
// two-colour shapes whose colours share a layer order, masked shapes, piles
// deeper than the stack limit) at each anti-alias size, and a colour whose
// place among colours of its own layer order depends on colours the shown
// stack does not hold.

#include "render/raster/color/RColor.h"
#include "tests/render/raster/context/RasterTestSupport.h"
#include "tests/render/raster/walk/ZeroedColour.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace coreplayer::testing {

namespace {

constexpr int32_t kWidth = 48, kHeight = 40;

struct Scene {
    std::deque<render::REdge> edges;
    std::vector<std::unique_ptr<ZeroedColour>> colours;
    std::mt19937 random;

    explicit Scene(uint32_t seed) : random(seed) { }

    int32_t below(int32_t n) { return int32_t(random() % uint32_t(n)); }

    render::RColor* colour() { return colours.emplace_back(std::make_unique<ZeroedColour>())->source; }

    render::RColor* solid(Target& t, bool opaque)
    {
        render::RColor* c = colour();
        int32_t alpha = opaque ? 255 : 20 + below(200);
        render::RColor::setupSolid(*c, nullptr, below(256), below(256), below(256), alpha);
        render::RColor::buildCache(*c, &t.context);
        return c;
    }

    render::RColor* mask(Target& t)
    {
        render::RColor* c = colour();
        render::RColor::setKind(*c, render::ColorKind::ClipMask);
        render::RColor::buildCache(*c, &t.context);
        return c;
    }

    // A closed polygon of 3 to 6 random corners (sub-samples).
    render::REdge* polygon(int32_t size, render::RColor* first, render::RColor* second, uint8_t rule)
    {
        int32_t corners = 3 + below(4);
        std::vector<render::SPOINT> p;
        int32_t cx = below(kWidth * size), cy = below(kHeight * size), r = size * (4 + below(20));
        for (int32_t i = 0; i < corners; ++i)
            p.push_back({ cx + below(2 * r + 1) - r, cy + below(2 * r + 1) - r });
        render::REdge* head = nullptr;
        render::REdge* last = nullptr;
        for (size_t i = 0; i < p.size(); ++i) {
            render::SPOINT a = p[i], b = p[(i + 1) % p.size()];
            if (a.y == b.y)
                continue;
            int8_t direction = a.y < b.y ? 1 : -1;
            if (a.y > b.y)
                std::swap(a, b);
            render::REdge& e = edges.emplace_back(edge(a.x, a.y, b.x, b.y, first, rule, direction));
            e.color2 = second;
            if (last)
                last->next = &e;
            else
                head = &e;
            last = &e;
        }
        return head;
    }

    // Shapes of kind 1 after the first mask lie under the last mask; with
    // 'moreMasked', each other shape of kind 4 and above does too 'moreMasked'
    // times in 10, under the last mask or (one time in three) the one before.
    void paint(Target& t, int32_t size, int32_t shapes, int32_t moreMasked = 0)
    {
        render::RColor* lastMask = nullptr;
        render::RColor* earlierMask = nullptr;
        for (int32_t i = 0; i < shapes; ++i) {
            int32_t kind = below(10);
            if (kind == 0) {
                // A mask, and the shapes after it may lie under it.
                earlierMask = lastMask;
                lastMask = mask(t);
                if (render::REdge* e = polygon(size, lastMask, nullptr, render::REdge::kRuleNonZero))
                    t.context.addShape(e, lastMask, 1, nullptr);
                continue;
            }
            render::RColor* c = solid(t, below(4) == 0);
            uintptr_t clip = lastMask && kind == 1 ? reinterpret_cast<uintptr_t>(lastMask) : 0;
            if (lastMask && kind >= 4 && moreMasked > 0 && below(10) < moreMasked)
                clip = reinterpret_cast<uintptr_t>(earlierMask && below(3) == 0 ? earlierMask : lastMask);
            if (kind == 2) {
                // Two colours of one shape, toggled together, of the same
                // layer order or the second above the first.
                render::RColor* other = solid(t, below(2) == 0);
                other->layerOrder = below(2);
                c->next = other;
                if (render::REdge* e = polygon(size, c, other, render::REdge::kRuleTwoColour))
                    t.context.addShape(e, c, clip, nullptr);
                continue;
            }
            uint8_t rule = kind == 3 ? render::REdge::kRuleEvenOdd : render::REdge::kRuleNonZero;
            if (render::REdge* e = polygon(size, c, nullptr, rule))
                t.context.addShape(e, c, clip, nullptr);
        }
        // A pile deeper than the stack limit over one corner.
        for (int32_t i = 0; i < 30; ++i) {
            render::RColor* c = solid(t, false);
            render::REdge* e = &edges.emplace_back(edge(0, 0, 2 * size + i, 12 * size, c, render::REdge::kRuleNonZero, 1));
            e->next = &edges.emplace_back(edge(14 * size + i, 0, 16 * size, 12 * size, c, render::REdge::kRuleNonZero, -1));
            t.context.addShape(e, c, 0, nullptr);
        }
        t.context.flush();
    }
};

std::vector<uint8_t> painted(uint32_t seed, int32_t size, bool follow, int32_t moreMasked = 0)
{
    Target t(kWidth, kHeight, render::kStoreArgb, size);
    t.context.settings().followShownStacks = follow;
    Scene scene(seed);
    scene.paint(t, size, 60, moreMasked);
    const uint8_t* p = t.store.getPixels();
    return std::vector<uint8_t>(p, p + size_t(t.store.getRowBytes()) * kHeight);
}

uint32_t pixelAt(const Target& t, int32_t x, int32_t y)
{
    uint32_t v;
    std::memcpy(&v, t.store.getPixels() + size_t(y) * size_t(t.store.getRowBytes()) + size_t(x) * 4, 4);
    return v;
}

} // namespace

TEST(ShownStack, FollowingTheStackPaintsWhatReadingTheColoursPaints)
{
    for (int32_t size : { 2, 4, 8, 16 }) {
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            std::vector<uint8_t> followed = painted(seed, size, true);
            std::vector<uint8_t> read = painted(seed, size, false);
            ASSERT_EQ(followed, read) << "size " << size << " seed " << seed;
            int32_t inked = 0;
            for (size_t i = 3; i < read.size(); i += 4)
                inked += read[i] != 0;
            EXPECT_GT(inked, kWidth * kHeight / 4) << "size " << size << " seed " << seed;
        }
    }
}

TEST(ShownStack, FollowingTheStackAcrossMaskedColoursPaintsWhatReadingPaints)
{
    // Most shapes under masks: masked colours, opaque and see-through, enter
    // and leave inside and outside their masks, between and across the
    // masks' own changes, with unmasked colours over and under them.
    for (int32_t moreMasked : { 5, 9 }) {
        for (int32_t size : { 2, 4, 16 }) {
            for (uint32_t seed = 1; seed <= 16; ++seed) {
                std::vector<uint8_t> followed = painted(seed, size, true, moreMasked);
                std::vector<uint8_t> read = painted(seed, size, false, moreMasked);
                ASSERT_EQ(followed, read) << "masked " << moreMasked << " size " << size << " seed " << seed;
            }
        }
    }
}

TEST(ShownStack, AColourOfTheSameLayerOrderTakesItsPlaceFromTheWholeList)
{
    // Opaque 'a' and see-through 'b' of one shape share a layer order; 'b'
    // comes after 'a' in the list when 'a' is the last colour (x < 32
    // sub-samples) and before it when an earlier shape's colour lies below
    // (x >= 32). Both times the shown stack is 'a' alone as 'b' enters.
    std::vector<uint8_t> pictures[2];
    for (bool follow : { true, false }) {
        Target t(16, 4, render::kStoreArgb, 4);
        t.context.settings().followShownStacks = follow;
        Scene s(1);
        render::RColor* under = s.solid(t, false);
        render::RColor* a = s.solid(t, true);
        render::RColor* b = s.solid(t, false);
        a->next = b;
        auto rect = [&](int32_t x0, int32_t x1, render::RColor* c) {
            render::REdge* e = &s.edges.emplace_back(edge(x0, 0, x0, 16, c, render::REdge::kRuleNonZero, 1));
            e->next = &s.edges.emplace_back(edge(x1, 0, x1, 16, c, render::REdge::kRuleNonZero, -1));
            return e;
        };
        t.context.addShape(rect(32, 64, under), under, 0, nullptr);
        render::REdge* shape = rect(0, 64, a);
        shape->next->next = rect(8, 16, b);
        shape->next->next->next->next = rect(40, 48, b);
        t.context.addShape(shape, a, 0, nullptr);
        // Thin see-through strips on top make the walk show its stack
        // between the changes, so that it learns them and then meets them
        // again in later sub-rows.
        render::RColor* top = s.solid(t, false);
        render::REdge* strips = rect(2, 3, top);
        render::REdge* last = strips->next;
        for (int32_t x : { 10, 20, 22, 34 }) {
            last->next = rect(x, x + 1, top);
            last = last->next->next;
        }
        t.context.addShape(strips, top, 0, nullptr);
        t.context.flush();
        EXPECT_EQ(pixelAt(t, 3, 1), pixelAt(t, 1, 1)) << follow;
        EXPECT_NE(pixelAt(t, 11, 1), pixelAt(t, 9, 1)) << follow;
        const uint8_t* p = t.store.getPixels();
        pictures[follow] = std::vector<uint8_t>(p, p + size_t(t.store.getRowBytes()) * 4);
    }
    EXPECT_EQ(pictures[0], pictures[1]);
}

} // namespace coreplayer::testing
