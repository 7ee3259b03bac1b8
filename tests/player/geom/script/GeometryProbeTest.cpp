// The zolvo.geom classes as script code sees them, through the evaluator of
// `tvxprobe --player` (a headless player core with both blocks), in both
// collector modes. A cascade (..m()) keeps the receiver, so mutators show
// their effect through the object's own toString.

#include "tools/tvxprobe/Prober.h"

#include "gc/config/GCConfig.h"

#include <gtest/gtest.h>

namespace qorex::tvxprobe {
namespace {

using Kind = tvxrun::Outcome::Kind;

// Evaluates script expressions one by one and compares the text of each outcome, a value or an
// error, with the text in the row. A row pairs the expression with its expected text; expect runs
// a list of rows on the fixture's prober, and the suite at the end runs every test once per
// collector mode. Rows build their own objects and can be moved or added freely within a list.
// Numbers are compared as printed, to the last digit, so a change in the order of arithmetic or in
// precision shows up as a failure.
struct Case {
    const char* expression;
    const char* text;   // the result's string, or the error "TypeError #1009"
};

class GeometryProbeTest : public ::testing::TestWithParam<uint32_t> {
protected:
    // The checks are EXPECTs, so a failing row does not stop the ones after it, and the trace
    // names the expression that failed.
    void expect(std::initializer_list<Case> cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.expression);
            tvxrun::Outcome outcome = m_prober.evaluate(c.expression);
            // The expected text itself says whether an error is due: a space followed by # marks
            // one, as in "TypeError #1009". A row whose normal result contains that pair would be
            // taken for an error, so such a result can't be tested here.
            bool raised = std::string(c.text).find(" #") != std::string::npos;
            // The kind is checked apart from the text, so an expression that merely returns the
            // words of an error does not pass.
            EXPECT_EQ(outcome.kind, raised ? Kind::Raised : Kind::Returned);
            EXPECT_EQ(outcome.text, c.text);
        }
    }

    // The test parameter is already set when the fixture is constructed, so an initialiser may
    // read it. Each test gets a fresh prober, which the rows of that test then share.
    Prober m_prober {PlayerProbe {false, GetParam()}};
};

// A point maps as x' = a*x + c*y + tx and y' = b*x + d*y + ty: with (1, 2, 3, 4, 5, 6) the point
// (1, 1) gives 1 + 3 + 5 = 9 and 2 + 4 + 6 = 12. The mutators apply after what the matrix already
// does, so scale(2, 3) also scales the translation, from (5, 6) to (10, 18). For the same reason a
// translation by (1, 2) followed by a quarter turn ends at (-2, 1).
TEST_P(GeometryProbeTest, Matrix)
{
    // The general inverse divides by a*d - b*c, here 4 - 6 = -2, so a becomes 4 / -2 = -2. A
    // determinant of 0 resets the matrix to identity and drops the translation too, but the
    // scale-only form divides by each scale and lets 1 / 0 become Infinity. createGradientBox(100,
    // 50) gives a = 100 / 1638.4 and centres at (50, 25); a passed offset of (10, 20) moves that
    // to (60, 45). copyRowFrom(5, null) shows that an unknown index returns before the vector is
    // looked at.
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
        // Rows (a c tx), (b d ty), (0 0 1); w is left alone; other indexes do nothing.
        {"new zolvo.geom.Vector3D(9, 9, 9, 4)..copyFrom(new zolvo.geom.Vector3D())", "Vector3D(0, 0, 0)"},
        {"new zolvo.geom.Matrix(1, 2, 3, 4, 5, 6)..copyRowFrom(1, new zolvo.geom.Vector3D(7, 8, 9))",
         "(a=1, b=7, c=3, d=8, tx=5, ty=9)"},
        {"new zolvo.geom.Matrix(1, 2, 3, 4, 5, 6)..copyRowFrom(2, new zolvo.geom.Vector3D(7, 8, 9))",
         "(a=1, b=2, c=3, d=4, tx=5, ty=6)"},
        {"new zolvo.geom.Matrix(1, 2, 3, 4, 5, 6)..copyColumnFrom(0, new zolvo.geom.Vector3D(7, 8, 9))",
         "(a=7, b=8, c=3, d=4, tx=5, ty=6)"},
        {"new zolvo.geom.Matrix(1, 2, 3, 4, 5, 6)..copyColumnFrom(2, new zolvo.geom.Vector3D(7, 8, 9))",
         "(a=1, b=2, c=3, d=4, tx=5, ty=6)"},
        {"new zolvo.geom.Matrix(1, 2, 3, 4, 5, 6).copyRowFrom(5, null)", "undefined"},
        {"new zolvo.geom.Matrix(1, 2, 3, 4, 5, 6).copyRowTo(0, null)", "TypeError #1009"},
        {"new zolvo.geom.Matrix().transformPoint(new zolvo.geom.Rectangle())", "TypeError #1034"},
        // NaN and the infinities pass through.
        {"new zolvo.geom.Matrix(1e999, 0, 0, 1, 0, 0)..scale(0, -1e999)", "(a=NaN, b=NaN, c=0, d=-Infinity, tx=0, ty=NaN)"},
    });
}

