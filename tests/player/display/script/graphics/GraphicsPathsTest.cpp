// drawPath and drawTriangles through the bound script layer, painted:
// a path paints the pixels of the same outline drawn by moveTo, lineTo
// and curveTo under its winding rule; bad commands and short data end the
// walk with the sub-path closed; a stroked cubic out to Infinity makes few
// edges beyond the maximal rows. Each triangle paints over the ones before
// it; a bad index ends its entry; culling and texture coordinates decide
// which triangles are drawn.

#include "tests/player/display/script/graphics/GraphicsWorld.h"

#include <functional>
#include <limits>

namespace coreplayer::test {
namespace {

using qorex::Atom;
using Draw = std::function<void(DisplayWorld&, GraphicsWorld&, Atom g)>;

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
    return [=](DisplayWorld& w, GraphicsWorld& gw, Atom g) {
        w.call(g, "beginFill", {w.num(0xff0000)});
        w.call(g, "drawPath",
            {gw.ints({1, 2, 2, 2, 2, 2}), gw.numbers({24, 2, 37, 44, 3, 17, 45, 17, 11, 44, 24, 2}), w.str(winding)});
        w.call(g, "endFill");
    };
}

// 'points' as moveTo and lineTo calls under a fill of 'color'.
Draw polygon(uint32_t color, std::initializer_list<std::pair<double, double>> points)
{
    std::vector<std::pair<double, double>> p(points);
    return [=](DisplayWorld& w, GraphicsWorld&, Atom g) {
        w.call(g, "beginFill", {w.num(color)});
        w.call(g, "moveTo", {w.num(p[0].first), w.num(p[0].second)});
        for (size_t i = 1; i < p.size(); ++i)
            w.call(g, "lineTo", {w.num(p[i].first), w.num(p[i].second)});
        w.call(g, "endFill");
    };
}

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
                w.call(g, "drawPath", {gw.ints({4, 5, 5}), gw.numbers({9, 9, 4, 4, 9, 9, 40, 8, 9, 9, 20, 40})});
            },
            polygon(0xff00ff, {{4, 4}, {40, 8}, {20, 40}, {4, 4}})},
        {"command 7 closes the sub-path and ends the walk",
            [](DisplayWorld& w, GraphicsWorld& gw, Atom g) {
                w.call(g, "beginFill", {w.num(0xff00ff)});
                w.call(g, "drawPath", {gw.ints({1, 2, 2, 7, 2}), gw.numbers({4, 4, 40, 8, 20, 40, 44, 44})});
            },
            polygon(0xff00ff, {{4, 4}, {40, 8}, {20, 40}, {4, 4}})},
        {"short data: the last line reads the appended origin",
            [](DisplayWorld& w, GraphicsWorld& gw, Atom g) {
                w.call(g, "beginFill", {w.num(0xff00ff)});
                w.call(g, "drawPath", {gw.ints({1, 2, 2, 2, 2, 2}), gw.numbers({4, 30, 40, 8, 44, 40, 20, 44})});
            },
            polygon(0xff00ff, {{4, 30}, {40, 8}, {44, 40}, {20, 44}, {0, 0}, {4, 30}})},
    };
    DisplayWorld::run([&](DisplayWorld& w) {
        GraphicsWorld gw {w};
        for (const Pair& p : pairs) {
            SCOPED_TRACE(p.name);
            Atom a = gw.shape(), b = gw.shape();
            p.path(w, gw, gw.graphics(a));
            p.expected(w, gw, gw.graphics(b));
            const auto pa = gw.paint(a), pb = gw.paint(b);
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
        EXPECT_EQ(gw.paint(evenOdd)[26 * 48 + 24], 0u);
        EXPECT_EQ(gw.paint(nonZero)[26 * 48 + 24], 0xffff0000u);
    });
}

TEST(GraphicsPaths, ASubpathWithOneLineIsStrokedButNotFilled)
{
    DisplayWorld::run([](DisplayWorld& w) {
        GraphicsWorld gw {w};
        Atom filledOnly = gw.shape(), stroked = gw.shape();
        for (Atom s : {filledOnly, stroked}) {
            Atom g = gw.graphics(s);
            if (s == stroked)
                w.call(g, "lineStyle", {w.num(4), w.num(0xff)});
            w.call(g, "beginFill", {w.num(0xff0000)});
            w.call(g, "drawPath", {gw.ints({1, 2}), gw.numbers({4, 24, 44, 24})});
        }
        EXPECT_EQ(coveredPixels(gw.paint(filledOnly)), 0);
        EXPECT_GT(coveredPixels(gw.paint(stroked)), 120);
    });
}

// The red level of a pixel (the painted store is opaque: red over black).
int redAt(const std::vector<uint32_t>& pixels, int x, int y) { return int((pixels[size_t(y * 48 + x)] >> 16) & 0xff); }

