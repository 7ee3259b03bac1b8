// PointTransform and ConvertColor through the lab block, and the colour
// conversions against python3's colorsys after the same rounding.

#include "tests/lab/LabWorld.h"

#include "scriptblocks/lab/classes/ConvertColor.h"

#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace lab::test {
namespace {

// Each row evaluates a script expression and compares the result as text, so a double has to match
// to its last printed digit: the cosine of a quarter turn shows as 6.123233995736766e-17, not as
// 0.
TEST(Utilities, PartsEdgeCases)
{
    probe::LabProber prober({});
    // Some values worked out: 16744448 is 0xff8000, so it splits into 255, 128 and 0. A green of
    // 256 lands on bit 16, giving 10000 in hex. For (0, 128, 255) the hue is 240 - 60 * 128 / 255,
    // about 209.9, rounded to 210. The line distance carries a sign, hence the -1.
    expectOutcomes(prober, {
        {"com.zent.core.utilities.PointTransform.rotatePoint(new zolvo.geom.Point(1, 0), new zolvo.geom.Point(0, 0), 1.5707963267948966).y", Kind::Returned, "1"},
        {"com.zent.core.utilities.PointTransform.rotatePoint(new zolvo.geom.Point(1, 0), new zolvo.geom.Point(0, 0), 1.5707963267948966).x", Kind::Returned, "6.123233995736766e-17"},
        {"com.zent.core.utilities.PointTransform.rotatePoint(new zolvo.geom.Point(3, 2), new zolvo.geom.Point(2, 2), 3.141592653589793).x", Kind::Returned, "1"},
        {"com.zent.core.utilities.PointTransform.PointToLineDistance(0, 1, 0, 0, 0)", Kind::Returned, "-1"},
        {"com.zent.core.utilities.PointTransform.PointToLineDistance(0, 0, 0.7853981633974483, 0, 1)", Kind::Returned, "0.7071067811865476"},
        {"com.zent.core.utilities.ConvertColor.RGBToHex(255, 128, 0).toString(16)", Kind::Returned, "ff8000"},
        // Components are not masked: one above 255 spills over.
        {"com.zent.core.utilities.ConvertColor.RGBToHex(0, 256, 0).toString(16)", Kind::Returned, "10000"},
        {"com.zent.core.utilities.ConvertColor.HexToRGB(16744448).r", Kind::Returned, "255"},
        {"com.zent.core.utilities.ConvertColor.HexToRGB(16744448).g", Kind::Returned, "128"},
        {"com.zent.core.utilities.ConvertColor.HexToRGB(16744448).b", Kind::Returned, "0"},
        // Red maximal with blue above green: the negative hue is clamped, not wrapped.
        {"com.zent.core.utilities.ConvertColor.RGBToHSB(255, 0, 128).h", Kind::Returned, "0"},
        {"com.zent.core.utilities.ConvertColor.RGBToHSB(255, 0, 128).s", Kind::Returned, "100"},
        {"com.zent.core.utilities.ConvertColor.RGBToHSB(255, 0, 128).b", Kind::Returned, "100"},
        {"com.zent.core.utilities.ConvertColor.RGBToHSB(0, 0, 0).s", Kind::Returned, "0"},
        {"com.zent.core.utilities.ConvertColor.RGBToHSB(0, 128, 255).h", Kind::Returned, "210"},
        // A grey is neither rounded nor clamped.
        {"com.zent.core.utilities.ConvertColor.HSBToRGB(0, 0, 50).r", Kind::Returned, "127.50000000000001"},
        {"com.zent.core.utilities.ConvertColor.HSBToRGB(360, 100, 100).r", Kind::Returned, "255"},
        {"com.zent.core.utilities.ConvertColor.HSBToRGB(360, 100, 100).g", Kind::Returned, "0"},
        {"com.zent.core.utilities.ConvertColor.HSBToRGB(210, 100, 100).g", Kind::Returned, "128"},
        // A hue outside the sectors leaves the components unset.
        {"com.zent.core.utilities.ConvertColor.HSBToRGB(-30, 50, 50).r", Kind::Returned, "NaN"},
    });
}

// python3's colorsys on the same colours, its results rounded as ours are.
std::vector<std::array<double, 6>> pythonColours(const std::vector<std::array<int, 6>>& samples)
{
    // The process id keeps test processes that run at the same time from sharing these files.
    const std::string base = ::testing::TempDir() + "lab-colorsys-" + std::to_string(getpid());
    {
        // The inner block closes the stream, so the samples are written out before python3 opens
        // the file.
        std::ofstream in(base + ".txt");
        for (const auto& s : samples)
            in << s[0] << ' ' << s[1] << ' ' << s[2] << ' ' << s[3] << ' ' << s[4] << ' ' << s[5] << '\n';
    }
    // This temporary stream closes at the end of the statement, for the same reason. The script
    // rounds with floor(x + 0.5) because Python's own round takes halves to the even number, 2.5
    // to 2. colorsys works in 0 to 1, so inputs are scaled down and results scaled back to 360,
    // 100 and 255.
    std::ofstream(base + ".py") << "import colorsys, math, sys\n"
                                   "r = lambda x, hi: min(max(math.floor(x + 0.5), 0), hi)\n"
                                   "for line in open(sys.argv[1]):\n"
                                   "    R, G, B, H, S, V = map(int, line.split())\n"
                                   "    h, s, v = colorsys.rgb_to_hsv(R / 255, G / 255, B / 255)\n"
                                   "    x, y, z = colorsys.hsv_to_rgb(H / 360, S / 100, V / 100)\n"
                                   "    print(r(h * 360, 360), r(s * 100, 100), r(v * 100, 100), r(x * 255, 255), r(y * 255, 255), r(z * 255, 255))\n";
    std::vector<std::array<double, 6>> out;
    // If the tool can't be started the result stays empty, and the caller's size check fails.
    FILE* pipe = qx::test::openToolOutput(("python3 " + base + ".py " + base + ".txt").c_str(), "r");
    if (!pipe)
        return out;
    std::array<double, 6> v {};
    // Reading ends at the first line without six numbers, so output that breaks off gives fewer
    // rows than samples.
    while (std::fscanf(pipe, "%lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) == 6)
        out.push_back(v);
    qx::test::closeToolOutput(pipe);
    std::remove((base + ".txt").c_str());
    std::remove((base + ".py").c_str());
    return out;
}

TEST(Utilities, ColoursAgreeWithColorsys)
{
    // Tries the import itself, so a python3 that lacks colorsys skips the test as well.
    if (qx::test::shell("python3 -c 'import colorsys' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    // 256 colours and 256 saturated hue, saturation, brightness triples from a fixed sequence.
    std::vector<std::array<int, 6>> samples;
    // Unsigned arithmetic wraps at 32 bits by definition, which gives the same samples on each run
    // and platform.
    uint32_t seed = 12345;
    auto next = [&](int range) {
        seed = seed * 1103515245u + 12345u;
        // Drops the low eight bits, which repeat after short periods in a generator of this kind;
        // the lowest merely alternates.
        return int((seed >> 8) % uint32_t(range));
    };
    // The calls run left to right because they stand in a braced list, so the sequence is fixed.
    // Saturation is 1 to 100 and not 0, which keeps the samples off the grey path, where
    // components are not rounded.
    for (int i = 0; i < 256; ++i)
        samples.push_back({next(256), next(256), next(256), next(360), 1 + next(100), next(101)});
    const std::vector<std::array<double, 6>> python = pythonColours(samples);
    // The loop below reads both lists with one index, so they must be equally long.
    ASSERT_EQ(python.size(), samples.size());
    probe::LabProber prober({});
    int clampedHues = 0;
    qorex::tvxrun::Outcome outcome = prober.run([&](qorex::script::Env env) {
        namespace ids = qorex::scriptblocks::lab;
        qorex::ClassClosure* convert = script::blockClass(env, ids::classes::ConvertColor::names::self);
        // Reads one component of a returned object by its script name, as a number.
        auto field = [&](qorex::Atom object, const char* name) {
            return script::toNumber(env, script::getIndexed(env, object, script::textAtom(env, name)));
        };
        for (size_t i = 0; i < samples.size(); ++i) {
            const auto& s = samples[i];
            const auto& p = python[i];
            SCOPED_TRACE(i);
            // The two halves of a sample are separate colours: the first three numbers test this
            // direction and the last three the other. It is not a round trip.
            qorex::Atom hsb = ids::ConvertColorBodies::static_RGBToHSB(env, convert, s[0], s[1], s[2]);
            // The deliberate difference: colorsys wraps the negative hue, ours is clamped to 0.
            const bool negativeHue = s[0] == std::max({s[0], s[1], s[2]}) && s[2] > s[1];
            // For (255, 0, 128) the raw hue is 60 * (0 - 128) / 255, about -30: colorsys gives 330
            // and the block 0. Red tied with blue for the maximum counts too, since the test is
            // for equality.
            clampedHues += negativeHue;
            EXPECT_NEAR(field(hsb, "h"), negativeHue ? 0 : p[0], 1);
            // colorsys scales by 255 first, so a value at .5 may round the other way.
            EXPECT_NEAR(field(hsb, "s"), p[1], 1);
            EXPECT_NEAR(field(hsb, "b"), p[2], 1);
            qorex::Atom rgb = ids::ConvertColorBodies::static_HSBToRGB(env, convert, s[3], s[4], s[5]);
            EXPECT_NEAR(field(rgb, "r"), p[3], 1);
            EXPECT_NEAR(field(rgb, "g"), p[4], 1);
            EXPECT_NEAR(field(rgb, "b"), p[5], 1);
        }
    });
    // Shows that the run went through to its end, without which the comparisons above might not
    // all have been made.
    EXPECT_EQ(outcome.kind, Kind::Returned) << outcome.text;
    // Makes sure the sequence produced the clamped case at least once; otherwise that branch would
    // go untested unnoticed.
    EXPECT_GT(clampedHues, 0);
}

} // namespace
} // namespace lab::test
