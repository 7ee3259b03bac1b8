// Fills against cairo at anti-alias size 16. Interior pixels (no outline in
// their 3x3 neighbourhood) equal cairo's exactly and the summed alpha of the
// picture is within 0.5%. On outlines the two differ by how each quantises
// coverage: 16 sub-rows sampled on their top line here, 15 in cairo, so a
// near-horizontal edge can be 1/16 + 1/15 of full coverage apart; nearly
// every outline pixel is within 16 per channel and none beyond 40.

#include "tests/render/raster/oracle/OracleSupport.h"

#include <gtest/gtest.h>

namespace rasterscene::oracle {

namespace {

struct Case {
    const char* name;
    const char* scene;
};

const Case kCases[] = {
    { "even-odd star",
        R"({"width": 160, "height": 160, "antialias": 16, "items": [
            {"path": "M 80 8 L 122 150 L 10 60 L 150 60 L 38 150 Z", "rule": "evenodd", "fill": "#ff2040c0"}]})" },
    { "non-zero star",
        R"({"width": 160, "height": 160, "antialias": 16, "items": [
            {"path": "M 80 8 L 122 150 L 10 60 L 150 60 L 38 150 Z", "rule": "nonzero", "fill": "#ffc04020"}]})" },
    { "curves",
        R"({"width": 200, "height": 160, "antialias": 16, "background": "#ffffffff", "items": [
            {"path": "M 100 10 Q 190 10 190 80 Q 190 150 100 150 Q 10 150 10 80 Q 10 10 100 10 Z", "fill": "#ff008000"},
            {"path": "M 40 40 Q 100 -20 160 40 Q 220 100 160 120 L 40 120 Q 0 80 40 40 Z", "rule": "evenodd", "fill": "#ff802080"}]})" },
    { "overlapping translucent colours",
        R"({"width": 180, "height": 140, "antialias": 16, "background": "#ffffffff", "items": [
            {"path": "M 10 10 L 120 10 L 120 100 L 10 100 Z", "fill": "#80ff0000"},
            {"path": "M 50 30 L 170 30 L 170 130 L 50 130 Z", "fill": "#6000ff00"},
            {"path": "M 30 60 Q 90 -10 150 60 Q 90 130 30 60 Z", "fill": "#a00000ff"}]})" },
    { "translucent colours over transparent",
        R"({"width": 140, "height": 120, "antialias": 16, "items": [
            {"path": "M 10 10 L 100 10 L 100 90 L 10 90 Z", "fill": "#c0ff8000"},
            {"path": "M 40 30 L 130 30 L 130 110 L 40 110 Z", "rule": "evenodd", "fill": "#4000ffff"}]})" },
};

} // namespace

TEST(FillOracle, MatchesCairoAtSize16)
{
    for (const Case& k : kCases) {
        Scene scene = sceneOf(k.scene);
        Comparison c = compareWithCairo(scene, 0);
        EXPECT_GT(c.interiorPixels, scene.width * scene.height / 3) << k.name;
        EXPECT_EQ(c.interiorMismatches, 0) << k.name << ": first at " << c.firstMismatch;
        EXPECT_LE(c.edgesAbove16 * 40, c.edgePixels) << k.name << ": " << c.edgesAbove16 << " of " << c.edgePixels;
        EXPECT_LE(c.worstEdge, 40) << k.name;
        EXPECT_NEAR(c.alphaOurs, c.alphaCairo, c.alphaCairo * 0.005) << k.name;
    }
}

} // namespace rasterscene::oracle