TEST(GraphicsTriangles, EachTrianglePaintsOverTheOnesBefore)
{
    DisplayWorld::run([](DisplayWorld& w) {
        GraphicsWorld gw {w};
        // Two triangles overlapping around (22, 22): combined by winding
        // (even-odd) the overlap would be a hole.
        Atom s = gw.shape();
        Atom g = gw.graphics(s);
        w.call(g, "beginFill", {w.num(0xff0000)});
        w.call(g, "drawTriangles", {gw.numbers({4, 4, 44, 4, 4, 44, 20, 20, 46, 20, 20, 46}), qorex::kNullObjectAtom});
        const auto painted = gw.paint(s);
        EXPECT_EQ(redAt(painted, 22, 22), 255);
        EXPECT_EQ(redAt(painted, 8, 20), 255);
        EXPECT_EQ(redAt(painted, 40, 22), 255);
        EXPECT_EQ(redAt(painted, 2, 46), 0);

        // One triangle paints what the same outline drawn by lines paints.
        Atom one = gw.shape(), lines = gw.shape();
        w.call(gw.graphics(one), "beginFill", {w.num(0x00ff00)});
        w.call(gw.graphics(one), "drawTriangles", {gw.numbers({6, 3, 45, 20, 12, 41})});
        polygon(0x00ff00, {{6, 3}, {45, 20}, {12, 41}, {6, 3}})(w, gw, gw.graphics(lines));
        const auto a = gw.paint(one), b = gw.paint(lines);
        EXPECT_GT(coveredPixels(a), 500);
        EXPECT_EQ(differing(a, b), 0);
    });
}

TEST(GraphicsTriangles, IndicesCullingAndTextureCoordinatesChooseWhatIsDrawn)
{
    // Corners of a square; 0-1-2 turns one way on the screen, 0-2-1 the other.
    const std::initializer_list<double> square {4, 4, 44, 4, 44, 44, 4, 44};
    struct Case {
        const char* name;
        std::initializer_list<int32_t> indices;
        const char* culling;
        bool withUvt;
        // Pixels expected painted and unpainted.
        std::vector<std::pair<int, int>> painted, clear;
    };
    const Case cases[] = {
        {"two triangles by index", {0, 1, 2, 0, 2, 3}, "none", false, {{38, 10}, {10, 38}}, {}},
        {"an index past the vertices ends the entry", {0, 1, 2, 0, 2, 4, 0, 2, 3}, "none", false, {{38, 10}}, {{10, 38}}},
        {"a negative index ends the entry", {0, 1, -1, 0, 2, 3}, "none", false, {}, {{38, 10}, {10, 38}}},
        {"positive culling keeps one turn", {0, 1, 2, 0, 3, 2}, "positive", false, {{10, 38}}, {{38, 10}}},
        {"negative culling keeps the other", {0, 1, 2, 0, 3, 2}, "negative", false, {{38, 10}}, {{10, 38}}},
        {"a degenerate triangle is culled", {0, 0, 2}, "negative", false, {}, {{38, 10}, {10, 38}}},
        {"texture coordinates on a solid fill draw nothing", {0, 1, 2}, "none", true, {}, {{38, 10}}},
    };
    DisplayWorld::run([&](DisplayWorld& w) {
        GraphicsWorld gw {w};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Atom s = gw.shape();
            Atom g = gw.graphics(s);
            w.call(g, "beginFill", {w.num(0x0000ff)});
            Atom uvt = c.withUvt ? gw.numbers({0, 0, 1, 0, 1, 1, 0, 1}) : qorex::kNullObjectAtom;
            w.call(g, "drawTriangles", {gw.numbers(square), gw.ints(c.indices), uvt, w.str(c.culling)});
            const auto pixels = gw.paint(s);
            for (auto [x, y] : c.painted)
                EXPECT_EQ(pixels[size_t(y * 48 + x)], 0xff0000ffu) << x << "," << y;
            for (auto [x, y] : c.clear)
                EXPECT_EQ(pixels[size_t(y * 48 + x)], 0u) << x << "," << y;
        }
    });
}

// A 2 × 2 bitmap of four colours stretched over a 40-pixel square by the
// texture coordinates of its corners paints what a bitmap fill scaled 20
// times paints in the same square.
TEST(GraphicsTriangles, TextureCoordinatesMapTheBitmapOntoEachTriangle)
{
    DisplayWorld::run([](DisplayWorld& w) {
        GraphicsWorld gw {w};
        Atom bitmap = w.make("BitmapData", {w.num(2), w.num(2)});
        const double colours[4] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00};
        for (int i = 0; i < 4; ++i)
            w.call(bitmap, "setPixel32", {w.num(i % 2), w.num(i / 2), w.num(colours[i])});
        struct Case {
            const char* name;
            std::initializer_list<double> uvt;
        };
        const Case cases[] = {
            {"u and v", {0, 0, 1, 0, 1, 1, 0, 1}},
            // With t the coordinates are divided by it: t = 1 is the same picture.
            {"u, v and t of 1", {0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1}},
        };
        Atom scaled = gw.shape();
        Atom g = gw.graphics(scaled);
        w.call(g, "beginBitmapFill", {bitmap, gw.matrix(20, 0, 0, 20, 4, 4), qorex::kFalseAtom, qorex::kFalseAtom});
        w.call(g, "drawRect", {w.num(4), w.num(4), w.num(40), w.num(40)});
        const auto expected = gw.paint(scaled);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Atom s = gw.shape();
            Atom t = gw.graphics(s);
            w.call(t, "beginBitmapFill", {bitmap, qorex::kNullObjectAtom, qorex::kFalseAtom, qorex::kFalseAtom});
            w.call(t, "drawTriangles", {gw.numbers({4, 4, 44, 4, 44, 44, 4, 44}), gw.ints({0, 1, 2, 0, 2, 3}), gw.numbers(c.uvt)});
            const auto pixels = gw.paint(s);
            // Each quarter shows its bitmap pixel.
            EXPECT_EQ(pixels[size_t(12 * 48 + 12)], 0xffff0000u);
            EXPECT_EQ(pixels[size_t(12 * 48 + 36)], 0xff00ff00u);
            EXPECT_EQ(pixels[size_t(36 * 48 + 12)], 0xff0000ffu);
            EXPECT_EQ(pixels[size_t(36 * 48 + 36)], 0xffffff00u);
            // The seams between the quarters may fall a pixel apart.
            EXPECT_LE(differing(pixels, expected), 2 * 40 + 2 * 40);
        }
    });
}