// interpolate weights the first point by the fraction: 1 gives the first point and 0 the second,
// the reverse of what many expect. normalize scales by the wanted length over the present one, 10
// / 5 = 2 for (3, 4), and leaves a zero point alone instead of making NaN. add, subtract and clone
// answer a point, while normalize, offset, setTo and copyFrom change their receiver, which is why
// those rows use the cascade.
TEST_P(GeometryProbeTest, Point)
{
    // 1e999 overflows to Infinity, and adding -1e999 to it gives NaN. NaN equals nothing, itself
    // included, so two points built in the same way compare as different.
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

// A point on the left or top edge is inside and one on the right or bottom edge is outside: x = 0
// counts for a width of 10, x = 10 does not. containsRect lets the far edges coincide, so a
// rectangle contains its equal. inflate moves each side, so inflate(1, 2) on (10, 10, 4, 6) takes
// 1 and 2 off the origin and adds 2 and 4 to the size. A width or height of zero or less makes a
// rectangle empty, as the union row with width -1 shows.
TEST_P(GeometryProbeTest, Rectangle)
{
    // The NaN rows fix the direction of the comparisons: Infinity - 2 * Infinity leaves a NaN
    // width, which is not found to be zero or less, so isEmpty is false. The null rows fix the
    // order of checks: intersection on an empty receiver answers the empty rectangle without
    // touching its argument, whereas union raises the error even then.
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

// color truncates each offset to an integer, shifts it and combines the three: 300 * 65536 + 2 *
// 256 + 3 = 19661315, with red spilling past its byte. An offset of -1 in blue sets every bit,
// read as unsigned 4294967295, and 18.9, 52.5, 86.2 become 0x123456. In concat the receiver's
// multiplier also scales the argument's offset: red is 10 + 2 * 1 = 12 and alpha 5 + 0.5 * 4 = 7.
TEST_P(GeometryProbeTest, ColorTransform)
{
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

// The 3D classes. A matrix of scale (2, 3, 4), then 30 degrees about x, then
// a translation (5, 6, 7) serves the decompose and recompose rows.
#define M3 "zolvo.geom.Matrix3D"
#define V3 "zolvo.geom.Vector3D"
// An empty vector of doubles; rows fill it with a cascaded push, which hands on the vector where a
// plain call would hand on push's own result.
#define NUMBERS "new __TV3__.vec.Vector$double(0)"
// The macros are string literals that join with their neighbours, so a row can go straight on with
// a call such as .decompose(). Any change to these steps also changes SRT_RAW and the decompose
// rows.
#define SRT "new " M3 "()..appendScale(2, 3, 4)..appendRotation(30, new " V3 "(1, 0, 0))..appendTranslation(5, 6, 7)"
// Four numbers make a column and the last column is the translation. The second is 3 * cos 30 and
// 3 * sin 30, or 2.598 and 1.5; the third is -4 * sin 30 and 4 * cos 30, or -2 and 3.464.
#define SRT_RAW "2,0,0,0,0,2.598076105117798,1.5,0,0,-2,3.464101552963257,0,5,6,7,1"

// The order of steps shows in the translation: (1, 2, 3) appended after the scale (2, 3, 4) stays
// as it is, but prepended it is scaled to (2, 6, 12). Likewise an appended quarter turn about z
// carries (1, 2, 3) to (-2, 1, 3), while a prepended one leaves it in place. Fifteen values in the
// constructor are ignored without an error and leave the identity. invert answers false for the
// matrix whose first two columns are multiples of each other.
TEST_P(GeometryProbeTest, Matrix3D)
{
    // A row is spread over the raw data: row 1 fills entries 1, 5, 9 and 13, and column 3 fills 12
    // to 15. In the copy calls null is refused with 2007 before a bad index gives 2004.
    // interpolateTo aims at a translation of 10 * 3 = 30, reaches it because 2 is cut to 1, and
    // keeps 1 on the diagonal in spite of the target's scale of 3. Pointing a matrix at its own
    // position changes nothing.
    expect({
        {"new " M3 "().rawData", "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1"},
        // Only a vector of exactly 16 values is taken.
        {"new " M3 "(" NUMBERS "..push(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)).rawData",
         "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1"},
        {"new " M3 "(" NUMBERS "..push(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1)).rawData",
         "2,0,0,0,0,3,0,0,0,0,4,0,5,6,7,1"},
        // append: the argument applies after this; prepend: before.
        {"new " M3 "()..appendScale(2, 3, 4)..append(new " M3 "()..appendTranslation(1, 2, 3)).rawData",
         "2,0,0,0,0,3,0,0,0,0,4,0,1,2,3,1"},
        {"new " M3 "()..appendScale(2, 3, 4)..prepend(new " M3 "()..appendTranslation(1, 2, 3)).rawData",
         "2,0,0,0,0,3,0,0,0,0,4,0,2,6,12,1"},
        {"new " M3 "()..appendTranslation(1, 2, 3)..appendRotation(90, new " V3 "(0, 0, 1)).rawData",
         "6.123234262925839e-17,1,0,0,-1,6.123234262925839e-17,0,0,0,0,1,0,-2,1,3,1"},
        {"new " M3 "()..appendTranslation(1, 2, 3)..prependRotation(90, new " V3 "(0, 0, 1)).rawData",
         "6.123234262925839e-17,1,0,0,-1,6.123234262925839e-17,0,0,0,0,1,0,1,2,3,1"},
        {"new " M3 "().appendRotation(90, null)", "TypeError #2007"},
        {"new " M3 "()..appendTranslation(10, 20, 30)..appendScale(2, 2, 2).position", "Vector3D(20, 40, 60)"},
        {"new " M3 "()..appendTranslation(10, 20, 30).deltaTransformVector(new " V3 "(1, 2, 3))", "Vector3D(1, 2, 3)"},
        {"new " M3 "().transformVector(new " V3 "(1, 2, 3, 9))", "Vector3D(1, 2, 3)"},
        // A zero scale is refused; NaN is not.
        {"new " M3 "()..appendScale(0, 1, 1)", "ArgumentError #2183"},
        {"new " M3 "()..prependScale(1, 1, 0)", "ArgumentError #2183"},
        {"new " M3 "()..appendScale(1e999, 1, 1).rawData", "Infinity,0,0,0,NaN,1,0,0,NaN,0,1,0,NaN,0,0,1"},
        {"new " M3 "().determinant", "1"},
        {"new " M3 "()..appendScale(2, 4, 8)..invert().rawData", "0.5,0,0,0,0,0.25,0,0,0,0,0.125,0,0,0,0,1"},
        {"new " M3 "(" NUMBERS "..push(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1)).invert()", "false"},
        {"new " M3 "()..appendTranslation(1, 2, 3)..transpose().rawData", "1,0,0,1,0,1,0,2,0,0,1,3,0,0,0,1"},
        // Rows and columns; an index above 3 is refused after the null check.
        {"new " M3 "()..copyRowFrom(1, new " V3 "(1, 2, 3, 4)).rawData", "1,1,0,0,0,2,0,0,0,3,1,0,0,4,0,1"},
        {"new " M3 "()..copyColumnFrom(3, new " V3 "(1, 2, 3, 4)).rawData", "1,0,0,0,0,1,0,0,0,0,1,0,1,2,3,4"},
        {"new " M3 "().copyRowTo(4, new " V3 "())", "ArgumentError #2004"},
        {"new " M3 "().copyColumnTo(4, null)", "TypeError #2007"},
        {"new " M3 "().copyRawDataTo(" NUMBERS ", 268435456)", "ArgumentError #2004"},
        {"new " M3 "().copyRawDataFrom(" NUMBERS "..push(1, 2, 3), 0)", "ArgumentError #2004"},
        // Percent 2 acts as 1, and the result keeps no scale.
        {"new " M3 "()..interpolateTo(new " M3 "()..appendTranslation(10, 0, 0)..appendScale(3, 3, 3), 2).rawData",
         "1,0,0,0,0,1,0,0,0,0,1,0,30,0,0,1"},
        {M3 ".interpolate(new " M3 "(), new " M3 "()..appendTranslation(10, 0, 0), 0.25).position",
         "Vector3D(2.5, 0, 0)"},
        {M3 ".interpolate(null, new " M3 "(), 1)", "TypeError #2007"},
        {"new " M3 "()..appendTranslation(1, 2, 3)..pointAt(new " V3 "(1, 2, 3)).rawData",
         "1,0,0,0,0,1,0,0,0,0,1,0,1,2,3,1"},
    });
}

// decompose answers translation, rotation and scale, in that order, and recompose takes them back
// in the same style. The 30 degrees appear as 0.5236 radians by default and as sin 15 = 0.2588 in
// the quaternion's x. In the quaternion and axis-angle styles the rotation vector's w matters too,
// but toString leaves it out, so the round trips are what prove that it is carried.
TEST_P(GeometryProbeTest, Matrix3DDecomposeAndRecompose)
{
    // Digits such as 0.5235987901687622, where pi / 6 is 0.5235987755982988, show single precision
    // at work, so the axis-angle round trip has its own expected text instead of SRT_RAW.
    // splice(1, 1, v) swaps the rotation, the middle vector, and leaves translation and scale in
    // place.
    expect({
        {SRT ".rawData", SRT_RAW},
        {"new " M3 "().decompose()", "Vector3D(0, 0, 0),Vector3D(0, 0, 0),Vector3D(1, 1, 1)"},
        {SRT ".decompose()", "Vector3D(5, 6, 7),Vector3D(0.5235987901687622, 0, 0),Vector3D(2, 3, 4)"},
        {SRT ".decompose(\"quaternion\")", "Vector3D(5, 6, 7),Vector3D(0.258819043636322, 0, 0),Vector3D(2, 3, 4)"},
        {SRT ".decompose(\"axisAngle\")", "Vector3D(5, 6, 7),Vector3D(0.9999998211860657, 0, 0),Vector3D(2, 3, 4)"},
        {"new " M3 "()..recompose(" SRT ".decompose()).rawData", SRT_RAW},
        {"new " M3 "()..recompose(" SRT ".decompose(\"quaternion\"), \"quaternion\").rawData", SRT_RAW},
        {"new " M3 "()..recompose(" SRT ".decompose(\"axisAngle\"), \"axisAngle\").rawData",
         "2,0,0,0,0,2.5980758666992188,1.5000007152557373,0,0,-2.0000009536743164,3.4641010761260986,0,5,6,7,1"},
        // Euler angles (0, 0, pi/2) turn x onto y.
        {"new " M3 "()..recompose(new " M3 "().decompose()..splice(1, 1, new " V3 "(0, 0, 1.5707963267948966)))"
         ".transformVector(new " V3 "(1, 0, 0))",
         "Vector3D(-4.371138828673793e-8, 1, 0)"},
        {"new " M3 "().decompose(\"euler\")", "Error #2187"},
        {"new " M3 "().recompose(new " M3 "().decompose(), \"euler\")", "Error #2187"},
        {"new " M3 "().decompose(null)", "TypeError #2007"},
        {"new " M3 "().recompose(null)", "TypeError #2007"},
        // Two components: false and no change; a quaternion of length 2 is refused.
        {"new " M3 "().recompose(new " M3 "().decompose()..pop())", "false"},
        {"new " M3 "().recompose(new " M3 "().decompose()..splice(1, 1, new " V3 "(0, 0, 0, 2)), \"quaternion\")",
         "ArgumentError #2004"},
    });
}

// The default focal length follows from the field of view and the centre: 250 / tan(55 / 2
// degrees) = 480.2455. Its matrix copies z into w, so projecting (10, 20, 100) divides by 100: x
// is 480.2455 * 10 / 100 = 48.02, y is 96.05 and z becomes 1.
TEST_P(GeometryProbeTest, Vector3DUtils3DAndPerspective)
{
    // equals ignores w unless its second argument is true, and add leaves w at 0. normalize
    // answers the former length, 0 for a zero vector; it multiplies by 1 / 5 instead of dividing
    // by 5, hence 0.6000000000000001. Null gives 1009 in the vector's own add but 2007 in the
    // Utils3D functions.
    expect({
        {"new " V3 "(1, 2, 3, 4)", "Vector3D(1, 2, 3)"},
        {V3 ".Y_AXIS", "Vector3D(0, 1, 0)"},
        {"new " V3 "(1, 2, 3, 4).clone().w", "4"},
        {"new " V3 "(1, 2, 3, 4).add(new " V3 "(1, 1, 1, 1)).w", "0"},
        {"new " V3 "(1, 0, 0).crossProduct(new " V3 "(0, 1, 0))", "Vector3D(0, 0, 1)"},
        {"new " V3 "(1, 2, 3).dotProduct(new " V3 "(4, 5, 6))", "32"},
        {"new " V3 "(3, 4, 12).length", "13"},
        {"new " V3 "(3, 4, 0)..normalize()", "Vector3D(0.6000000000000001, 0.8, 0)"},
        {"new " V3 "(0, 0, 0).normalize()", "0"},
        {"new " V3 "(2, 4, 6, 2)..project()", "Vector3D(1, 2, 3)"},
        {"new " V3 "(1, 2, 3, 4).equals(new " V3 "(1, 2, 3, 5))", "true"},
        {"new " V3 "(1, 2, 3, 4).equals(new " V3 "(1, 2, 3, 5), true)", "false"},
        {"new " V3 "(1, 2, 3).nearEquals(new " V3 "(1.05, 2, 3), 0.1)", "true"},
        {"new " V3 "().add(null)", "TypeError #1009"},
        {V3 ".distance(new " V3 "(1, 1, 1), new " V3 "(4, 5, 1))", "5"},
        {V3 ".angleBetween(new " V3 "(1, 0, 0), new " V3 "(0, 2, 0))", "1.5707963267948966"},
        {"zolvo.geom.Utils3D.projectVector(new zolvo.geom.PerspectiveProjection().toMatrix3D(), new " V3 "(10, 20, 100))",
         "Vector3D(48.02455520629883, 96.04911041259766, 1)"},
        {"zolvo.geom.Utils3D.projectVector(null, new " V3 "())", "TypeError #2007"},
        {"zolvo.geom.Utils3D.projectVectors(new " M3 "(), null, " NUMBERS ", " NUMBERS ")", "TypeError #2007"},
        {"zolvo.geom.Utils3D.pointTowards(1, new " M3 "(), null)", "TypeError #2007"},
        {"new zolvo.geom.PerspectiveProjection().fieldOfView", "55"},
        {"new zolvo.geom.PerspectiveProjection().focalLength", "480.24554443359375"},
        {"new zolvo.geom.PerspectiveProjection().projectionCenter", "(x=250, y=250)"},
        {"new zolvo.geom.PerspectiveProjection().toMatrix3D().rawData",
         "480.24554443359375,0,0,0,0,480.24554443359375,0,0,0,0,1,1,0,0,0,0"},
        {"zolvo.geom.Orientation3D.AXIS_ANGLE", "axisAngle"},
    });
}

// The mode value also picks the name suffix: 0 is Default and anything else Greedy. Test names
// must be unique, so a third mode would need a name of its own in the lambda.
INSTANTIATE_TEST_SUITE_P(CollectorModes, GeometryProbeTest,
                         ::testing::Values(0u, KKgc::GCConfig::kModeGreedy),
                         [](const ::testing::TestParamInfo<uint32_t>& info) { return info.param ? "Greedy" : "Default"; });

} // namespace
} // namespace qorex::tvxprobe
