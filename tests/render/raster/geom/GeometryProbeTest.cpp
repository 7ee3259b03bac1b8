// The zolvo.geom classes as script code sees them, through the evaluator of
// `tvxprobe --player` (a headless player core with both blocks), in both
// collector modes. A cascade (..m()) keeps the receiver, so mutators show
// their effect through the object's own toString.

#include "tools/tvxprobe/Prober.h"

#include "gc/collector/GCConfig.h"

#include <gtest/gtest.h>

namespace qorex::tvxprobe {
namespace {

using Kind = tvxrun::Outcome::Kind;

// One row of a test table. Both fields point at string literals, so a row owns nothing. The text
// is compared character for character, so it has to be written exactly as the script side prints
// it, for example tx=-5 rather than tx=-5.0.
struct Case {
    const char* expression;
    const char* text;   // the result's string, or the error "TypeError #1009"
};

// The parameter is the collector mode, so each test below runs once per mode and has to give the
// same texts in both. The test library builds a new fixture for each run, which gives each run its
// own prober, while the cases inside one test go through that prober in table order.
class GeometryProbeTest : public ::testing::TestWithParam<uint32_t> {
protected:
    // Evaluates the rows one after another. The checks are the non-fatal kind, so a row that fails
    // does not keep the later rows from running.
    void expect(std::initializer_list<Case> cases)
    {
        for (const Case& c : cases) {
            // The checks sit in this shared helper and would report the same source position for
            // each row; the trace adds the expression that failed.
            SCOPED_TRACE(c.expression);
            tvxrun::Outcome outcome = m_prober.evaluate(c.expression);
            // The expected kind is read off the expected text instead of being stored in the row.
            // "TypeError #1009" holds " #" and means a raised error, while "(x=0, y=0)" does not
            // and means a returned value. A normal result containing " #" would be taken for an
            // error here.
            bool raised = std::string(c.text).find(" #") != std::string::npos;
            // Checked apart from the text, so a script that merely returned the string "TypeError
            // #1009" would still fail.
            EXPECT_EQ(outcome.kind, raised ? Kind::Raised : Kind::Returned);
            EXPECT_EQ(outcome.text, c.text);
        }
    }

