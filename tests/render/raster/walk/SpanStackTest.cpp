// The composite of a pixel's stacks: plain solids under and over colours of
// other kinds, in whole and partial pixels, against the sum of each
// sub-sample's stack composited colour by colour.

#include "render/raster/color/Gradient.h"
#include "render/raster/color/GradientRampCache.h"
#include "render/raster/color/RColor.h"
#include "tests/render/raster/context/RasterTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer::testing {

namespace {

constexpr int32_t kSize = 4;     // sub-samples a pixel, each way
constexpr int32_t kWidth = 8;    // pixels
constexpr int32_t kHeight = 2;

uint32_t pixelAt(const Target& t, int32_t x, int32_t y)
{
    uint32_t v;
    std::memcpy(&v, t.store.getPixels() + size_t(y) * size_t(t.store.getRowBytes()) + size_t(x) * 4, 4);
    return v;
}

// A shape over every sub-row and sub-sample columns x0 .. x1 - 1: a solid,
// or a linear gradient whose ramp is one colour throughout.
struct Layer {
    bool gradient;
    uint32_t argb;
    int32_t x0, x1;
};

struct Scene {
    render::GradientRampCache ramps;
    Target target { kWidth, kHeight, render::kStoreArgb, kSize };
    std::deque<render::REdge> edges;
    std::vector<std::unique_ptr<render::RColor>> colours;
    std::vector<render::RPixel> shown;   // each layer's premultiplied colour

    explicit Scene(const std::vector<Layer>& layers)
    {
        target.host.ramps = &ramps;
        for (const Layer& layer : layers) {
            auto c = std::make_unique<render::RColor>();
            if (layer.gradient) {
                render::GradientRecord record;
                record.count = 2;
                record.ratios[1] = 255;
                record.colors[0] = record.colors[1] = layer.argb;
                render::setupGradient(*c, nullptr, true, 0, 0, render::MATRIX(), record);
            } else {
                render::RColor::setupSolid(*c, nullptr, int32_t((layer.argb >> 16) & 0xff), int32_t((layer.argb >> 8) & 0xff),
                    int32_t(layer.argb & 0xff), int32_t(layer.argb >> 24));
            }
            render::RColor::buildCache(*c, &target.context);
            if (layer.gradient) {
                const uint32_t* ramp = static_cast<const render::GradientData*>(c->kindData)->ramp;
                EXPECT_NE(ramp, nullptr);
                shown.push_back(ramp ? render::RPixel::fromWord(ramp[128]) : render::RPixel {});
            } else {
                shown.push_back(c->color);
            }
            render::REdge& left = edges.emplace_back(edge(layer.x0, 0, layer.x0, kHeight * kSize, c.get(), render::REdge::kRuleNonZero, 1));
            render::REdge& right = edges.emplace_back(edge(layer.x1, 0, layer.x1, kHeight * kSize, c.get(), render::REdge::kRuleNonZero, -1));
            left.next = &right;
            target.context.addShape(&left, c.get(), 0, nullptr);
            colours.push_back(std::move(c));
        }
        target.context.flush();
    }
};

} // namespace

TEST(SpanStack, EachPixelIsTheSumOfItsSubSamplesStacksCompositedInOrder)
{
    const uint32_t opaque = 0xff203040, mist = 0x80c08040, haze = 0x40ffffff, glow = 0x9930c0f0;
    struct Case {
        const char* what;
        std::vector<Layer> layers;   // bottom first
    } cases[] = {
        { "solids over an opaque solid", { { false, opaque, 0, 32 }, { false, mist, 3, 21 }, { false, haze, 6, 30 } } },
        { "a gradient over solids", { { false, opaque, 0, 32 }, { false, mist, 0, 32 }, { true, glow, 5, 27 } } },
        { "solids over a gradient over solids",
            { { false, opaque, 0, 32 }, { false, mist, 2, 30 }, { true, glow, 5, 27 }, { false, haze, 7, 19 }, { false, mist, 9, 25 } } },
        { "gradients with solids between",
            { { false, opaque, 0, 32 }, { true, haze, 1, 31 }, { false, mist, 3, 22 }, { true, glow, 6, 29 }, { false, haze, 10, 14 } } },
        { "an opaque gradient at the bottom",
            { { false, opaque, 0, 32 }, { true, 0xff8040c0, 3, 29 }, { false, mist, 6, 17 }, { true, glow, 9, 26 } } },
        { "solids in a column of their own",
            { { false, opaque, 0, 32 }, { true, glow, 0, 13 }, { false, mist, 13, 14 }, { false, haze, 13, 23 } } },
    };
    for (const Case& c : cases) {
        Scene scene(c.layers);
        // Every sub-sample column's stack composited bottom up, summed over
        // the pixel's sub-samples (every sub-row shows the same stacks).
        for (int32_t px = 0; px < kWidth; ++px) {
            uint32_t sum[4] = {};
            for (int32_t sx = px * kSize; sx < (px + 1) * kSize; ++sx) {
                render::RPixel value {};
                for (size_t i = 0; i < c.layers.size(); ++i)
                    if (sx >= c.layers[i].x0 && sx < c.layers[i].x1)
                        value = render::overPixel(scene.shown[i], value);
                sum[0] += value.blue;
                sum[1] += value.green;
                sum[2] += value.red;
                sum[3] += value.alpha;
            }
            uint32_t expected = 0;
            for (int lane = 0; lane < 4; ++lane)
                expected |= (sum[lane] / kSize) << (8 * lane);
            for (int32_t py = 0; py < kHeight; ++py)
                ASSERT_EQ(pixelAt(scene.target, px, py), expected) << c.what << ": pixel " << px << ", " << py;
        }
    }
}

} // namespace coreplayer::testing
