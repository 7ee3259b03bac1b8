// The Graphics natives through the bound script layer: what each call
// leaves in the owner node's drawing list (a text dump of its commands),
// and the argument errors, thrown before anything is recorded.

#include "tests/player/display/script/graphics/GraphicsWorld.h"

#include <cmath>
#include <functional>
#include <limits>

namespace coreplayer::test {
namespace {

using qorex::Atom;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row of a table. Raised and dump are both compared for every row, so a row that expects an
// error also states, with its empty dump, that the failed call left no command behind.
struct Case {
    const char* name;
    // Holds the closure by value, so a row can give a plain generic lambda or one returned by a
    // helper that captured its own arguments.
    std::function<void(DisplayWorld&, GraphicsWorld&, Atom g)> draw;
    const char* raised;   // "" or "<class> #<id>"
    const char* dump;     // the commands left in the list
};

// Runs the rows in order inside one DisplayWorld. The lambda takes the table by reference, and the
// table's array lives only until the calling statement ends, so run must be finished with it by
// then.
void runCases(std::initializer_list<Case> cases)
{
    DisplayWorld::run([&](DisplayWorld& w) {
        GraphicsWorld gw {w};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // A new shape for each row keeps the commands of one row out of the dump of the next,
            // although the rows share the world.
            Atom shape = gw.shape();
            Atom g = gw.graphics(shape);
            // The drawing happens inside raised, so this line must come before the dump. The list
            // is read afterwards whether or not the call threw.
            EXPECT_EQ(w.raised([&] { c.draw(w, gw, g); }), c.raised);
            EXPECT_EQ(gw.dump(shape), c.dump);
        }
    });
}

Atom s(DisplayWorld& w, const char* text) { return w.str(text); }
Atom b(bool v) { return qorex::booleanAtom(v); }
// Script null, passed where a row leaves out an optional argument but needs a later one, or where
// null itself is being tested.
constexpr Atom kNull = qorex::kNullObjectAtom;

// Identity matters here: asking the same owner twice must give the same object, and a second owner
// of the same class must give another one.
TEST(Graphics, TheGetterMakesOneGraphicsPerShapeOrSprite)
{
    DisplayWorld::run([](DisplayWorld& w) {
        GraphicsWorld gw {w};
        for (const char* cls : {"Shape", "Sprite"}) {
            SCOPED_TRACE(cls);
            Atom owner = w.make(cls);
            Atom g = gw.graphics(owner);
            EXPECT_EQ(w.text(g), "[object Graphics]");
            EXPECT_EQ(gw.graphics(owner), g);
            EXPECT_NE(gw.graphics(w.make(cls)), g);
        }
        // One made by script code has no owner: drawing through it records nothing.
        Atom loose = w.make("Graphics");
        // With no owner there is no node whose list could be dumped, so the check is only that the
        // call returns without an error.
        EXPECT_EQ(w.raised([&] { w.call(loose, "lineTo", {w.num(1), w.num(2)}); }), "");
        // The argument check does not depend on an owner: a NaN width throws here just as it does
        // for a Graphics that belongs to a shape.
        EXPECT_EQ(w.raised([&] { w.call(loose, "drawRect", {w.num(0), w.num(0), w.num(kNaN), w.num(1)}); }),
            "ArgumentError #2004");
    });
}

// A pixel is 20 twips and halves go to the even neighbour: 0.025 px is 0.5 twips and becomes 0,
// 0.075 px is 1.5 and becomes 2, 0.125 px is 2.5 and becomes 2. Plain rounding up of halves would
// give 1, 2 and 3.
TEST(Graphics, CoordinatesBecomeTwipsRoundedToEven)
{
    runCases({
        {"0.025 and 0.075 px", [](auto& w, auto&, Atom g) { w.call(g, "moveTo", {w.num(0.025), w.num(0.075)}); }, "",
            "move 0 2\n"},
        {"ties to even", [](auto& w, auto&, Atom g) { w.call(g, "lineTo", {w.num(0.125), w.num(-0.025)}); }, "",
            "line 2 0\n"},
        {"NaN is 0, infinities saturate",
            [](auto& w, auto&, Atom g) {
                // Only the NaN coordinate turns into 0; the other one of the same call is still
                // converted, 3 px to 60 twips.
                w.call(g, "moveTo", {w.num(kNaN), w.num(3)});
                // Infinities stop at the two ends of the signed 32-bit range instead of wrapping
                // or turning into 0 as NaN does.
                w.call(g, "lineTo", {w.num(kInf), w.num(-kInf)});
            },
            "", "move 0 60\nline 2147483647 -2147483648\n"},
        {"curve: control then anchor",
            [](auto& w, auto&, Atom g) { w.call(g, "curveTo", {w.num(1), w.num(2), w.num(3), w.num(4)}); }, "",
            "curve 20 40 60 80\n"},
        {"cubic: two controls then anchor",
            [](auto& w, auto&, Atom g) {
                // 5.05 px times 20 is 101 twips, so an odd twip value survives; the NaN affects
                // the anchor's y alone.
                w.call(g, "cubicCurveTo", {w.num(1), w.num(2), w.num(3), w.num(4), w.num(5.05), w.num(kNaN)});
            },
            "", "cubic 20 40 60 80 101 0\n"},
    });
}

// Widths are rounded to whole pixels before they become twips: 2.5 becomes 2 px and 40 twips, 300
// is cut to 255 px and 5100 twips. A width that rounds to 0 is still a line (noline=0), unlike a
// call without arguments (noline=1).
TEST(Graphics, LineStylesRecordWidthFlagsAndMiterLimit)
{
    // Builds a draw function that passes all eight lineStyle arguments. The strings are kept as
    // bare pointers, so they must outlive the returned closure, as literals do.
    const auto style = [](double t, uint32_t color, double alpha, bool hint, const char* scale, const char* caps,
                           const char* joints, double miter) {
        // Captures by copy because the closure runs after this helper has returned and its
        // parameters are gone.
        return [=](DisplayWorld& w, GraphicsWorld&, Atom g) {
            // A nullptr option reaches the script layer as null, which is a different case from a
            // string that matches no option.
            auto text = [&](const char* v) { return v ? w.str(v) : kNull; };
            w.call(g, "lineStyle",
                {w.num(t), w.num(color), w.num(alpha), b(hint), text(scale), text(caps), text(joints), w.num(miter)});
        };
    };
    // The miter limit is stored in 256ths: 3 gives 768, 0.5 is raised to 1 and gives 256, and 1000
    // would give 256000 and stops at 65535. It is stored only with miter joints; the bevel row
    // passes 10 and records 0. In the hexadecimal flags 20 belongs to miter joints and 4 to
    // horizontal scaling. Alpha 1 is 25500, so 0.5 is 12750.
    runCases({
        {"no arguments: no line", [](auto& w, auto&, Atom g) { w.call(g, "lineStyle"); }, "",
            "style 0 flags=0 miter=0 noline=1 alpha=25500 color=0\n"},
        {"0.5 rounds to even", [](auto& w, auto&, Atom g) { w.call(g, "lineStyle", {w.num(0.5)}); }, "",
            "style 0 flags=0 miter=0 noline=0 alpha=25500 color=0\n"},
        {"2.5 rounds to even", [](auto& w, auto&, Atom g) { w.call(g, "lineStyle", {w.num(2.5)}); }, "",
            "style 40 flags=0 miter=0 noline=0 alpha=25500 color=0\n"},
        {"300 is capped at 255 px",
            [](auto& w, auto&, Atom g) { w.call(g, "lineStyle", {w.num(300), w.num(0xff0000)}); }, "",
            "style 5100 flags=0 miter=0 noline=0 alpha=25500 color=ff0000\n"},
        {"none, square, miter 0.5", style(2, 0, 1, false, "none", "square", "miter", 0.5), "",
            "style 40 flags=2a6 miter=256 noline=0 alpha=25500 color=0\n"},
        {"hinted, vertical, no caps, bevel", style(1, 0x123456, 0.5, true, "vertical", "none", "bevel", 10), "",
            "style 20 flags=153 miter=0 noline=0 alpha=12750 color=123456\n"},
        {"horizontal, default miter", style(3, 0, 1, false, "horizontal", nullptr, "miter", 3), "",
            "style 60 flags=24 miter=768 noline=0 alpha=25500 color=0\n"},
        {"miter limit capped", style(3, 0, 1, false, "normal", "round", "miter", 1000), "",
            "style 60 flags=20 miter=65535 noline=0 alpha=25500 color=0\n"},
        // The options are compared exactly; other spellings are the defaults.
        {"capitals are defaults, NaN alpha is 0", style(3, 0, kNaN, false, "NONE", "Square", "Miter", 9), "",
            "style 60 flags=0 miter=0 noline=0 alpha=0 color=0\n"},
    });
}

// The top byte of a colour is dropped and does not act as alpha: 0x80123456 records 123456, and
// its 12750 comes from the alpha argument of 0.5. The last number of a fill is 1 only in the
// 0xFFFFFFFF row.
TEST(Graphics, SolidFills)
{
    runCases({
        {"0xFFFFFFFF is white with the marker",
            [](auto& w, auto&, Atom g) { w.call(g, "beginFill", {w.num(0xffffffffu)}); }, "", "fill ffffff 25500 1\n"},
        {"half alpha, colour masked",
            [](auto& w, auto&, Atom g) { w.call(g, "beginFill", {w.num(0x80123456u), w.num(0.5)}); }, "",
            "fill 123456 12750 0\n"},
        {"alpha clamped, NaN alpha 0",
            [](auto& w, auto&, Atom g) {
                // An alpha of 2 is limited to 1, recorded as 25500.
                w.call(g, "beginFill", {w.num(0xff00), w.num(2)});
                // NaN alpha gives an invisible fill, but the command is still recorded and not
                // skipped.
                w.call(g, "beginFill", {w.num(0xff00), w.num(kNaN)});
                // Ending a fill adds a command of its own; it does not remove or alter the fills
                // before it.
                w.call(g, "endFill");
            },
            "", "fill 00ff00 25500 0\nfill 00ff00 0 0\nend\n"},
        {"clear empties the list",
            [](auto& w, auto&, Atom g) {
                w.call(g, "beginFill", {w.num(1)});
                // The fill begun just before must vanish too, so the dump is empty and holds no
                // end command.
                w.call(g, "clear");
            },
            "", ""},
    });
}

// Null alphas make every stop opaque and null ratios spread the stops evenly; a single stop gets
// ratio 0. Lists that do not fit together drop the call silently, while a null or unknown type and
// null colours throw. The dump starts with 1 for linear and 0 for radial, and line=1 marks a
// gradient set for the stroke.
TEST(Graphics, GradientFills)
{
    runCases({
        {"linear, null ratios spread over 0..255",
            [](auto& w, auto& gw, Atom g) {
                // The alpha of 0.5 becomes 7f, which is 127: 0.5 times 255 is 127.5 and the
                // fraction is cut off.
                w.call(g, "beginGradientFill",
                    {s(w, "linear"), gw.array({0xff0000, 0x0000ff}), gw.array({1, 0.5}), kNull});
            },
            "", "gradient 1 line=0 options=0 m=0.12207,0,0,0.12207,0,0 stops 0:ffff0000 255:7f0000ff\n"},
        {"radial with matrix, reflect, linearRGB, focal 0.5",
            [](auto& w, auto& gw, Atom g) {
                // Only the translation of the matrix is turned into twips, 10.5 to 210 and -3 to
                // -60; the scale factors 2 and 0.5 are recorded as given.
                w.call(g, "beginGradientFill",
                    {s(w, "radial"), gw.array({1, 2, 3}), kNull, gw.array({0, 128, 255}),
                        gw.matrix(2, 0, 0, 0.5, 10.5, -3), s(w, "reflect"), s(w, "linearRGB"), w.num(0.5)});
            },
            "", "gradient 0 line=0 options=a80 m=2,0,0,0.5,210,-60 stops 0:ff000001 128:ff000002 255:ff000003\n"},
        {"focal below -1 is clamped, repeat",
            [](auto& w, auto& gw, Atom g) {
                w.call(g, "beginGradientFill",
                    {s(w, "radial"), gw.array({1, 2}), kNull, kNull, kNull, s(w, "repeat"), s(w, "rgb"), w.num(-2)});
            },
            "", "gradient 0 line=0 options=1101 m=0.12207,0,0,0.12207,0,0 stops 0:ff000001 255:ff000002\n"},
        {"twenty colours: sixteen stops, ratios step by 17",
            [](auto& w, auto& gw, Atom g) {
                // Colours after the sixteenth are dropped before the ratios are spread, so the
                // step is 255 / 15 = 17 and the last kept stop still lands on 255.
                w.call(g, "beginGradientFill",
                    {s(w, "linear"), gw.array({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}),
                        kNull, kNull});
            },
            "",
            "gradient 1 line=0 options=0 m=0.12207,0,0,0.12207,0,0 stops 0:ff000000 17:ff000001 34:ff000002 "
            "51:ff000003 68:ff000004 85:ff000005 102:ff000006 119:ff000007 136:ff000008 153:ff000009 170:ff00000a "
            "187:ff00000b 204:ff00000c 221:ff00000d 238:ff00000e 255:ff00000f\n"},
        {"line gradient with one stop",
            [](auto& w, auto& gw, Atom g) { w.call(g, "lineGradientStyle", {s(w, "linear"), gw.array({7}), kNull, kNull}); },
            "", "gradient 1 line=1 options=0 m=0.12207,0,0,0.12207,0,0 stops 0:ff000007\n"},
        {"mismatched alphas record nothing",
            [](auto& w, auto& gw, Atom g) {
                // Three alphas for two colours: the lengths must agree, and the call is dropped
                // whole instead of being cut to the shorter list.
                w.call(g, "beginGradientFill", {s(w, "linear"), gw.array({1, 2}), gw.array({1, 1, 1}), kNull});
            },
            "", ""},
        {"mismatched ratios record nothing",
            [](auto& w, auto& gw, Atom g) {
                w.call(g, "beginGradientFill", {s(w, "linear"), gw.array({1, 2}), kNull, gw.array({0})});
            },
            "", ""},
        {"a ratio above 255 records nothing",
            [](auto& w, auto& gw, Atom g) {
                // 256 is the first value outside the ratio range. One bad ratio discards the
                // entire gradient, and nothing is clamped.
                w.call(g, "beginGradientFill", {s(w, "linear"), gw.array({1, 2}), kNull, gw.array({0, 256})});
            },
            "", ""},
        {"another type is refused",
            [](auto& w, auto& gw, Atom g) { w.call(g, "beginGradientFill", {s(w, "conic"), gw.array({1}), kNull, kNull}); },
            "ArgumentError #2008", ""},
        {"null type", [](auto& w, auto& gw, Atom g) { w.call(g, "beginGradientFill", {kNull, gw.array({1}), kNull, kNull}); },
            "TypeError #2007", ""},
        {"null colours", [](auto& w, auto&, Atom g) { w.call(g, "lineGradientStyle", {s(w, "radial"), kNull, kNull, kNull}); },
            "TypeError #2007", ""},
    });
}

// Without a matrix a bitmap pixel covers one display pixel, which the dump shows as a scale of 20
// twips. Null is treated differently by the two kinds of fill: a null bitmap throws, a null shader
// is ignored.
TEST(Graphics, BitmapArgumentsAreChecked)
{
    runCases({
        {"null bitmap", [](auto& w, auto&, Atom g) { w.call(g, "beginBitmapFill", {kNull}); }, "TypeError #2007", ""},
        {"not a bitmap", [](auto& w, auto&, Atom g) { w.call(g, "lineBitmapStyle", {w.make("Object")}); },
            "TypeError #1034", ""},
        {"a BitmapData fills",
            [](auto& w, auto&, Atom g) { w.call(g, "beginBitmapFill", {w.make("BitmapData", {w.num(2), w.num(2)})}); }, "",
            "bitmap clamp=0 smooth=0 line=0 m=20,0,0,20,0,0\n"},
        {"a disposed BitmapData is refused",
            [](auto& w, auto&, Atom g) {
                Atom bitmap = w.make("BitmapData", {w.num(2), w.num(2)});
                // After dispose the object is still a BitmapData, so it passes the type check and
                // must fail with #2015, not with the #1034 of a wrong class.
                w.call(bitmap, "dispose");
                w.call(g, "beginBitmapFill", {bitmap});
            },
            "ArgumentError #2015", ""},
        {"a null shader records nothing", [](auto& w, auto&, Atom g) { w.call(g, "beginShaderFill", {kNull}); }, "",
            ""},
        {"not a shader", [](auto& w, auto&, Atom g) { w.call(g, "lineShaderStyle", {w.make("Object")}); },
            "TypeError #1034", ""},
    });
}

// NaN is accepted in a position, where it counts as 0, but not in a size or a radius. Ellipse
// arguments are diameters: 20 gives a radius of 10 px or 200 twips, so the first corner starts at
// y = 1000 - 200 = 800. Each corner is two quadratic curves that meet at 45 degrees, here at 1800
// + 200 * 0.7071 = 1941. A missing ellipse height takes the width.
TEST(Graphics, RectanglesAndRoundedRectangles)
{
    runCases({
        {"NaN position draws at the origin",
            [](auto& w, auto&, Atom g) { w.call(g, "drawRect", {w.num(kNaN), w.num(kNaN), w.num(10), w.num(10)}); },
            "", "move 0 0\nline 200 0\nline 200 200\nline 0 200\nline 0 0\n"},
        {"NaN width", [](auto& w, auto&, Atom g) { w.call(g, "drawRect", {w.num(0), w.num(0), w.num(kNaN), w.num(10)}); },
            "ArgumentError #2004", ""},
        {"round rect, ellipse 20 both ways",
            [](auto& w, auto&, Atom g) { w.call(g, "drawRoundRect", {w.num(0), w.num(0), w.num(100), w.num(50), w.num(20)}); },
            "",
            "move 2000 800\ncurve 2000 883 1941 941\ncurve 1883 1000 1800 1000\nline 200 1000\n"
            "curve 117 1000 59 941\ncurve 0 883 0 800\nline 0 200\ncurve 0 117 59 59\ncurve 117 0 200 0\n"
            "line 1800 0\ncurve 1883 0 1941 59\ncurve 2000 117 2000 200\nline 2000 800\n"},
        {"a zero ellipse width gives five commands",
            [](auto& w, auto&, Atom g) {
                // One zero diameter is enough to make all corners square, even with a height of
                // 20. The outline then starts at the bottom right, while drawRect starts at the
                // top left.
                w.call(g, "drawRoundRect", {w.num(0), w.num(0), w.num(100), w.num(50), w.num(0), w.num(20)});
            },
            "", "move 2000 1000\nline 0 1000\nline 0 0\nline 2000 0\nline 2000 1000\n"},
        {"NaN ellipse width",
            [](auto& w, auto&, Atom g) {
                w.call(g, "drawRoundRect", {w.num(0), w.num(0), w.num(10), w.num(10), w.num(kNaN), w.num(4)});
            },
            "ArgumentError #2004", ""},
        {"complex: top radii clamped, no top edge",
            [](auto& w, auto&, Atom g) {
                // Two top radii of 60 do not fit a width of 100 and are cut to 50, or 1000 twips.
                // The left arc then ends at (1000, 0), exactly where the right one begins, so no
                // line joins them. The zero bottom radii leave plain corners.
                w.call(g, "drawRoundRectComplex",
                    {w.num(0), w.num(0), w.num(100), w.num(100), w.num(60), w.num(60), w.num(0), w.num(0)});
            },
            "",
            "move 2000 2000\nline 0 2000\nline 0 1000\ncurve 0 586 293 293\ncurve 586 0 1000 0\n"
            "curve 1414 0 1707 293\ncurve 2000 586 2000 1000\nline 2000 2000\n"},
        {"complex: NaN radius",
            [](auto& w, auto&, Atom g) {
                w.call(g, "drawRoundRectComplex",
                    {w.num(0), w.num(0), w.num(10), w.num(10), w.num(0), w.num(0), w.num(kNaN), w.num(0)});
            },
            "ArgumentError #2004", ""},
    });
}

TEST(Graphics, PathAndTriangleArguments)
{
    runCases({
        {"a path: the list's separating move, then the entry",
            [](auto& w, auto& gw, Atom g) {
                // The entry counts one command and one pair more than was passed: three commands
                // and six numbers are stored as 4 and 8.
                w.call(g, "drawPath", {gw.ints({1, 2, 2}), gw.numbers({0, 0, 100, 0, 100, 100})});
            },
            "", "move 0 0 hidden\npath 4 8 winding=1 merged=0\n"},
        {"paths of one winding merge, another winding does not",
            [](auto& w, auto& gw, Atom g) {
                // The second path has the same winding, so it is marked as merged and gets no
                // separating move. The third passes null, which means the default winding of 1, so
                // it starts anew behind another hidden move.
                w.call(g, "drawPath", {gw.ints({1, 2}), gw.numbers({0, 0, 1, 1}), s(w, "nonZero")});
                w.call(g, "drawPath", {gw.ints({1, 2}), gw.numbers({0, 0, 1, 1}), s(w, "nonZero")});
                w.call(g, "drawPath", {gw.ints({1, 2}), gw.numbers({0, 0, 1, 1}), kNull});
            },
            "",
            "move 0 0 hidden\npath 3 6 winding=2 merged=0\npath 3 6 winding=2 merged=1\nmove 0 0 hidden\n"
            "path 3 6 winding=1 merged=0\n"},
        {"empty vectors draw nothing",
            [](auto& w, auto& gw, Atom g) {
                // None of these three calls may leave even the separating move, so emptiness has
                // to be noticed before the list is touched.
                w.call(g, "drawPath", {gw.ints({}), gw.numbers({0, 0})});
                w.call(g, "drawPath", {gw.ints({1}), kNull});
                w.call(g, "drawTriangles", {gw.numbers({})});
            },
            "", ""},
        {"an odd number of data",
            [](auto& w, auto& gw, Atom g) { w.call(g, "drawPath", {gw.ints({1, 2, 2}), gw.numbers({0, 0, 1, 1, 2})}); },
            "ArgumentError #2004", ""},
        {"winding compared exactly",
            [](auto& w, auto& gw, Atom g) {
                // Unlike the options of lineStyle, where another spelling falls back to the
                // default, an unknown winding throws.
                w.call(g, "drawPath", {gw.ints({1, 2}), gw.numbers({0, 0, 1, 1}), s(w, "NONZERO")});
            },
            "ArgumentError #2008", ""},
        {"seven vertex numbers without indices",
            [](auto& w, auto& gw, Atom g) { w.call(g, "drawTriangles", {gw.numbers({0, 0, 1, 0, 1, 1, 5})}); },
            "ArgumentError #2004", ""},
        {"seven vertex numbers with indices and nine uvt numbers",
            [](auto& w, auto& gw, Atom g) {
                // With indices the vertex numbers need not come in sixes. Seven numbers hold three
                // whole vertices and one spare, and nine uvt numbers are three for each of those
                // vertices, so the call is accepted and the counts are stored unchanged.
                w.call(g, "drawTriangles",
                    {gw.numbers({0, 0, 1, 0, 1, 1, 5}), gw.ints({0, 1, 2}), gw.numbers({0, 0, 1, 1, 0, 1, 1, 1, 1})});
            },
            "", "move 0 0 hidden\ntriangles 7 3 9 culling=0\n"},
        {"indices not in threes",
            [](auto& w, auto& gw, Atom g) {
                w.call(g, "drawTriangles", {gw.numbers({0, 0, 1, 0, 1, 1}), gw.ints({0, 1})});
            },
            "ArgumentError #2004", ""},
        {"uvt of the wrong length",
            [](auto& w, auto& gw, Atom g) {
                // Three vertices allow six uvt numbers (u, v) or nine (u, v, t); eight fits
                // neither.
                w.call(g, "drawTriangles", {gw.numbers({0, 0, 1, 0, 1, 1}), kNull, gw.numbers({0, 0, 1, 0, 1, 1, 0, 0})});
            },
            "ArgumentError #2004", ""},
        {"culling values",
            [](auto& w, auto& gw, Atom g) {
                // Triangle entries do not merge: each call gets its own separating move, even when
                // the calls follow each other directly. Null culling is recorded as 0, the same as
                // leaving it out.
                w.call(g, "drawTriangles", {gw.numbers({0, 0, 1, 0, 1, 1}), kNull, kNull, s(w, "positive")});
                w.call(g, "drawTriangles", {gw.numbers({0, 0, 1, 0, 1, 1}), kNull, kNull, s(w, "negative")});
                w.call(g, "drawTriangles", {gw.numbers({0, 0, 1, 0, 1, 1}), kNull, kNull, kNull});
            },
            "",
            "move 0 0 hidden\ntriangles 6 0 0 culling=1\nmove 0 0 hidden\ntriangles 6 0 0 culling=-1\n"
            "move 0 0 hidden\ntriangles 6 0 0 culling=0\n"},
        {"unknown culling",
            [](auto& w, auto& gw, Atom g) {
                w.call(g, "drawTriangles", {gw.numbers({0, 0, 1, 0, 1, 1}), kNull, kNull, s(w, "Positive")});
            },
            "ArgumentError #2008", ""},
    });
}

TEST(Graphics, CopyFromReplacesTheDrawing)
{
    DisplayWorld::run([](DisplayWorld& w) {
        GraphicsWorld gw {w};
        Atom a = gw.shape(), b = gw.shape();
        Atom ga = gw.graphics(a), gb = gw.graphics(b);
        w.call(ga, "beginFill", {w.num(0xff)});
        w.call(ga, "drawPath", {gw.ints({1, 2, 2}), gw.numbers({0, 0, 10, 0, 10, 10})});
        // The target gets a line of its own first, so that a copy which appended instead of
        // replacing would show in its dump.
        w.call(gb, "lineTo", {w.num(1), w.num(1)});
        // Taken as text now, because the source is cleared further down and could no longer be
        // compared with.
        const std::string drawn = gw.dump(a);

        w.call(gb, "copyFrom", {ga});
        EXPECT_EQ(gw.dump(b), drawn);
        EXPECT_EQ(gw.paint(b), gw.paint(a));
        // The copy owns its commands and path numbers.
        w.call(ga, "clear");
        // If the copy shared storage with its source, clearing the source would change this dump
        // or the painting below.
        EXPECT_EQ(gw.dump(b), drawn);
        // The triangle covers half of a 10 by 10 pixel square, about 50 pixels, so more than 40
        // shows that the path numbers survived as well as the commands.
        EXPECT_GT(coveredPixels(gw.paint(b)), 40);

        // Copying from itself leaves the drawing empty, not unchanged.
        w.call(gb, "copyFrom", {gb});
        EXPECT_EQ(gw.dump(b), "");
        w.call(ga, "lineTo", {w.num(1), w.num(1)});
        // A null source is no error; it works like clear on the target.
        w.call(ga, "copyFrom", {kNull});
        EXPECT_EQ(gw.dump(a), "");
        // The node has no list at all afterwards, which is more than an empty dump shows, so users
        // of drawingList must be ready for a null pointer.
        EXPECT_EQ(w.node(a)->drawingList(), nullptr);
    });
}

} // namespace
} // namespace coreplayer::test
