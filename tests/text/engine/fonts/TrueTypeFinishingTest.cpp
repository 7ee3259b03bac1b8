// The last stage of a TrueType outline on a two-point zone: the origin
// moved to the request's, rounded to whole pixels only when hinting and
// then by the origin flags' two steps (outside the oversampled mode the
// second flag keeps x and the first y; in every mode the first keeps x and
// the second y); and the oversampled mode's matrix step, which runs even
// for an axis-aligned matrix.

#include "text/engine/fonts/truetype/TrueTypeScalerKey.h"

#include <gtest/gtest.h>

#include <vector>

namespace fontengine {
namespace {

constexpr int32_t kOne = 0x10000;

struct TwoPoints {
    // Two outline points and the eight phantom points (26.6); phantom
    // point 0, the origin, at (1, 0) pixels.
    std::vector<int32_t> xs{0, 64, 64, 0, 0, 0, 0, 0, 0, 0}, ys{0, 64, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> on = std::vector<uint8_t>(10, 1);
    std::vector<int32_t> starts{0}, ends{1};
    HintZone zone;
    HintGlobals globals;
    TwoPoints(int32_t xScale)
    {
        zone.currentX = xs.data();
        zone.currentY = ys.data();
        zone.onCurve = on.data();
        zone.starts = starts.data();
        zone.ends = ends.data();
        zone.points = 2;
        zone.contours = 1;
        // What the per-axis scales leave of the transformation: x times
        // xScale.
        globals.scales.matrix.m[0][0] = xScale;
        globals.scales.matrix.m[1][1] = kOne;
        globals.scales.finalXScale = globals.scales.finalYScale = kOne;
    }
};

TEST(TrueTypeFinishing, TheOriginIsRoundedByHintingAndTheOriginFlags)
{
    struct Case {
        bool gridFit;
        uint32_t mode;
        bool first, second;
        int32_t dx, dy;  // 16.16
    };
    // The request's origin is (2.5, 0.75) pixels; the glyph's (1, 0): the
    // move is (1.5, 0.75), (2, 1) rounded.
    const int32_t x = 0x18000, y = 0xC000, X = 2 * kOne, Y = kOne;
    const Case cases[] = {
        {false, 0, false, false, x, y}, {false, 0, true, true, x, y},     {false, 7, false, false, x, y},
        {true, 0, false, false, X, Y},  {true, 0, true, false, X, Y},     {true, 0, false, true, X, Y},
        {true, 0, true, true, x, y},    {true, 7, false, false, X, Y},    {true, 7, true, false, x, Y},
        {true, 7, false, true, X, y},   {true, 7, true, true, x, y},
    };
    for (const Case& c : cases) {
        TwoPoints t(kOne);
        GlyphRequest request;
        request.mode = c.mode;
        request.originX = 0x28000;
        request.originY = 0xC000;
        request.originFlags[0] = c.first;
        request.originFlags[1] = c.second;
        finishOutline(t.zone, t.globals, 0, request, c.gridFit);
        EXPECT_EQ(t.xs[0], c.dx) << c.gridFit << " " << c.mode << " " << c.first << c.second;
        EXPECT_EQ(t.ys[0], c.dy) << c.gridFit << " " << c.mode << " " << c.first << c.second;
        EXPECT_EQ(t.xs[1], c.dx + kOne);
        EXPECT_EQ(t.ys[1], c.dy + kOne);
    }
}

TEST(TrueTypeFinishing, TheOversampledModeAlwaysRunsTheMatrixStep)
{
    for (uint32_t mode : {0u, 7u}) {
        TwoPoints t(2 * kOne);
        GlyphRequest request;
        request.mode = mode;
        // An axis-aligned positive scale: no 0x2000 in the transform flags.
        finishOutline(t.zone, t.globals, 0, request, false);
        // (The origin moves both points alike.)
        EXPECT_EQ(t.xs[1] - t.xs[0], mode == 7 ? 2 * kOne : kOne) << mode;
        EXPECT_EQ(t.ys[1] - t.ys[0], kOne) << mode;
    }
}

} // namespace
} // namespace fontengine
