// The GPU blur and shadow family against the software filters on the same
// picture. The GPU blur halves the image and blurs with a few taps, so the
// frames are compared by statistics over the filter's output: a mean
// difference per channel of at most 2 and no channel off by more than 32.
// The output bounds must be the software filter's exactly.

#include "render/bitmaps/filters/BlurEffect.h"
#include "render/bitmaps/filters/ShadowEffects.h"
#include "render/gpu/filters/GpuFilterProgram.h"
#include "tests/render/gpu/filters/FilterStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>

namespace render::gpu::filtertest {
namespace {

constexpr int32_t kSide = 128;
constexpr int32_t kImage = 32;
constexpr int32_t kAt = 48;

// An opaque square with a hard edge, a translucent band and a hole: blurs
// spread every kind of edge.
Picture image()
{
    return Picture::of(kImage, kImage, [](int32_t x, int32_t y) -> uint32_t {
        if (x < 6 || y < 6 || x >= 26 || y >= 26)
            return 0;
        if (x >= 13 && x < 17 && y >= 13 && y < 17)
            return 0;
        const uint32_t a = y >= 21 ? 128 : 255;
        return premultiplied(a << 24 | (60 + 6 * uint32_t(x)) << 16 | 200u << 8 | (220 - 5 * uint32_t(y)));
    });
}

struct Stats {
    std::array<double, 4> mean {};
    int32_t max = 0;
    std::string where;
};

// Over the software output's rectangle on the screen.
Stats compare(const std::vector<uint32_t>& software, const std::vector<uint32_t>& gpu, const SRECT& out)
{
    Stats s;
    const int32_t x0 = std::max(0, kAt + out.xmin), x1 = std::min(kSide, kAt + out.xmax);
    const int32_t y0 = std::max(0, kAt + out.ymin), y1 = std::min(kSide, kAt + out.ymax);
    int64_t count = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const uint32_t a = software[size_t(y * kSide + x)], b = gpu[size_t(y * kSide + x)];
            for (int c = 0; c < 4; ++c) {
                const int32_t d = std::abs(int32_t((a >> (8 * c)) & 0xff) - int32_t((b >> (8 * c)) & 0xff));
                s.mean[size_t(c)] += d;
                if (d > s.max) {
                    s.max = d;
                    std::ostringstream w;
                    w << x << "," << y << std::hex << " software " << a << " gpu " << b;
                    s.where = w.str();
                }
            }
            ++count;
        }
    for (double& m : s.mean)
        m /= double(std::max<int64_t>(count, 1));
    return s;
}

// Runs both sides and checks the statistics and the bounds.
void expectClose(FilterEffect& effect, const std::string& name)
{
    SCOPED_TRACE(name);
    const Picture picture = image();
    SRECT out;
    const std::vector<uint32_t> software = softwareFrame(effect, picture, kSide, kAt, &out);
    const std::vector<uint32_t> gpu = gpuFrame(effect, picture, kSide, kAt);
    ASSERT_EQ(gpu.size(), software.size());
    const Stats s = compare(software, gpu, out);
    for (int c = 0; c < 4; ++c)
        EXPECT_LE(s.mean[size_t(c)], 2.0) << "channel " << c;
    EXPECT_LE(s.max, 32) << s.where;
    // The last quad, in GL rows, is the software bounds on the screen.
    const auto* program = dynamic_cast<const GpuFilterProgram*>(effect.gpuProgram());
    ASSERT_NE(program, nullptr);
    const FilterRect& d = program->lastPass().dstRect;
    const SRECT drawn {int32_t(d.x0) - kAt, int32_t(d.x1) - kAt, kSide - int32_t(d.y1) - kAt, kSide - int32_t(d.y0) - kAt};
    EXPECT_EQ(drawn, out);
}

TEST(BlurDiffTest, BlurMatchesTheSoftwareBlur)
{
    for (int32_t quality : {1, 2, 3})
        for (double blur : {0.0, 1.5, 4.0, 16.0, 64.0, 255.0}) {
            if (quality == 1 && blur == 1.5)
                continue; // below: a radius under one pixel
            BlurEffect effect;
            effect.params() = {blur, blur, quality};
            expectClose(effect, "quality " + std::to_string(quality) + " blur " + std::to_string(blur));
        }
    BlurEffect uneven;
    uneven.params() = {24, 3, 2};
    expectClose(uneven, "24 x 3 at quality 2");
}

constexpr double kQuarter = 1.5707963267948966;

// A radius of one pixel or less does not blur on the GPU (blur 1.5 at
// quality 1 is 0.75), where the software blur spreads edges by a pixel:
// the GPU draws the image unchanged at the software bounds.
TEST(BlurDiffTest, ARadiusOfOnePixelOrLessCopies)
{
    BlurEffect effect;
    effect.params() = {1.5, 1.5, 1};
    const Picture picture = image();
    SRECT out;
    softwareFrame(effect, picture, kSide, kAt, &out);
    EXPECT_EQ(out, (SRECT {-1, kImage + 1, -1, kImage + 1}));
    const std::vector<uint32_t> gpu = gpuFrame(effect, picture, kSide, kAt);
    const std::vector<uint32_t> copy = composited(kSide, picture, kAt, kAt);
    ASSERT_EQ(gpu.size(), copy.size());
    EXPECT_EQ(compare(copy, gpu, out).max, 0) << compare(copy, gpu, out).where;
}

struct ShadowCase {
    const char* name;
    FilterId kind;
    int32_t quality = 2;
    double blur = 6;
    bool inner = false;
    bool knockout = false;
    bool hideObject = false;
    bool full = false;
    double distance = 5;
    // Bevels subtract two offset reads, so the GPU's whole-pixel offsets
    // differ twice as much from the software's fractional ones: their
    // cases use offsets along the axes.
    double angle = 0.7;
};

std::unique_ptr<ShadowEffectBase> made(const ShadowCase& c)
{
    std::unique_ptr<ShadowEffectBase> e;
    switch (c.kind) {
    case FilterId::DropShadow:
        e = std::make_unique<DropShadowEffect>();
        break;
    case FilterId::Glow:
        e = std::make_unique<GlowEffect>();
        break;
    case FilterId::Bevel:
        e = std::make_unique<BevelEffect>();
        break;
    default: {
        auto g = std::make_unique<GradientEffect>(c.kind == FilterId::GradientBevel);
        GradientRecord& r = g->record();
        r.count = 3;
        r.ratios[0] = 0;
        r.ratios[1] = 128;
        r.ratios[2] = 255;
        r.colors[0] = 0x00ff0000u;
        r.colors[1] = 0x80ffff00u;
        r.colors[2] = 0xff0000ffu;
        g->buildRamp();
        e = std::move(g);
    }
    }
    ShadowParams& p = e->params();
    p.color = c.kind == FilterId::Glow ? 0xe0ff3000u : 0xc0102080u;
    p.secondColor = 0xff00c040u;
    p.quality = c.quality;
    p.blurX = p.blurY = c.blur;
    p.inner = c.inner;
    p.knockout = c.knockout;
    p.drawObject = !c.hideObject;
    p.fullType = c.full;
    p.distance = c.distance;
    p.angle = c.angle;
    return e;
}

TEST(BlurDiffTest, ShadowsGlowsAndBevelsMatchTheSoftwareFilters)
{
    const ShadowCase cases[] = {
        {"drop shadow", FilterId::DropShadow},
        {"drop shadow at quality 0", FilterId::DropShadow, 0},
        {"drop shadow, quality 1, blur 16", FilterId::DropShadow, 1, 16},
        {"drop shadow, quality 3, blur 40, far", FilterId::DropShadow, 3, 40, false, false, false, false, 20},
        {"inner drop shadow", FilterId::DropShadow, 2, 6, true},
        {"knockout drop shadow", FilterId::DropShadow, 2, 6, false, true},
        {"inner knockout drop shadow", FilterId::DropShadow, 2, 6, true, true},
        {"hidden object: the shadow alone", FilterId::DropShadow, 2, 6, false, false, true},
        {"inner shadow of a hidden object", FilterId::DropShadow, 2, 6, true, false, true},
        {"glow", FilterId::Glow, 2, 6, false, false, false, false, 0},
        {"inner glow", FilterId::Glow, 2, 6, true, false, false, false, 0},
        {"bevel, outer", FilterId::Bevel, 2, 6, false, false, false, false, 4, 0},
        {"bevel, inner", FilterId::Bevel, 2, 6, true, false, false, false, 3, kQuarter},
        {"bevel, full", FilterId::Bevel, 2, 6, false, false, false, true, 4, 0},
        {"knockout bevel", FilterId::Bevel, 1, 4, true, true, false, false, 4, 0},
        {"gradient glow", FilterId::GradientGlow, 2, 6, false, false, false, false, 0},
        {"inner gradient glow", FilterId::GradientGlow, 2, 6, true, false, false, false, 0},
        {"gradient bevel, outer", FilterId::GradientBevel, 2, 6, false, false, false, false, 4, 0},
        {"gradient bevel, inner", FilterId::GradientBevel, 2, 6, true, false, false, false, 3, kQuarter},
        {"gradient bevel, full", FilterId::GradientBevel, 3, 10, false, false, false, true, 4, kQuarter},
    };
    for (const ShadowCase& c : cases) {
        std::unique_ptr<ShadowEffectBase> effect = made(c);
        expectClose(*effect, c.name);
    }
}

// An outer drop shadow of a hidden object without knockout draws the
// shadow alone: the object's middle shows the shadow over the background.
TEST(BlurDiffTest, AHiddenObjectLeavesOnlyItsShadow)
{
    ShadowCase c {"hidden", FilterId::DropShadow, 1, 2};
    c.hideObject = true;
    c.distance = 0;
    std::unique_ptr<ShadowEffectBase> effect = made(c);
    effect->params().color = 0xffff0000u;
    const std::vector<uint32_t> gpu = gpuFrame(*effect, image(), kSide, kAt);
    ASSERT_EQ(gpu.size(), size_t(kSide * kSide));
    EXPECT_EQ(gpu[size_t((kAt + 9) * kSide + kAt + 9)], 0xffff0000u);
}

} // namespace
} // namespace render::gpu::filtertest