TEST(GraphicsTriangles, AStrokedTriangleIsOutlined)
{
    DisplayWorld::run([](DisplayWorld& w) {
        GraphicsWorld gw {w};
        Atom s = gw.shape(), lines = gw.shape();
        w.call(gw.graphics(s), "lineStyle", {w.num(3), w.num(0xff00)});
        w.call(gw.graphics(s), "drawTriangles", {gw.numbers({8, 8, 40, 8, 24, 40})});
        Atom g = gw.graphics(lines);
        w.call(g, "lineStyle", {w.num(3), w.num(0xff00)});
        w.call(g, "moveTo", {w.num(8), w.num(8)});
        w.call(g, "lineTo", {w.num(40), w.num(8)});
        w.call(g, "lineTo", {w.num(24), w.num(40)});
        w.call(g, "lineTo", {w.num(8), w.num(8)});
        const auto a = gw.paint(s), b = gw.paint(lines);
        EXPECT_GT(coveredPixels(a), 150);
        // Unfilled inside; the closed outline differs from the open one at most at its first corner.
        EXPECT_EQ(a[size_t(20 * 48 + 24)], 0u);
        EXPECT_LE(differing(a, b), 12);
    });
}

// A cubic with a control point at y = Infinity under a 3-pixel line that
// does not scale, with miter joints so that reading the bounds runs the
// exact stroke pass. Its pieces reach the top of the 32-bit rows; those
// beyond the maximal rectangle make a few edges, not 2^15 each, both in the
// exact pass (identity, one sub-sample) and when painted (anti-alias 4).
TEST(GraphicsPaths, ACubicOutToInfinityIsStrokedWithFewEdges)
{
    DisplayWorld::run([](DisplayWorld& w) {
        GraphicsWorld gw {w};
        Atom s = gw.shape();
        Atom g = gw.graphics(s);
        w.call(g, "lineStyle", {w.num(3), w.num(0xff), w.num(1), qorex::booleanAtom(false), w.str("none"),
            qorex::kNullObjectAtom, w.str("miter"), w.num(3)});
        w.call(g, "drawPath", {gw.ints({6}), gw.numbers({3232, std::numeric_limits<double>::infinity(), 227.5, 0, 0, 0})});
        const DrawingList* list = w.node(s)->drawingList();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->needsExactPass());
        for (int32_t antialias : {1, 4}) {
            SCOPED_TRACE(antialias);
            DrawingBuild b;
            if (antialias == 1)
                render::MATRIX::setIdentity(b.matrix, true);
            else
                render::MATRIX::setScaleFloat(float(antialias) / 20, float(antialias) / 20, b.matrix);
            b.display.antialias = antialias;
            b.strokesOnly = true;
            DrawingShape shape;
            buildDrawingEdges(*list, b, shape);
            size_t within = 0, beyond = 0;
            for (const render::REdge* e = shape.edges; e; e = e->next)
                ++(e->anchor2.y < render::SRECT::kMaximalMin || e->anchor1.y > render::SRECT::kMaximalMax ? beyond : within);
            EXPECT_GT(within, 0u);
            EXPECT_LT(beyond, 4096u);
        }
        // The bounds reach from the origin down to the saturated rows.
        Atom bounds = w.call(s, "getBounds", {s});
        EXPECT_FALSE(list->needsExactPass());
        EXPECT_EQ(w.number(bounds, "y"), 0);
        EXPECT_GT(w.number(bounds, "height"), 1e8);
        // At one sub-sample a pixel (the thin path) the view shows the
        // stroke's start going straight down, and nothing else.
        const auto pixels = gw.paint(s, 48, 48, 1);
        int start = 0, stray = 0;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 48; ++x)
                if (pixels[size_t(y * 48 + x)] != 0)
                    ++(x < 2 ? start : stray);
        EXPECT_EQ(start, 2 * 48);
        EXPECT_EQ(stray, 0);
    });
}

} // namespace
} // namespace coreplayer::test
