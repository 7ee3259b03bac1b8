// Linear, radial and focal gradients under pad, reflect and repeat against
// cairo's gradients with EXTEND_PAD, EXTEND_REFLECT and EXTEND_REPEAT, within
// 3 per channel on interior pixels, in the float form with its dither (sizes
// 8 and 16), and the fixed form where its index steps allow.

#include "tests/render/raster/oracle/OracleSupport.h"

#include <gtest/gtest.h>

namespace rasterscene::oracle {

namespace {

std::string gradientScene(const std::string& fill, int antialias)
{
    return R"({"width": 200, "height": 160, "antialias": )" + std::to_string(antialias)
        + R"(, "items": [{"path": "M 0 0 L 200 0 L 200 160 L 0 160 Z", "fill": )" + fill + "}]}";
}

// Under repeat the last stop is the first one again: cairo interpolates
// across the seam from the last stop to the next period's first, the ramp
// holds the last colour up to it.
std::string stops(const char* spread)
{
    const char* last = std::string(spread) == "repeat" ? "#ffff0000" : "#ff2020ff";
    return std::string(R"("stops": [[0, "#ffff0000"], [100, "#ff00c000"], [200, "#ff2020ff"], [255, ")") + last
        + R"("]], "spread": ")" + spread + "\"";
}

} // namespace

TEST(GradientOracle, LinearRadialAndFocalUnderEverySpreadMatchCairo)
{
    const char* const spreads[] = { "pad", "reflect", "repeat" };
    for (const char* spread : spreads) {
        const std::string fills[] = {
            std::string(R"({"linear": [40, 30, 150, 90], )") + stops(spread) + "}",
            std::string(R"({"radial": [100, 80, 50], )") + stops(spread) + "}",
            std::string(R"({"radial": [100, 80, 60], "focal": 0.6, )") + stops(spread) + "}",
            std::string(R"({"radial": [90, 70, 45], "focal": -0.3, )") + stops(spread) + "}",
        };
        for (const std::string& fill : fills)
            for (int antialias : { 8, 16 }) {
                std::string text = gradientScene(fill, antialias);
                Scene scene = sceneOf(text.c_str());
                Comparison c = compareWithCairo(scene, 3);
                EXPECT_GT(c.interiorPixels, 30000);
                EXPECT_EQ(c.interiorMismatches, 0) << fill << " at size " << antialias << ": " << c.firstMismatch
                                                   << " (worst " << c.worstInterior << ", " << c.interiorMismatches << " pixels)";
            }
    }
}

// The fixed form (sizes below 8) takes an entry without interpolating, the
// radial index as the integer root of coordinates cut to 1/256 of the radius
// and the focal root from the vector unit's estimates: an index may be off by
// one or two entries, a focal one far outside its circle by more (the
// estimate's error grows with the distance). Over ramps that change by one
// level per entry that is within 3 of cairo for linear gradients under every
// spread and for radial and focal ones under pad.
TEST(GradientOracle, TheFixedFormOfGentleRampsMatchesCairo)
{
    const std::string ramp = R"("stops": [[0, "#ffff4000"], [255, "#ff0040ff"]])";
    const std::string symmetric = R"("stops": [[0, "#ffc04000"], [128, "#ff4040c0"], [255, "#ffc04000"]])";
    const std::string fills[] = {
        R"({"linear": [40, 30, 150, 90], "spread": "pad", )" + ramp + "}",
        R"({"linear": [40, 30, 150, 90], "spread": "reflect", )" + ramp + "}",
        R"({"linear": [40, 30, 90, 60], "spread": "repeat", )" + symmetric + "}",
        R"({"radial": [100, 80, 50], "spread": "pad", )" + ramp + "}",
        R"({"radial": [100, 80, 60], "focal": 0.6, "spread": "pad", )" + ramp + "}",
        R"({"radial": [90, 70, 45], "focal": -0.3, "spread": "pad", )" + ramp + "}",
    };
    for (const std::string& fill : fills) {
        std::string text = gradientScene(fill, 4);
        Comparison c = compareWithCairo(sceneOf(text.c_str()), 3);
        EXPECT_GT(c.interiorPixels, 30000);
        EXPECT_EQ(c.interiorMismatches, 0) << fill << ": " << c.firstMismatch << " (worst " << c.worstInterior << ")";
    }
}

TEST(GradientOracle, TranslucentStopsMatchCairo)
{
    std::string fill = R"({"linear": [20, 0, 180, 0], "stops": [[0, "#ffff0000"], [128, "#400000ff"], [255, "#c000ff00"]]})";
    for (int antialias : { 8, 16 }) {
        std::string text = gradientScene(fill, antialias);
        Comparison c = compareWithCairo(sceneOf(text.c_str()), 3);
        EXPECT_EQ(c.interiorMismatches, 0) << antialias << ": " << c.firstMismatch << " (worst " << c.worstInterior << ")";
    }
}

} // namespace rasterscene::oracle