    // Initialised while the fixture is being constructed, which works because the test library
    // sets the parameter before it creates the fixture.
    Prober m_prober {PlayerProbe {false, GetParam()}};
};

// The expected values follow x' = a x + c y + tx and y' = b x + d y + ty. With (1, 2, 3, 4, 5, 6)
// the point (1, 1) goes to 1 + 3 + 5 = 9 and 2 + 4 + 6 = 12; without the translation it goes to
// (4, 6).
TEST_P(GeometryProbeTest, Matrix)
{
    // The general inverse divides by a d - b c: for (1, 2, 3, 4) that is -2, so a = 4 / -2 = -2
    // and c = -3 / -2 = 1.5. A zero determinant gives the identity, as in 1 * 4 - 2 * 2. The case
    // with b = c = 0 is treated apart, since its determinant can also be zero and yet a becomes
    // Infinity. In the last row 1e999 overflows to Infinity, and Infinity times 0 gives the NaN
    // entries.
    expect({
        {"new zolvo.geom.Matrix()", "(a=1, b=0, c=0, d=1, tx=0, ty=0)"},
        {"String(new zolvo.geom.Matrix(1, 2, 3, 4, 5, 6))", "(a=1, b=2, c=3, d=4, tx=5, ty=6)"},
        {"new zolvo.geom.Matrix(1, 2, 3, 4, 5, 6).tx", "5"},
        {"new zolvo.geom.Matrix(1, 2, 3, 4, 5, 6).clone()", "(a=1, b=2, c=3, d=4, tx=5, ty=6)"},
        {"new zolvo.geom.Matrix(1, 2, 3, 4, 5, 6)..setTo(6, 5, 4, 3, 2, 1)", "(a=6, b=5, c=4, d=3, tx=2, ty=1)"},
        {"new zolvo.geom.Matrix(1, 2, 3, 4, 5, 6)..identity()", "(a=1, b=0, c=0, d=1, tx=0, ty=0)"},
        {"new zolvo.geom.Matrix()..copyFrom(new zolvo.geom.Matrix(1, 2, 3, 4, 5, 6))", "(a=1, b=2, c=3, d=4, tx=5, ty=6)"},
        {"new zolvo.geom.Matrix(1, 2, 3, 4, 5, 6)..translate(10, -10)", "(a=1, b=2, c=3, d=4, tx=15, ty=-4)"},
        {"new zolvo.geom.Matrix(1, 2, 3, 4, 5, 6)..scale(2, 3)", "(a=2, b=6, c=6, d=12, tx=10, ty=18)"},
        {"new zolvo.geom.Matrix(1, 2, 3, 4, 5, 6)..rotate(0.5)",
         "(a=-0.08126851531803325, b=2.2345906623849485, c=0.7150455312543063, d=4.9486068633741, "
         "tx=1.5113595778266458, ty=7.662623064363252)"},
        // invert: scale only (a zero scale gives an infinity), general, singular.
        {"new zolvo.geom.Matrix(2, 0, 0, 4, 10, 20)..invert()", "(a=0.5, b=0, c=0, d=0.25, tx=-5, ty=-5)"},
        {"new zolvo.geom.Matrix(0, 0, 0, 2, 3, 4)..invert()", "(a=Infinity, b=0, c=0, d=0.5, tx=-Infinity, ty=-2)"},
        {"new zolvo.geom.Matrix(1, 2, 3, 4, 5, 6)..invert()", "(a=-2, b=1, c=1.5, d=-0.5, tx=1, ty=-2)"},
        {"new zolvo.geom.Matrix(1, 2, 2, 4, 5, 6)..invert()", "(a=1, b=0, c=0, d=1, tx=0, ty=0)"},
        // concat: this followed by m; the scale-only form; a rotation after a translation.
        {"new zolvo.geom.Matrix(1, 2, 3, 4, 5, 6)..concat(new zolvo.geom.Matrix(2, 0, 0, 2, 1, 1))",
         "(a=2, b=4, c=6, d=8, tx=11, ty=13)"},
        {"new zolvo.geom.Matrix(2, 0, 0, 3, 1, 1)..concat(new zolvo.geom.Matrix(4, 0, 0, 5, 10, 20))",
         "(a=8, b=0, c=0, d=15, tx=14, ty=25)"},
        {"new zolvo.geom.Matrix(1, 0, 0, 1, 1, 2)..concat(new zolvo.geom.Matrix(0, 1, -1, 0, 0, 0))",
         "(a=0, b=1, c=-1, d=0, tx=-2, ty=1)"},
        {"new zolvo.geom.Matrix().concat(null)", "TypeError #1009"},
        // createBox and createGradientBox (sizes / 1638.4, the translation at the centre).
        {"new zolvo.geom.Matrix()..createBox(2, 3, 1.5707963267948966)",
         "(a=1.2246467991473532e-16, b=3, c=-2, d=1.8369701987210297e-16, tx=0, ty=0)"},
        {"new zolvo.geom.Matrix()..createGradientBox(100, 50)",
         "(a=0.06103515625, b=0, c=0, d=0.030517578125, tx=50, ty=25)"},
        {"new zolvo.geom.Matrix()..createGradientBox(100, 50, 0.5, 10, 20)",
         "(a=0.053563388787254196, b=0.014630906329473968, c=-0.029261812658947936, d=0.026781694393627098, "
         "tx=60, ty=45)"},
        // Points through the matrix; deltaTransformPoint leaves out the translation.
        {"new zolvo.geom.Matrix(1, 2, 3, 4, 5, 6).transformPoint(new zolvo.geom.Point(1, 1))", "(x=9, y=12)"},
        {"new zolvo.geom.Matrix(1, 2, 3, 4, 5, 6).deltaTransformPoint(new zolvo.geom.Point(1, 1))", "(x=4, y=6)"},
        {"new zolvo.geom.Matrix().deltaTransformPoint(null)", "TypeError #1009"},
        {"new zolvo.geom.Matrix().transformPoint(new zolvo.geom.Rectangle())", "TypeError #1034"},
        // NaN and the infinities pass through.
        {"new zolvo.geom.Matrix(1e999, 0, 0, 1, 0, 0)..scale(0, -1e999)", "(a=NaN, b=NaN, c=0, d=-Infinity, tx=0, ty=NaN)"},
    });
}

// A null argument raises an error even where it could not affect the result: interpolate with
// weight 1 takes everything from the first point, and still fails on a null second one.
TEST_P(GeometryProbeTest, Point)
{
    // The interpolation factor is the weight of the first point, so 0 gives (10, 20) and 1 gives
    // (0, 0). Normalising scales by the wanted length over the present one: (3, 4) has length 5,
    // so 10 doubles it to (6, 8), and a zero-length point stays as it is instead of becoming NaN.
    // In the equals row, Infinity minus Infinity makes both x values NaN, and NaN is not equal to
    // itself.
    expect({
        {"new zolvo.geom.Point()", "(x=0, y=0)"},
        {"new zolvo.geom.Point(3, 4).length", "5"},
        {"new zolvo.geom.Point(3, 4)..normalize(10)", "(x=6, y=8)"},
        {"new zolvo.geom.Point(0, 0)..normalize(1)", "(x=0, y=0)"},
        {"new zolvo.geom.Point(1, 2)..offset(3, 4)", "(x=4, y=6)"},
        {"new zolvo.geom.Point(1, 2)..setTo(5, 6)", "(x=5, y=6)"},
        {"new zolvo.geom.Point()..copyFrom(new zolvo.geom.Point(7, 8))", "(x=7, y=8)"},
        {"new zolvo.geom.Point(1, 2).add(new zolvo.geom.Point(10, 20))", "(x=11, y=22)"},
        {"new zolvo.geom.Point(1, 2).subtract(new zolvo.geom.Point(10, 20))", "(x=-9, y=-18)"},
        {"new zolvo.geom.Point(1, 2).add(null)", "TypeError #1009"},
        {"new zolvo.geom.Point(1, 2).equals(new zolvo.geom.Point(1, 2))", "true"},
        {"new zolvo.geom.Point(1e999, 2)..offset(-1e999, 0).equals(new zolvo.geom.Point(1e999, 2)..offset(-1e999, 0))",
         "false"},
        {"new zolvo.geom.Point(1, 2).equals(null)", "TypeError #1009"},
        {"new zolvo.geom.Point(1, 2).clone()", "(x=1, y=2)"},
        {"zolvo.geom.Point.polar(2, 0)", "(x=2, y=0)"},
        {"zolvo.geom.Point.polar(1, 1.5707963267948966)", "(x=6.123233995736766e-17, y=1)"},
        {"zolvo.geom.Point.interpolate(new zolvo.geom.Point(0, 0), new zolvo.geom.Point(10, 20), 0.5)", "(x=5, y=10)"},
        {"zolvo.geom.Point.interpolate(new zolvo.geom.Point(0, 0), new zolvo.geom.Point(10, 20), 0)", "(x=10, y=20)"},
        {"zolvo.geom.Point.interpolate(new zolvo.geom.Point(0, 0), new zolvo.geom.Point(10, 20), 1)", "(x=0, y=0)"},
        {"zolvo.geom.Point.interpolate(new zolvo.geom.Point(0, 0), null, 1)", "TypeError #1009"},
        {"zolvo.geom.Point.distance(new zolvo.geom.Point(1, 1), new zolvo.geom.Point(4, 5))", "5"},
        {"zolvo.geom.Point.distance(new zolvo.geom.Point(1, 1), null)", "TypeError #1009"},
        {"new zolvo.geom.Point(1e999, 1).length", "Infinity"},
    });
}

// Rectangles are half open: for (0, 0, 10, 10) the left edge x = 0 is inside and the right edge x
// = 10 is outside. For containsRect the edges may coincide, so a rectangle contains its equal.
TEST_P(GeometryProbeTest, Rectangle)
{
    // inflate moves each side outwards, so inflate(1, 2) takes x from 10 to 9 and the width from 4
    // to 4 + 2 * 1 = 6. A NaN width does not count as empty, because comparisons with NaN are
    // false. The null rows fix an order of checks: an empty receiver makes intersection return the
    // empty rectangle without failing on null, while union raises the error whether or not the
    // receiver is empty.
    expect({
        {"new zolvo.geom.Rectangle()", "(x=0, y=0, w=0, h=0)"},
        {"new zolvo.geom.Rectangle(1, 2, 3, 4).right", "4"},
        {"new zolvo.geom.Rectangle(1, 2, 3, 4).bottom", "6"},
        {"new zolvo.geom.Rectangle(1, 2, 3, 4).topLeft", "(x=1, y=2)"},
        {"new zolvo.geom.Rectangle(1, 2, 3, 4).bottomRight", "(x=4, y=6)"},
        {"new zolvo.geom.Rectangle(1, 2, 3, 4).size", "(x=3, y=4)"},
        {"new zolvo.geom.Rectangle(10, 10, 4, 6)..inflate(1, 2)", "(x=9, y=8, w=6, h=10)"},
        {"new zolvo.geom.Rectangle(10, 10, 4, 6)..inflatePoint(new zolvo.geom.Point(1, 2))", "(x=9, y=8, w=6, h=10)"},
        {"new zolvo.geom.Rectangle(10, 10, 4, 6)..offsetPoint(new zolvo.geom.Point(1, 2))", "(x=11, y=12, w=4, h=6)"},
        {"new zolvo.geom.Rectangle(10, 10, 4, 6)..setEmpty()", "(x=0, y=0, w=0, h=0)"},
        {"new zolvo.geom.Rectangle(0, 0, 10, 10).contains(10, 5)", "false"},
        {"new zolvo.geom.Rectangle(0, 0, 10, 10).contains(0, 9.5)", "true"},
        {"new zolvo.geom.Rectangle(0, 0, 10, 10).containsPoint(new zolvo.geom.Point(5, 10))", "false"},
        {"new zolvo.geom.Rectangle(0, 0, 10, 10).containsRect(new zolvo.geom.Rectangle(0, 0, 10, 10))", "true"},
        {"new zolvo.geom.Rectangle(0, 0, 10, 10).containsRect(new zolvo.geom.Rectangle(5, 5, 6, 1))", "false"},
        {"new zolvo.geom.Rectangle(0, 0, 10, 10).isEmpty()", "false"},
        {"new zolvo.geom.Rectangle(0, 0, 10, 0).isEmpty()", "true"},
        {"new zolvo.geom.Rectangle(0, 0, 1e999, 1)..inflate(-1e999, 0).isEmpty()", "false"},
        {"new zolvo.geom.Rectangle(0, 0, 10, 10).equals(new zolvo.geom.Rectangle(0, 0, 10, 10))", "true"},
        {"new zolvo.geom.Rectangle(0, 0, 10, 10).equals(null)", "TypeError #1009"},
        // Touching edges do not intersect; a NaN coordinate does.
        {"new zolvo.geom.Rectangle(0, 0, 10, 10).intersects(new zolvo.geom.Rectangle(10, 0, 5, 5))", "false"},
        {"new zolvo.geom.Rectangle(0, 0, 10, 10).intersects(new zolvo.geom.Rectangle(9, 9, 5, 5))", "true"},
        {"new zolvo.geom.Rectangle(0, 0, 10, 10)..offset(1e999, 0)..offset(-1e999, 0)"
         ".intersects(new zolvo.geom.Rectangle(50, 5, 5, 5))", "true"},
        {"new zolvo.geom.Rectangle(0, 0, 10, 10).intersects(new zolvo.geom.Rectangle(2, 2, 0, 5))", "false"},
        // union: an empty side gives a copy of the other, however far away.
        {"new zolvo.geom.Rectangle(0, 0, 10, 10).union(new zolvo.geom.Rectangle(5, 5, 10, 10))", "(x=0, y=0, w=15, h=15)"},
        {"new zolvo.geom.Rectangle(0, 0, 0, 0).union(new zolvo.geom.Rectangle(100, 100, 5, 5))",
         "(x=100, y=100, w=5, h=5)"},
        {"new zolvo.geom.Rectangle(1, 2, 3, 4).union(new zolvo.geom.Rectangle(1000, 1000, 0, 5))",
         "(x=1, y=2, w=3, h=4)"},
        {"new zolvo.geom.Rectangle(-5, -5, -1, 10).union(new zolvo.geom.Rectangle(1, 2, 3, 4))", "(x=1, y=2, w=3, h=4)"},
        {"new zolvo.geom.Rectangle().union(null)", "TypeError #1009"},
        {"new zolvo.geom.Rectangle(0, 0, 1, 1).union(null)", "TypeError #1009"},
        // intersection: empty when either is empty or they do not overlap.
        {"new zolvo.geom.Rectangle(0, 0, 10, 10).intersection(new zolvo.geom.Rectangle(5, 5, 10, 10))",
         "(x=5, y=5, w=5, h=5)"},
        {"new zolvo.geom.Rectangle(0, 0, 10, 10).intersection(new zolvo.geom.Rectangle(5, 5, 0, 10))",
         "(x=0, y=0, w=0, h=0)"},
        {"new zolvo.geom.Rectangle(0, 0, 10, 10).intersection(new zolvo.geom.Rectangle(20, 20, 5, 5))",
         "(x=0, y=0, w=0, h=0)"},
        {"new zolvo.geom.Rectangle(0, 0, 10, 10).intersection(new zolvo.geom.Rectangle(10, 0, 5, 5))",
         "(x=0, y=0, w=0, h=0)"},
        {"new zolvo.geom.Rectangle().intersection(null)", "(x=0, y=0, w=0, h=0)"},
        {"new zolvo.geom.Rectangle(0, 0, 1, 1).intersection(null)", "TypeError #1009"},
    });
}

// Both the packed colour and the concatenation are checked on offsets outside 0 to 255 or with
// fractions, where rounding and overflow show.
TEST_P(GeometryProbeTest, ColorTransform)
{
    // The colour packs the offsets as red << 16 | green << 8 | blue after dropping fractions:
    // 18.9, 52.5 and 86.2 become 18, 52 and 86, which is 0x123456 or 1193046. A red of 300 spills
    // above bit 23, and a blue of -1 sets all 32 bits. In the concatenation, multipliers multiply
    // and the argument's offset is scaled by the receiver's multiplier: red 10 + 2 * 1 = 12, alpha
    // 5 + 0.5 * 4 = 7.
    expect({
        {"new zolvo.geom.ColorTransform()",
         "(redMultiplier=1, greenMultiplier=1, blueMultiplier=1, alphaMultiplier=1, redOffset=0, greenOffset=0, "
         "blueOffset=0, alphaOffset=0)"},
        // The offsets are not masked or clamped.
        {"new zolvo.geom.ColorTransform(1, 1, 1, 1, 300, 2, 3, 0).color", "19661315"},
        {"new zolvo.geom.ColorTransform(1, 1, 1, 1, 0, 0, -1, 0).color", "4294967295"},
        {"new zolvo.geom.ColorTransform(1, 1, 1, 1, 18.9, 52.5, 86.2, 0).color", "1193046"},
        // The second applied first, then this one.
        {"new zolvo.geom.ColorTransform(2, 1, 1, 0.5, 10, 0, 0, 5)..concat(new zolvo.geom.ColorTransform(3, 1, 1, 0.5, 1, 2, 3, 4))",
         "(redMultiplier=6, greenMultiplier=1, blueMultiplier=1, alphaMultiplier=0.25, redOffset=12, greenOffset=2, "
         "blueOffset=3, alphaOffset=7)"},
        {"new zolvo.geom.ColorTransform().concat(null)", "TypeError #1009"},
        {"new zolvo.geom.ColorTransform(1e999)..concat(new zolvo.geom.ColorTransform(0)).redMultiplier", "NaN"},
    });
}

// The name function calls each non-zero mode "Greedy". Test names have to be unique within the
// suite, so adding a third mode means extending that function too.
INSTANTIATE_TEST_SUITE_P(CollectorModes, GeometryProbeTest,
                         ::testing::Values(0u, KKgc::GCConfig::kModeGreedy),
                         [](const ::testing::TestParamInfo<uint32_t>& info) { return info.param ? "Greedy" : "Default"; });

} // namespace
} // namespace qorex::tvxprobe
