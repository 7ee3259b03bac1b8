// drawPath and drawTriangles through the bound script layer, painted:
// a path paints the pixels of the same outline drawn by moveTo, lineTo
// and curveTo under its winding rule; bad commands and short data end the
// walk with the sub-path closed.

#include "tests/player/display/graphics/GraphicsWorld.h"

#include <functional>

namespace coreplayer::test {
namespace {

using qorex::Atom;
using Draw = std::function<void(DisplayWorld&, GraphicsWorld&, Atom g)>;

// Both images must have the same size: b is indexed over the length of a.
int differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

// A pentagram: its centre is inside under non-zero, outside under even-odd.
Draw star(const char* winding)
{
    // Captured by value because the function runs after star has returned. Just the pointer is
    // copied, so winding must be a string that lives on, such as a literal.
    return [=](DisplayWorld& w, GraphicsWorld& gw, Atom g) {
        w.call(g, "beginFill", {w.num(0xff0000)});
        // One move and five lines use the six pairs, and the last pair repeats the first to close
        // the star.
        w.call(g, "drawPath",
            {gw.ints({1, 2, 2, 2, 2, 2}), gw.numbers({24, 2, 37, 44, 3, 17, 45, 17, 11, 44, 24, 2}), w.str(winding)});
        w.call(g, "endFill");
    };
}

// 'points' as moveTo and lineTo calls under a fill of 'color'.
Draw polygon(uint32_t color, std::initializer_list<std::pair<double, double>> points)
{
    // The array behind an initializer_list ends with the caller's expression, so the points are
    // copied into a vector that the returned function owns. At least one point is required, as
    // p[0] is read unconditionally.
    std::vector<std::pair<double, double>> p(points);
    return [=](DisplayWorld& w, GraphicsWorld&, Atom g) {
        w.call(g, "beginFill", {w.num(color)});
        w.call(g, "moveTo", {w.num(p[0].first), w.num(p[0].second)});
        for (size_t i = 1; i < p.size(); ++i)
            w.call(g, "lineTo", {w.num(p[i].first), w.num(p[i].second)});
        w.call(g, "endFill");
    };
}

// One drawing made in two ways. A tolerance of zero or more is the number of pixels that may
// differ; a negative one reverses the check, and more than 20 pixels must then differ.
struct Pair {
    const char* name;
    Draw path;
    Draw expected;
    // 0: the same pixels; -1: the two must differ.
    int tolerance = 0;
};

TEST(GraphicsPaths, PathsPaintAsTheSameOutlineDrawnCommandByCommand)
{
    const Pair pairs[] = {
        {"even-odd star", star("evenOdd"),
            polygon(0xff0000, {{24, 2}, {37, 44}, {3, 17}, {45, 17}, {11, 44}, {24, 2}})},
        // The drawing API fills even-odd: under non-zero the centre is filled too.
        {"non-zero star", star("nonZero"),
            polygon(0xff0000, {{24, 2}, {37, 44}, {3, 17}, {45, 17}, {11, 44}, {24, 2}}), -1},
        {"curves and a stroke, non-zero",
            [](DisplayWorld& w, GraphicsWorld& gw, Atom g) {
                w.call(g, "lineStyle", {w.num(2), w.num(0x0000ff)});
                w.call(g, "beginFill", {w.num(0x00ff00)});
                // Command 3 takes two pairs, the control point (46, 24) and the end (40, 44), so
                // five commands use all twelve numbers.
                w.call(g, "drawPath",
                    {gw.ints({1, 2, 3, 2, 2}), gw.numbers({4, 4, 40, 4, 46, 24, 40, 44, 4, 44, 4, 4}), w.str("nonZero")});
                w.call(g, "endFill");
            },
            [](DisplayWorld& w, GraphicsWorld&, Atom g) {
                w.call(g, "lineStyle", {w.num(2), w.num(0x0000ff)});
                w.call(g, "beginFill", {w.num(0x00ff00)});
                w.call(g, "moveTo", {w.num(4), w.num(4)});
                w.call(g, "lineTo", {w.num(40), w.num(4)});
                w.call(g, "curveTo", {w.num(46), w.num(24), w.num(40), w.num(44)});
                w.call(g, "lineTo", {w.num(4), w.num(44)});
                w.call(g, "lineTo", {w.num(4), w.num(4)});
                w.call(g, "endFill");
            }},
        {"wide commands skip their first pair",
            [](DisplayWorld& w, GraphicsWorld& gw, Atom g) {
                w.call(g, "beginFill", {w.num(0xff00ff)});
                // Commands 4 and 5 take two pairs and ignore the first, here the (9, 9) fillers.
                // That leaves (4, 4), (40, 8) and (20, 40), and the fill closes the open outline.
                w.call(g, "drawPath", {gw.ints({4, 5, 5}), gw.numbers({9, 9, 4, 4, 9, 9, 40, 8, 9, 9, 20, 40})});
            },
            polygon(0xff00ff, {{4, 4}, {40, 8}, {20, 40}, {4, 4}})},
        {"command 7 closes the sub-path and ends the walk",
            [](DisplayWorld& w, GraphicsWorld& gw, Atom g) {
                w.call(g, "beginFill", {w.num(0xff00ff)});
                // The line after the 7 is not reached, so (44, 44) must leave no trace in the
                // picture.
                w.call(g, "drawPath", {gw.ints({1, 2, 2, 7, 2}), gw.numbers({4, 4, 40, 8, 20, 40, 44, 44})});
            },
            polygon(0xff00ff, {{4, 4}, {40, 8}, {20, 40}, {4, 4}})},
        {"short data: the last line reads the appended origin",
            [](DisplayWorld& w, GraphicsWorld& gw, Atom g) {
                w.call(g, "beginFill", {w.num(0xff00ff)});
                // Four pairs serve the first four commands, and the fifth reads the appended (0,
                // 0). The sixth has no pair left and adds no side, so the outline closes from the
                // origin to (4, 30).
                w.call(g, "drawPath", {gw.ints({1, 2, 2, 2, 2, 2}), gw.numbers({4, 30, 40, 8, 44, 40, 20, 44})});
            },
            polygon(0xff00ff, {{4, 30}, {40, 8}, {44, 40}, {20, 44}, {0, 0}, {4, 30}})},
    };
    DisplayWorld::run([&](DisplayWorld& w) {
        GraphicsWorld gw {w};
        for (const Pair& p : pairs) {
            SCOPED_TRACE(p.name);
            // A fresh shape for each version, so that neither drawing adds to the other.
            Atom a = gw.shape(), b = gw.shape();
            p.path(w, gw, gw.graphics(a));
            p.expected(w, gw, gw.graphics(b));
            const auto pa = gw.paint(a), pb = gw.paint(b);
            // Two blank pictures would be equal as well, so both must first show real coverage.
            EXPECT_GT(coveredPixels(pa), 300);
            EXPECT_GT(coveredPixels(pb), 300);
            if (p.tolerance >= 0)
                EXPECT_LE(differing(pa, pb), p.tolerance);
            else
                EXPECT_GT(differing(pa, pb), 20);
        }
        // The star's centre is inside under non-zero only.
        Atom evenOdd = gw.shape(), nonZero = gw.shape();
        star("evenOdd")(w, gw, gw.graphics(evenOdd));
        star("nonZero")(w, gw, gw.graphics(nonZero));
        // Row 26, column 24 of a picture 48 pixels wide. Zero means nothing was painted there,
        // while 0xffff0000 is the fill colour at full alpha.
        EXPECT_EQ(gw.paint(evenOdd)[26 * 48 + 24], 0u);
        EXPECT_EQ(gw.paint(nonZero)[26 * 48 + 24], 0xffff0000u);
    });
}

// A single line encloses no area, so the fill has nothing to cover, yet the stroke along it must
// survive.
TEST(GraphicsPaths, ASubpathWithOneLineIsStrokedButNotFilled)
{
    DisplayWorld::run([](DisplayWorld& w) {
        GraphicsWorld gw {w};
        Atom filledOnly = gw.shape(), stroked = gw.shape();
        // Both shapes get the same fill and path; the line style is the sole difference.
        for (Atom s : {filledOnly, stroked}) {
            Atom g = gw.graphics(s);
            if (s == stroked)
                w.call(g, "lineStyle", {w.num(4), w.num(0xff)});
            w.call(g, "beginFill", {w.num(0xff0000)});
            // No endFill follows, so the shapes are painted with the fill still open.
            w.call(g, "drawPath", {gw.ints({1, 2}), gw.numbers({4, 24, 44, 24})});
        }
        EXPECT_EQ(coveredPixels(gw.paint(filledOnly)), 0);
        // The stroke is 4 pixels wide and 40 long, about 160 pixels, so a limit of 120 leaves room
        // for how its ends and sides fall.
        EXPECT_GT(coveredPixels(gw.paint(stroked)), 120);
    });
}

} // namespace
} // namespace coreplayer::test
