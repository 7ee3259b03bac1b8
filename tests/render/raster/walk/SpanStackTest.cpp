// The composite of a pixel's stacks: plain solids under and over colours of
// other kinds, in whole and partial pixels, against the sum of each
// sub-sample's stack composited colour by colour; the fold of the plain
// solids against overPixel taken one by one.

#include "render/raster/blend/FilterList.h"
#include "render/raster/color/Gradient.h"
#include "render/raster/color/GradientRampCache.h"
#include "render/raster/color/RColor.h"
#include "render/raster/walk/PlainSolids.h"
#include "tests/render/raster/context/RasterTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <random>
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

// A stack, topmost first, of the colours given bottom first; 'stops' is the
// index (bottom first) of a colour that is not a plain solid (of another
// kind, or a solid with a layer stack), or -1.
struct SolidStack {
    std::vector<std::unique_ptr<render::RColor>> colours;
    std::vector<render::RColor*> topmostFirst;

    SolidStack(const std::vector<render::RPixel>& bottomFirst, int32_t stops, render::ColorKind stopKind)
    {
        for (size_t i = 0; i < bottomFirst.size(); ++i) {
            auto c = std::make_unique<render::RColor>(true);
            c->color = bottomFirst[i];
            if (int32_t(i) == stops && stopKind == render::ColorKind::Solid)
                c->layerStack = new render::FilterList;
            else if (int32_t(i) == stops)
                c->kind = stopKind;
            colours.push_back(std::move(c));
        }
        for (size_t i = colours.size(); i-- > 0;)
            topmostFirst.push_back(colours[i].get());
    }
};

TEST(SpanStack, PlainSolidsFoldAsOverPixelTakenOneByOne)
{
    SimdFlag flag;
    auto reference = [](const SolidStack& s, int32_t from, render::RPixel& value) {
        int32_t next = from;
        for (; next >= 0 && s.topmostFirst[size_t(next)]->kind == render::ColorKind::Solid && !s.topmostFirst[size_t(next)]->layerStack;
             --next)
            value = render::overPixel(s.topmostFirst[size_t(next)]->color, value);
        return next;
    };
    const render::RPixel white { 255, 255, 255, 255 }, clear {}, wide { 0xffff, 0x1234, 0x0100, 0x80ff };
    struct Case {
        const char* what;
        render::RPixel below;
        std::vector<render::RPixel> bottomFirst;   // folded in this order
        int32_t stops;
        render::ColorKind stopKind = render::ColorKind::Gradient;
    } cases[] = {
        { "nothing to fold", white, {}, -1 },
        { "one solid", white, { { 10, 20, 30, 128 } }, -1 },
        { "opaque over see-through", { 1, 2, 3, 4 }, { { 9, 9, 9, 9 }, { 200, 100, 50, 255 }, { 40, 40, 40, 80 } }, -1 },
        { "alpha 0 adds the channels to what is below", white, { { 5, 6, 7, 0 } }, -1 },
        { "alpha 0 over a solid", white, { { 1, 1, 1, 1 }, { 5, 6, 7, 0 } }, -1 },
        { "a clear colour over that", white, { { 1, 1, 1, 1 }, { 5, 6, 7, 0 }, { 0, 0, 0, 0 } }, -1 },
        { "full channels", white, { { 255, 255, 255, 255 }, { 255, 255, 255, 254 }, { 255, 0, 255, 1 } }, -1 },
        { "wide channels below", wide, { { 3, 3, 3, 3 }, { 0, 0, 0, 0 } }, -1 },
        { "wide channels below three solids", wide, { { 3, 3, 3, 3 }, { 100, 0, 0, 200 }, { 7, 8, 9, 10 } }, -1 },
        { "wide channels and alpha above", clear, { { 0xff00, 0xfff0, 0x0101, 0x01ff }, { 0xfeff, 0x8000, 0xffff, 0x7f80 } }, -1 },
        { "a gradient stops the fold", white, { { 10, 10, 10, 40 }, { 20, 20, 20, 60 }, { 30, 30, 30, 90 }, { 40, 40, 40, 120 } }, 2 },
        { "a bitmap at the top stops it", white, { { 10, 10, 10, 40 }, { 20, 20, 20, 60 }, { 30, 30, 30, 90 } }, 2, render::ColorKind::Bitmap },
        { "a layered solid stops it", white, { { 10, 10, 10, 40 }, { 20, 20, 20, 60 }, { 30, 30, 30, 90 } }, 1, render::ColorKind::Solid },
        { "the first colour is not a solid", white, { { 10, 10, 10, 40 }, { 20, 20, 20, 60 } }, 0 },
    };
    std::mt19937 random(2191);
    auto channel = [&] { return uint16_t(random() % 8 == 0 ? random() & 0xffff : random() & 0xff); };
    for (bool vector : { true, false }) {
        render::setSimdAvailable(vector);
        for (const Case& c : cases) {
            SolidStack s(c.bottomFirst, c.stops, c.stopKind);
            int32_t from = int32_t(c.bottomFirst.size()) - 1;
            render::RPixel folded = c.below, expected = c.below;
            int32_t next = render::foldPlainSolids(s.topmostFirst.data(), from, folded);
            EXPECT_EQ(next, reference(s, from, expected)) << c.what << " vector " << vector;
            EXPECT_EQ(folded, expected) << c.what << " vector " << vector;
        }
        for (int round = 0; round < 20000; ++round) {
            std::vector<render::RPixel> bottomFirst(random() % 13);
            for (render::RPixel& p : bottomFirst)
                p = { channel(), channel(), channel(), uint16_t(random() % 4 == 0 ? (random() & 1) * 255 : channel()) };
            int32_t stops = bottomFirst.empty() || random() % 3 ? -1 : int32_t(random() % bottomFirst.size());
            SolidStack s(bottomFirst, stops, render::ColorKind::Gradient);
            render::RPixel below { channel(), channel(), channel(), channel() };
            render::RPixel folded = below, expected = below;
            int32_t from = int32_t(bottomFirst.size()) - 1;
            int32_t next = render::foldPlainSolids(s.topmostFirst.data(), from, folded);
            ASSERT_EQ(next, reference(s, from, expected)) << "round " << round << " vector " << vector;
            ASSERT_EQ(folded, expected) << "round " << round << " vector " << vector;
        }
    }
}

} // namespace coreplayer::testing
