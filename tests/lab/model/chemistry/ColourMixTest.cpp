// The liquid's and the gas's colour and opacity from tables of components,
// the indicator, the solute weight and the HSB blend. No VM, no player.

#include "lab/model/chemistry/ColourMix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace lab::chemistry {
namespace {

constexpr uint32_t kRed = 0xff0000, kBlue = 0x0000ff, kWhite = 0xffffff;

TEST(ColourMix, LiquidAndGas)
{
    struct Case {
        const char* what;
        std::vector<ColourSample> samples;
        uint32_t colour;
        double alpha;   // NaN: none
    };
    const ColourSample litmusAcid {indicatorColour(3), indicatorAlpha(3), 2, kIndicatorWeight, true};
    const ColourSample litmusNeutral {indicatorColour(7), indicatorAlpha(7), 2, kIndicatorWeight, true};
    const Case cases[] = {
        {"blue water", {{kBlue, 0.5, 100}}, kBlue, 0.5},
        {"red and blue, equal masses", {{kRed, 1, 10}, {kBlue, 1, 10}}, 0x7f007f, 1},
        {"a clear component adds nothing", {{kRed, 0, 50}, {kBlue, 0.4, 10}}, kBlue, 0.4},
        {"a NaN opacity colours but adds no opacity", {{kRed, NAN, 10}, {kBlue, 0.6, 10}}, 0x7f007f, 0.6},
        {"weights count", {{kRed, 1, 10, 3}, {kBlue, 0.2, 10, 1}}, 0xbf003f, 0.8},
        {"litmus in acid", {litmusAcid, {kWhite, 0.2, 60}}, 0xff7f7f, (30 * 2 + 0.2 * 60) / (30 * 2 + 60)},
        {"litmus at pH 7 colours without opacity", {litmusNeutral, {kWhite, 0.2, 60}}, 0xcc99e5, 0.2},
        {"nothing", {}, 0, NAN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(liquidColour(c.samples, false), c.colour) << c.what;
        const double alpha = liquidAlpha(c.samples);
        if (std::isnan(c.alpha))
            EXPECT_TRUE(std::isnan(alpha)) << c.what;
        else
            EXPECT_DOUBLE_EQ(alpha, c.alpha) << c.what;
    }
    // Aqua regia's yellow (240, 230, 10) with weight 100.
    EXPECT_EQ(liquidColour(std::vector<ColourSample> {{kWhite, 1, 100}}, true), uint32_t(247 << 16 | 242 << 8 | 132));
    EXPECT_EQ(liquidColour({}, true), uint32_t(240 << 16 | 230 << 8 | 10));
    // The gas has no weights; nothing in it is clear.
    EXPECT_EQ(gasColour(std::vector<ColourSample> {{kRed, 0.5, 3}, {kBlue, 0, 9}}), kRed);
    EXPECT_DOUBLE_EQ(gasAlpha(std::vector<ColourSample> {{kRed, 0.5, 3}, {kBlue, 0.3, 1}}), 0.45);
    EXPECT_EQ(gasAlpha({}), 0);
    EXPECT_EQ(gasColour({}), 0u);
}

TEST(ColourMix, IndicatorBlenderAndSoluteWeight)
{
    struct Case {
        double ph;
        uint32_t colour;
        double alpha;
    };
    const Case cases[] = {{3.99, kRed, 1}, {4, 0x9933cc, 0}, {8, 0x9933cc, 0}, {8.01, kBlue, 1}, {NAN, 0x9933cc, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(indicatorColour(c.ph), c.colour) << c.ph;
        EXPECT_EQ(indicatorAlpha(c.ph), c.alpha) << c.ph;
    }
    for (double a : {0.3, 0.8, double(NAN), 0.2})
        EXPECT_FALSE(blenderLightens(a)) << a;
    EXPECT_TRUE(blenderLightens(0.5));
    // 10 g of a solute dissolving 20 g per 100 g, in 100 g of water.
    EXPECT_EQ(soluteWeight(10, 100, 20), 5);
}

TEST(ColourMix, HsbBlend)
{
    struct Case {
        Hsb first, second, blend;
    };
    const Case cases[] = {
        {{10, 50, 50}, {350, 50, 50}, {355, 50, 50}},     // the red wraps to 360
        {{350, 50, 50}, {10, 50, 50}, {355, 50, 50}},
        {{10, 0, 50}, {350, 50, 50}, {10, 25, 50}},       // a grey does not wrap, and keeps its hue
        {{120, 0, 100}, {240, 80, 50}, {120, 40, 75}},    // one saturated: the first hue, not 0, wins
        {{0, 0, 100}, {240, 80, 51}, {240, 40, 75}},
        {{30, 0, 10}, {90, 0, 21}, {0, 0, 15}},           // greys: no hue
        {{100, 51, 0}, {201, 50, 0}, {150, 50, 0}},       // means truncate
    };
    for (const Case& c : cases) {
        const Hsb b = blendHsb(c.first, c.second);
        EXPECT_EQ(std::vector<int32_t>({b.h, b.s, b.b}), std::vector<int32_t>({c.blend.h, c.blend.s, c.blend.b}))
            << c.first.h << "," << c.first.s << " " << c.second.h << "," << c.second.s;
    }
}

} // namespace
} // namespace lab::chemistry
