// sRGB <-> linear light against the IEC 61966-2-1 transfer functions
// evaluated by Python in double precision.

#include "render/bitmaps/core/ColorSpace.h"

#include "tests/vm/core/numbers/ExternalTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace coreplayer::test {
namespace {

using qorex::testing::runTool;
using qorex::testing::toolAvailable;

// For each input line "c a": the channel in linear light, and back, both by
// the published formulas (premultiplied: divided by alpha, multiplied back).
constexpr const char* kOracle = R"(python3 -c '
import sys
def lin(v): return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
def srgb(v): return v * 12.92 if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055
for line in sys.stdin:
    c, a = map(int, line.split())
    l = round(lin(c / a) * a)
    print(l, round(srgb(c / a) * a) & 255)
')";

// Runs channel and alpha pairs through a Python script and compares render's two premultiplied
// conversions with its answers, allowing a difference of one. oracle gives an empty list when the
// tool fails, so its callers assert the size before indexing. The tests that need Python skip
// without it; the last one uses fixed values. Both numbers of a Pair come from the same input
// channel: toSrgb is not the way back from toLinear.
struct Pair {
    int toLinear;
    int toSrgb;
};

// Results are matched to inputs by position. Alpha must not be 0, because the script divides by
// it.
std::vector<Pair> oracle(const std::vector<std::pair<int, int>>& inputs)
{
    std::vector<std::string> lines;
    for (auto [c, a] : inputs)
        lines.push_back(std::to_string(c) + " " + std::to_string(a));
    auto out = runTool(kOracle, lines);
    std::vector<Pair> pairs;
    if (!out)
        return pairs;
    for (const std::string& line : *out) {
        std::istringstream in(line);
        Pair p;
        in >> p.toLinear >> p.toSrgb;
        pairs.push_back(p);
    }
    return pairs;
}

TEST(ColorSpace, AgreesWithTheTransferFunctionsWithinOne)
{
    if (!toolAvailable("python3"))
        GTEST_SKIP() << "python3 not installed";
    std::vector<std::pair<int, int>> inputs;
    // A premultiplied channel cannot exceed its alpha, so c stops at a. The four alphas give 256 +
    // 129 + 18 + 2 = 405 inputs.
    for (int a : { 255, 128, 17, 1 })
        for (int c = 0; c <= a; ++c)
            inputs.push_back({ c, a });
    std::vector<Pair> expected = oracle(inputs);
    ASSERT_EQ(expected.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        auto [c, a] = inputs[i];
        render::PixelSample s { uint16_t(c), uint16_t(c), uint16_t(c), uint16_t(a) };
        // 1 reports that the sample was converted; a zero alpha gives 0.
        ASSERT_EQ(render::srgbToLinearPremultiplied(s), 1);
        EXPECT_LE(std::abs(s.blue - expected[i].toLinear), 1) << c << "/" << a;
        EXPECT_EQ(s.green, s.blue);
        EXPECT_EQ(s.alpha, a);
        // Starts from the original c and not from the converted s, as the script does for its
        // second number.
        render::PixelSample t { uint16_t(c), uint16_t(c), uint16_t(c), uint16_t(a) };
        ASSERT_EQ(render::linearToSrgbPremultiplied(t, 0), 1);
        EXPECT_LE(std::abs(t.red - expected[i].toSrgb), 1) << c << "/" << a;
        EXPECT_EQ(t.alpha, a);
    }
}

// 8-bit values through linear light and back: sRGB keeps the darks apart
// that 8-bit linear merges (1..6 all become 0), so that direction loses;
// 128 survives (0.50196 is 0.21586, 55, in linear light).
TEST(ColorSpace, RoundTripsOfEightBitValues)
{
    if (!toolAvailable("python3"))
        GTEST_SKIP() << "python3 not installed";
    std::vector<std::pair<int, int>> inputs;
    for (int c = 0; c < 256; ++c)
        inputs.push_back({ c, 255 });
    std::vector<Pair> forward = oracle(inputs);
    ASSERT_EQ(forward.size(), 256u);
    std::vector<std::pair<int, int>> back;
    // The rounded 8-bit linear values are fed back, because the rounding is what merges the dark
    // values.
    for (const Pair& p : forward)
        back.push_back({ p.toLinear, 255 });
    std::vector<Pair> returned = oracle(back);
    ASSERT_EQ(returned.size(), 256u);

    int survivors = 0;
    int expectedSurvivors = 0;
    for (int c = 0; c < 256; ++c) {
        render::PixelSample s { uint16_t(c), 0, 0, 255 };
        render::srgbToLinearPremultiplied(s);
        render::linearToSrgbPremultiplied(s, 0);
        EXPECT_LE(std::abs(s.blue - returned[c].toSrgb), 1) << c;
        survivors += s.blue == c;
        // Counts the values that the exact formulas, rounded to 8 bits at each step, bring back
        // unchanged.
        expectedSurvivors += returned[c].toSrgb == c;
    }
    // Each conversion may be off by one, which can make or lose a survivor, so the totals need to
    // agree only roughly.
    EXPECT_LE(std::abs(survivors - expectedSurvivors), 4);
    // At most 191 of the 256 values may come back, so at least 65 must be lost.
    EXPECT_LT(survivors, 256 - 64);   // the darks merge

    render::PixelSample mid { 128, 128, 128, 255 };
    render::srgbToLinearPremultiplied(mid);
    EXPECT_EQ(mid, (render::PixelSample { 55, 55, 55, 255 }));
    render::linearToSrgbPremultiplied(mid, 0);
    EXPECT_EQ(mid, (render::PixelSample { 128, 128, 128, 255 }));
}

TEST(ColorSpace, ZeroAlphaIsLeftAloneAndShiftedAlphaIsNarrowed)
{
    // Nonzero channels under alpha 0 show that the sample is left untouched and not cleared;
    // dividing by that alpha would be undefined.
    render::PixelSample clear { 7, 8, 9, 0 };
    EXPECT_EQ(render::srgbToLinearPremultiplied(clear), 0);
    EXPECT_EQ(clear, (render::PixelSample { 7, 8, 9, 0 }));
    EXPECT_EQ(render::linearToSrgbPremultiplied(clear, 0), 0);
    EXPECT_EQ(clear, (render::PixelSample { 7, 8, 9, 0 }));

    // Linear channels carried with 4 extra bits: 55 << 4 at alpha 255 << 4.
    render::PixelSample wide { 55 << 4, 0, 255 << 4, 255 << 4 };
    // The shift leaves the ratio alone: 880 / 4080 equals 55 / 255, which is 128 in sRGB. Channels
    // and alpha come back in 8 bits, so 4080 becomes 255.
    EXPECT_EQ(render::linearToSrgbPremultiplied(wide, 4), 1);
    EXPECT_EQ(wide, (render::PixelSample { 128, 0, 255, 255 }));
}

} // namespace
} // namespace coreplayer::test
