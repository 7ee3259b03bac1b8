// Blend modes against cairo's operators, on interior pixels: a backdrop of
// opaque and translucent colours with an opaque and a translucent shape of
// each mode over it; alpha and erase inside a layer group against DEST_IN
// and DEST_OUT (compared under the blending shape only: cairo's operators
// are unbounded, the group's pixels outside it are kept here).

#include "tests/render/raster/oracle/OracleSupport.h"

#include <gtest/gtest.h>

namespace rasterscene::oracle {

namespace {

std::string blendScene(const char* mode, int antialias)
{
    return std::string(R"({"width": 160, "height": 120, "antialias": )") + std::to_string(antialias)
        + R"(, "background": "#ff8090a0", "items": [
        {"path": "M 0 0 L 80 0 L 80 120 L 0 120 Z", "fill": "#ff203060"},
        {"path": "M 80 0 L 160 0 L 160 60 L 80 60 Z", "fill": "#80ffe040"},
        {"path": "M 0 60 L 160 60 L 160 90 L 0 90 Z", "fill": "#40000000"},
        {"path": "M 20 10 L 140 10 L 140 50 L 20 50 Z", "fill": "#ffd04080", "blend": ")" + mode + R"("},
        {"path": "M 20 70 Q 80 40 140 70 L 140 110 L 20 110 Z", "fill": "#a040c0ff", "blend": ")" + mode + R"("}]})";
}

std::string groupScene(const char* mode)
{
    return std::string(R"({"width": 160, "height": 120, "antialias": 4, "background": "#ffffffff", "items": [
        {"group": "layer", "items": [
            {"path": "M 10 10 L 110 10 L 110 110 L 10 110 Z", "fill": "#ff2060c0"},
            {"path": "M 50 30 L 150 30 L 150 90 L 50 90 Z", "fill": "#90000000", "blend": ")") + mode + R"("}]}]})";
}

} // namespace

TEST(BlendOracle, ModesMatchCairoOperatorsOnInteriors)
{
    const char* const modes[] = { "multiply", "screen", "lighten", "darken", "difference", "add", "overlay", "hardlight" };
    for (const char* mode : modes)
        for (int antialias : { 1, 4, 16 }) {
            std::string text = blendScene(mode, antialias);
            Scene scene = sceneOf(text.c_str());
            Comparison c = compareWithCairo(scene, 2);
            EXPECT_GT(c.interiorPixels, 8000) << mode;
            EXPECT_EQ(c.interiorMismatches, 0) << mode << " at size " << antialias << ": " << c.firstMismatch
                                               << " (worst " << c.worstInterior << ")";
        }
}

TEST(BlendOracle, AlphaAndEraseInsideALayerMatchDestInAndDestOut)
{
    const int underTheShape[4] = { 50, 30, 150, 90 };
    for (const char* mode : { "alpha", "erase" }) {
        std::string text = groupScene(mode);
        Scene scene = sceneOf(text.c_str());
        Comparison c = compareWithCairo(scene, 2, underTheShape);
        EXPECT_GT(c.interiorPixels, 4000) << mode;
        EXPECT_EQ(c.interiorMismatches, 0) << mode << ": " << c.firstMismatch << " (worst " << c.worstInterior << ")";
    }
}

TEST(BlendOracle, AlphaAndEraseOutsideAnyLayerPaintNothing)
{
    for (const char* mode : { "alpha", "erase" }) {
        std::string text = std::string(R"({"width": 40, "height": 40, "antialias": 4, "background": "#ff336699",
            "items": [{"path": "M 0 0 L 40 0 L 40 40 L 0 40 Z", "fill": "#ff000000", "blend": ")") + mode + R"("}]})";
        PaintResult image = paintScene(sceneOf(text.c_str()));
        EXPECT_EQ(image.pixel(20, 20), 0xff336699u) << mode;
    }
}

} // namespace rasterscene::oracle
