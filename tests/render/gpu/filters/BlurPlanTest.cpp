// The blur and shadow programs' plans without GL: radii, halvings, taps,
// the passes' rectangles and clears, and the bounds each filter gives,
// against the software filters' own bounds.

#include "render/bitmaps/filters/BlurEffect.h"
#include "render/bitmaps/filters/ShadowEffects.h"
#include "render/gpu/filters/BlurProgram.h"
#include "render/gpu/filters/ShadowProgram.h"
#include "tests/render/gpu/filters/PlannedPasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace render::gpu {
namespace {

// Where the last pass lands: the bounds moved by its offset with its quad's size.
SRECT landing(const std::vector<FilterPass>& passes, const SRECT& bounds)
{
    const FilterPass& last = passes.back();
    const int32_t x = bounds.xmin + int32_t(last.offsetX), y = bounds.ymin + int32_t(last.offsetY);
    return {x, x + int32_t(last.dstRect.width()), y, y + int32_t(last.dstRect.height())};
}

std::vector<uint32_t> keysOf(const std::vector<FilterPass>& passes)
{
    std::vector<uint32_t> keys;
    for (const FilterPass& p : passes)
        keys.push_back(p.key);
    return keys;
}

TEST(BlurPlanTest, RadiiHalvingsAndTaps)
{
    // blurX 2 at quality 1 is a radius of exactly 1: none.
    EXPECT_EQ(blurRadius(1, 1.0f, 2, 2, 1, 1).x, 0.0f);
    EXPECT_FLOAT_EQ(blurRadius(1, 1.0f, 2.5, 2, 1, 1).x, 1.25f);
    EXPECT_FLOAT_EQ(blurRadius(3, 2.7f, 9, 1, 2, 1).x, 2.7f * 17 * 0.5f);
    EXPECT_EQ(blurRadius(0, 1.0f, 100, 100, 1, 1).y, 0.0f);
    EXPECT_EQ(blurRadius(1, 1.0f, std::nan(""), 4, 1, 1).x, 0.0f);

    struct Halving {
        float radius, size;
        int32_t count;
        float scale;
    } halvings[] = {
        {4, 100, 0, 1},
        {4.5f, 100, 1, 2},
        {40, 100, 4, 100.0f / 7},   // 100, 50, 25, 13, 7
        {1000, 3, 2, 3},            // 3, 2, 1, and no half pixel
        {1000, 1, 0, 1},
    };
    for (const Halving& h : halvings) {
        SCOPED_TRACE(h.radius);
        const HalvingPlan plan = halvingPlan(h.radius, h.size);
        EXPECT_EQ(plan.count, h.count);
        EXPECT_FLOAT_EQ(plan.scale, h.scale);
    }

    const std::pair<float, int32_t> taps[] = {{0, 0}, {0.5f, 3}, {2, 3}, {2.1f, 5}, {4, 5}, {6, 7}, {6.5f, 9}, {1e9f, 9}};
    for (auto [radius, count] : taps)
        EXPECT_EQ(tapCount(radius), count) << radius;
}

// Over every quality and a range of blurs and image sizes: at most 9 taps,
// folded weights that sum to 1 and offsets inside the taps' reach.
TEST(BlurPlanTest, TapsStayWithinNineAndWeighOne)
{
    for (int32_t quality = 1; quality <= 15; ++quality)
        for (double blur : {1.5, 2.0, 3.0, 4.0, 7.0, 16.0, 64.0, 255.0})
            for (float size : {1.0f, 3.0f, 24.0f, 512.0f}) {
                BlurPasses plan;
                plan.plan(quality, blur, blur, 1, 1, size, size);
                ASSERT_LE(plan.tapsX(), kMaxBlurTaps);
                const TapValues v = tapValues(plan.tapsX(), plan.radii().x, plan.scaleDX(), quality == 1,
                    blurSigma(quality, plan.radii().x));
                if (plan.tapsX() == 0) {
                    EXPECT_EQ(v.count, 0);
                    continue;
                }
                float sum = v.weight[0];
                for (int32_t k = 0; k < v.count / 2; ++k) {
                    sum += 2 * v.weight[size_t(k + 1)];
                    EXPECT_GE(v.offset[size_t(k)], 0.0f);
                    EXPECT_LE(v.offset[size_t(k)], float(2 * k + 2));
                }
                EXPECT_NEAR(sum, 1.0f, 1e-5f) << "quality " << quality << " blur " << blur << " size " << size;
            }
    EXPECT_EQ(tapValues(15, 8, 1, false, 2).count, kMaxBlurTaps);
    // A box of radius 1.5 texels: the centre and one full tap each side,
    // weighing equal.
    const TapValues box = tapValues(3, 1.5f, 1, true, 0);
    EXPECT_FLOAT_EQ(box.weight[0], 1.0f / 3);
    EXPECT_FLOAT_EQ(box.weight[1], 1.0f / 3);
    EXPECT_FLOAT_EQ(box.offset[0], 1.0f);
}

TEST(BlurPlanTest, BlurPasses)
{
    struct Case {
        const char* name;
        int32_t quality;
        double blur;
        float size;
        std::vector<uint32_t> keys;
    } cases[] = {
        {"quality 0: one copy", 0, 30, 24, {260}},
        {"blur 2 at quality 1: no taps", 1, 2, 24, {261, 263, 263, 264}},
        {"blur 4: three taps", 1, 4, 24, {261, 263 + (3 << 16), 263 + (3 << 16), 264}},
        {"blur 16: one halving then five taps", 1, 16, 24, {261, 262, 263 + (5 << 16), 263 + (5 << 16), 264}},
        {"blur 64 at quality 3: five halvings", 3, 64, 24, {261, 262, 262, 262, 262, 262, 263 + (5 << 16), 263 + (5 << 16), 264}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlurEffect effect;
        effect.params() = {c.blur, c.blur, c.quality};
        BlurProgram program(nullptr, effect);
        const FilterRect rect {0, 0, c.size, c.size};
        const std::vector<FilterPass> passes = planned(program, rect, rect);
        EXPECT_EQ(keysOf(passes), c.keys);
        // The bounds are the software filter's, grown on each side and moved
        // back by as much.
        const SRECT bounds {10, 10 + int32_t(c.size), 20, 20 + int32_t(c.size)};
        SRECT software;
        effect.computeBounds(bounds, bounds, software, 1, FilterScale {});
        EXPECT_EQ(landing(passes, bounds), software);
        if (c.quality == 0) {
            EXPECT_EQ(passes[0].dstRect, rect) << "the copy keeps the size";
            continue;
        }
        // The tap passes read inside the frame of the last halving.
        const FilterPass& first = passes[0];
        if (c.keys.size() == 4) {
            EXPECT_EQ(first.dstRect, (FilterRect {16, 16, 16 + c.size, 16 + c.size}));
            EXPECT_EQ(first.outRect, (SRECT {0, int32_t(c.size) + 32, 0, int32_t(c.size) + 32}));
            EXPECT_EQ(first.flags, FilterPassFlags::kClear | FilterPassFlags::kClearFrame);
            EXPECT_EQ(first.clearColor[3], 0.0f);
        } else {
            EXPECT_EQ(first.flags, 0) << "the frame follows the last halving";
            EXPECT_EQ(passes[c.keys.size() - 4].dstRect.x0, 16.0f);
        }
        const FilterPass& last = passes.back();
        EXPECT_EQ(last.offsetX, float(software.xmin - bounds.xmin));
        EXPECT_EQ(last.offsetY, float(software.ymin - bounds.ymin));
    }
    // Halvings end per axis: a wide blur along x only halves x.
    BlurEffect wide;
    wide.params() = {40, 1, 1};
    BlurProgram program(nullptr, wide);
    const std::vector<FilterPass> passes = planned(program, {0, 0, 40, 10}, {0, 0, 40, 10});
    ASSERT_EQ(passes.size(), 7u);
    EXPECT_EQ(passes[1].dstRect, (FilterRect {0, 0, 20, 10}));
    EXPECT_EQ(passes[3].dstRect, (FilterRect {16, 16, 21, 26}));
}

ShadowParams shadow(int32_t quality, double blur, double distance, double angle)
{
    ShadowParams p = dropShadowDefaults();
    p.quality = quality;
    p.blurX = p.blurY = blur;
    p.distance = distance;
    p.angle = angle;
    return p;
}

TEST(BlurPlanTest, ShadowPassesAndOffsets)
{
    DropShadowEffect effect;
    effect.params() = shadow(0, 4, 5, 2.5);
    DropShadowProgram program(nullptr, effect);
    const FilterRect rect {0, 0, 20, 12};
    std::vector<FilterPass> passes = planned(program, rect, rect);
    const uint32_t b = ShadowProgram::keyBase(ShadowProgram::shapeOf(effect));
    EXPECT_EQ(keysOf(passes), (std::vector<uint32_t> {b + 267, b + 268, 270, 270, b + 271}))
        << "quality 0 still runs five passes";
    // 5 cos 2.5 = -4.006 and 5 sin 2.5 = 2.99: floored, and y negated on
    // flipped targets (after the floor).
    EXPECT_EQ(program.dx(), -5);
    EXPECT_EQ(program.dy(), -2);
    program.setFlipY(false);
    planned(program, rect, rect);
    EXPECT_EQ(program.dy(), 2);
    program.setFlipY(true);
    passes = planned(program, rect, rect);

    // The copy into the primary texture with its one-pixel frame, clearing
    // as far as the composite reads.
    const FilterPass& copy = passes[0];
    EXPECT_EQ(copy.flags, FilterPassFlags::kClear | FilterPassFlags::kClearFrame | FilterPassFlags::kIntoPrimary);
    EXPECT_EQ(copy.dstRect, (FilterRect {1, 1, 21, 13}));
    EXPECT_EQ(copy.outRect, (SRECT {0, 22, 0, 14}));
    const std::array<int32_t, 4>& m = program.margins();
    EXPECT_EQ(copy.outerRect, (SRECT {0, 22 + m[2], 0, 14 + m[3]})) << "nothing to clear below 0";
    // The composite covers the object and the margins, moved back by the
    // near ones: the software filter's bounds (rows run up here).
    const SRECT bounds {0, 20, 0, 12};
    SRECT software;
    effect.computeBounds(bounds, bounds, software, 1, FilterScale {});
    EXPECT_EQ(m[0], -software.xmin);
    EXPECT_EQ(m[2], software.xmax - 20);
    EXPECT_EQ(m[1], software.ymax - 12);
    EXPECT_EQ(m[3], -software.ymin);
    const FilterPass& composite = passes.back();
    EXPECT_EQ(composite.flags, FilterPassFlags::kTwoTextures);
    EXPECT_EQ(composite.tex0Rect, (FilterRect {1.0f - m[0], 1.0f - m[1], 21.0f + m[2], 13.0f + m[3]}));
    EXPECT_EQ(composite.dstRect.width(), float(software.xmax - software.xmin));
    EXPECT_EQ(composite.dstRect.height(), float(software.ymax - software.ymin));
    EXPECT_EQ(composite.offsetX, float(-m[0]));
    EXPECT_EQ(composite.offsetY, float(-m[1]));

    // No passes for an empty input.
    EXPECT_EQ(program.passCount({0, 0, 0, 12}, {0, 0, 0, 12}), 0);
}

// Inner effects invert the alpha and clear their frames to white, except
// the gradient glow; two-sided kinds grow on every side by the offset too.
TEST(BlurPlanTest, ShadowKindsClearsAndMargins)
{
    struct Case {
        const char* name;
        std::unique_ptr<ShadowEffectBase> effect;
        bool inner;
        float clear;
    };
    std::vector<Case> cases;
    cases.push_back({"outer glow", std::make_unique<GlowEffect>(), false, 0});
    cases.push_back({"inner glow", std::make_unique<GlowEffect>(), true, 1});
    cases.push_back({"inner drop shadow", std::make_unique<DropShadowEffect>(), true, 1});
    cases.push_back({"inner gradient glow", std::make_unique<GradientEffect>(false), true, 0});
    cases.push_back({"inner bevel", std::make_unique<BevelEffect>(), true, 1});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShadowParams& p = c.effect->params();
        p.inner = c.inner;
        p.quality = 2;
        p.blurX = p.blurY = 6;
        ShadowProgram program(nullptr, *c.effect);
        const FilterRect rect {0, 0, 30, 30};
        const std::vector<FilterPass> passes = planned(program, rect, rect);
        // blur 6 at quality 2 halves once: the frame follows pass 2.
        ASSERT_EQ(passes.size(), 6u);
        for (size_t i : {size_t(2), size_t(3)}) {
            EXPECT_TRUE(passes[i].flags & FilterPassFlags::kClear) << i;
            EXPECT_EQ(passes[i].clearColor, (std::array<float, 4> {c.clear, c.clear, c.clear, c.clear})) << i;
        }
    }
    // An outer bevel grows on both sides by the blur and the offset; a drop
    // shadow only towards its offset beyond the blur.
    BevelEffect bevel;
    bevel.params().inner = 0;
    bevel.params().distance = 10;
    DropShadowEffect drop;
    drop.params().distance = 10;
    for (ShadowEffectBase* e : std::initializer_list<ShadowEffectBase*> {&bevel, &drop}) {
        ShadowProgram program(nullptr, *e);
        planned(program, {0, 0, 30, 30}, {0, 0, 30, 30});
        const std::array<int32_t, 4>& m = program.margins();
        if (e == &bevel) {
            EXPECT_EQ(m[0], m[2]);
            EXPECT_EQ(m[1], m[3]);
            EXPECT_GE(m[0], 7 + 2);
        } else {
            EXPECT_EQ(m[0], 0) << "the shadow falls right and down";
            EXPECT_GT(m[2], 7);
        }
    }
}

TEST(BlurPlanTest, AGradientWithoutColoursGetsOneTransparentEntry)
{
    GradientEffect effect(true);
    effect.record().count = 0;
    ShadowProgram program(nullptr, effect);
    planned(program, {0, 0, 8, 8}, {0, 0, 8, 8});
    ASSERT_EQ(effect.record().count, 1);
    EXPECT_EQ(effect.record().ratios[0], 255);
    EXPECT_EQ(effect.record().colors[0], 0u);
}

} // namespace
} // namespace render::gpu
