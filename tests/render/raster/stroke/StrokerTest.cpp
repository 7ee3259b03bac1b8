// The stroker's edges and pixels: thin strokes and pixel-hinted strokes
// covering whole sub-samples and pixels, dots, arcs, the no-close flag, the
// scale bits, centre lines and the pen point. Pixels come from scenes painted
// by rasterscene's painter, which feeds the stroker one stroke per sub-path.

#include "render/raster/color/RColor.h"
#include "render/raster/context/REdge.h"
#include "render/raster/primitives/RasterPool.h"
#include "render/raster/stroke/Stroker.h"
#include "tools/rasterscene/ScenePainter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer {
namespace {

std::vector<const render::REdge*> edgesOf(const render::EdgeBuilder& builder)
{
    std::vector<const render::REdge*> list;
    for (const render::REdge* e = builder.edges(); e; e = e->next)
        list.push_back(e);
    return list;
}

int curvesIn(const render::EdgeBuilder& builder)
{
    int n = 0;
    for (const render::REdge* e : edgesOf(builder))
        n += !e->isLine;
    return n;
}

render::QuadCurve line(render::SPOINT a, render::SPOINT b)
{
    render::QuadCurve q;
    render::QuadCurve::setLine(q, a, b);
    return q;
}

// The alpha of every pixel of a one-stroke scene.
struct Picture {
    rasterscene::PaintResult result;
    int alpha(int x, int y) const { return int(result.pixel(x, y) >> 24); }
};

Picture paint(int antialias, const char* path, double width, const char* style)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  R"({"width": 40, "height": 40, "antialias": %d, "items": [
                       {"path": "%s", "stroke": {"width": %g, "color": "#ff000000"%s}}]})",
                  antialias, path, width, style);
    rasterscene::Scene scene;
    std::string error;
    EXPECT_TRUE(rasterscene::readScene(text, scene, error)) << error;
    return {rasterscene::paintScene(scene)};
}

// The covered (255) stretch of column x (rows) or of row y (columns), as
// "first..last", or "none"; "partial at i" when a pixel is neither clear
// nor covered, "gap" when the stretch is broken.
std::string coveredRun(const Picture& p, int line, bool alongColumn)
{
    int first = -1, last = -1;
    for (int i = 0; i < 40; ++i) {
        int a = alongColumn ? p.alpha(line, i) : p.alpha(i, line);
        if (a != 0 && a != 255)
            return "partial at " + std::to_string(i);
        if (a == 255) {
            if (first < 0)
                first = i;
            else if (last != i - 1)
                return "gap";
            last = i;
        }
    }
    return first < 0 ? "none" : std::to_string(first) + ".." + std::to_string(last);
}

std::string coveredRows(const Picture& p, int x) { return coveredRun(p, x, true); }
std::string coveredColumns(const Picture& p, int y) { return coveredRun(p, y, false); }

TEST(Stroker, ThinLinesCoverWholeSubsamplesOnTheirSide)
{
    // At size 1 a pixel is a sub-sample: widths 1 to 3 take the thin path.
    struct Case {
        const char* path;
        double width;
        bool vertical;      // the band is read along a row instead of a column
        const char* band;   // rows (or columns) covered in the middle of the line
    };
    const Case cases[] = {
        {"M 0 10 L 30 10", 3, false, "9..11"},    // to the right: one up, two down
        {"M 30 10 L 0 10", 3, false, "8..10"},    // to the left: one down, two up
        {"M 0 10 L 30 10", 2, false, "9..10"},
        {"M 30 10 L 0 10", 2, false, "9..10"},
        {"M 0 10 L 30 10", 1, false, "10..10"},   // width 1: [v, v + 1] either way
        {"M 30 10 L 0 10", 1, false, "10..10"},
        {"M 10 0 L 10 30", 1, true, "10..10"},
        {"M 10 30 L 10 0", 1, true, "10..10"},
        {"M 10 0 L 10 30", 3, true, "8..10"},     // down: one right, two left
        {"M 10 30 L 10 0", 3, true, "9..11"},
    };
    for (const Case& c : cases) {
        Picture p = paint(1, c.path, c.width, "");
        std::string band = c.vertical ? coveredColumns(p, 15) : coveredRows(p, 15);
        EXPECT_EQ(band, c.band) << c.path << " width " << c.width;
    }
}

TEST(Stroker, PixelHintedLinesCoverWholePixels)
{
    // Widths in pixels (10 sub-samples at size 4 become 8). Square caps put
    // the snapped ends on pixel boundaries too, so no pixel is partial.
    struct Case {
        int antialias;
        const char* path;
        double width;
        const char* rows;   // covered rows of column 20
    };
    const Case cases[] = {
        {4, "M 5.3 10.3 L 30.3 10.3", 1, "10..10"},    // on centres: (v & ~3) | 2
        {4, "M 5.3 10.3 L 30.3 10.3", 2.5, "9..10"},   // on boundaries: (v + 2) & ~3
        {4, "M 5.3 10.3 L 30.3 10.3", 3, "9..11"},
        {4, "M 5.3 10.8 L 30.3 10.8", 2, "10..11"},
        {16, "M 5.3 20.2 L 30.3 20.2", 15, "13..27"},  // on centres: (v & ~15) | 8
        {16, "M 5.3 20.2 L 30.3 20.2", 16, "12..27"},  // on boundaries: (v + 8) & ~15
        {2, "M 5.3 10.3 L 30.3 10.3", 1, "10..10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " width " + std::to_string(c.width) + " size " + std::to_string(c.antialias));
        Picture p = paint(c.antialias, c.path, c.width, R"(, "caps": "square", "pixelHinting": true)");
        EXPECT_EQ(coveredRows(p, 20), c.rows);
        int partial = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                partial += p.alpha(x, y) != 0 && p.alpha(x, y) != 255;
        EXPECT_EQ(partial, 0);
    }
    // Without hinting, long level lines of 1, 2 or 3 whole pixels are still
    // snapped at sizes 2 and 4; at 16 they lie across pixel rows.
    EXPECT_EQ(coveredRows(paint(4, "M 5.3 10.3 L 30.3 10.3", 1, ""), 20), "10..10");
    EXPECT_EQ(coveredRows(paint(4, "M 5.3 10.3 L 30.3 10.3", 2, ""), 20), "9..10");
    EXPECT_EQ(coveredRows(paint(2, "M 5.3 10.3 L 30.3 10.3", 1, ""), 20), "10..10");
    EXPECT_EQ(coveredRows(paint(4, "M 5.3 10.3 L 8.3 10.3", 1, ""), 6), "partial at 9");   // too short
    EXPECT_EQ(coveredRows(paint(16, "M 5.3 10.3 L 30.3 10.3", 1, ""), 20), "partial at 9");
}

TEST(Stroker, APointSegmentEmitsNothingAndKeepsThePen)
{
    render::RasterPool pool;
    render::RColor colour;
    render::Stroker s(pool, nullptr, nullptr, 0, render::LineStyle::kDefaultMiterLimit);
    s.beginStroke(20, &colour);
    s.addSegment(line({10, 10}, {50, 10}));
    render::QuadCurve point {{7, 7}, {7, 7}, {7, 7}, 0};
    size_t before = edgesOf(s).size();
    s.addSegment(point);
    EXPECT_EQ(edgesOf(s).size(), before);
    EXPECT_EQ(s.penPoint, (render::SPOINT {50, 10}));
    EXPECT_EQ(s.lastPoint, (render::SPOINT {50, 10}));
}

TEST(Stroker, ALoneMoveDrawsItsDot)
{
    struct Case {
        uint16_t caps;
        int curves;
        int lines;
    };
    const Case cases[] = {
        {0, 8, 0},                                                       // round: two half arcs of 4
        {render::LineStyle::kStartCapSquare | render::LineStyle::kEndCapSquare, 0, 2},   // a square's two sides
        {render::LineStyle::kStartCapNone | render::LineStyle::kEndCapNone, 0, 0},
    };
    for (const Case& c : cases) {
        render::RasterPool pool;
        render::RColor colour;
        render::Stroker s(pool, nullptr, nullptr, c.caps, render::LineStyle::kDefaultMiterLimit);
        s.beginStroke(20, &colour);
        s.penPoint = {100, 100};
        s.endStroke();
        EXPECT_EQ(curvesIn(s), c.curves) << c.caps;
        EXPECT_EQ(int(edgesOf(s).size()) - curvesIn(s), c.lines) << c.caps;
        for (const render::REdge* e : edgesOf(s)) {
            EXPECT_GE(e->anchor1.y, 90);
            EXPECT_LE(e->anchor2.y, 110);
            if (e->isLine) {
                EXPECT_TRUE(e->anchor1.x == 90 || e->anchor1.x == 110) << e->anchor1.x;
            }
        }
    }
    // Without a pen point (nothing was moved to) nothing is drawn.
    render::RasterPool pool;
    render::RColor colour;
    render::Stroker s(pool, nullptr, nullptr, 0, render::LineStyle::kDefaultMiterLimit);
    s.beginStroke(20, &colour);
    s.endStroke();
    EXPECT_EQ(s.edges(), nullptr);
}

TEST(Stroker, RoundArcsUseUpTo45DegreePiecesAndTinyTurnsAreStraight)
{
    struct Case {
        render::SPOINT p, q;
        int curves;
        int lines;
    };
    const Case cases[] = {
        {{100, 0}, {-100, 0}, 4, 0},   // 180 degrees, through the top
        {{100, 0}, {0, -100}, 2, 0},   // 90
        {{100, 0}, {71, -71}, 1, 0},   // 45
        {{1000, 0}, {1000, -9}, 0, 1}, // half a degree: one straight edge
        {{0, -100}, {100, 0}, 0, 1},   // a reflex turn (270): straight
        {{100, 0}, {102, -2}, 0, 1},   // near points: straight
    };
    for (const Case& c : cases) {
        render::RasterPool pool;
        render::RColor colour;
        render::Stroker s(pool, nullptr, nullptr, 0, render::LineStyle::kDefaultMiterLimit);
        s.beginStroke(c.p.x == 1000 ? 2000 : 200, &colour);
        s.addRoundArc(c.p, c.q, {0, 0});
        EXPECT_EQ(curvesIn(s), c.curves) << c.p.x << "," << c.p.y << " to " << c.q.x << "," << c.q.y;
        EXPECT_EQ(int(edgesOf(s).size()) - curvesIn(s), c.lines) << c.p.x << "," << c.p.y;
    }
}

TEST(Stroker, NoCloseGivesCapsWhereTheStrokeBegan)
{
    // A closed square: with its closing join the outer corner at (10, 10)
    // is covered; with no close and no caps the two ends leave it open.
    const char* square = "M 10 10 L 30 10 L 30 30 L 10 30 Z";
    Picture closed = paint(4, square, 4, R"(, "caps": "none", "joins": "miter")");
    Picture open = paint(4, square, 4, R"(, "caps": "none", "joins": "miter", "noClose": true)");
    EXPECT_EQ(closed.alpha(8, 8), 255);
    EXPECT_EQ(open.alpha(8, 8), 0);
    // The other three corners are joined either way.
    for (auto [x, y] : {std::pair {31, 8}, std::pair {31, 31}, std::pair {8, 31}}) {
        EXPECT_EQ(closed.alpha(x, y), 255) << x << "," << y;
        EXPECT_EQ(open.alpha(x, y), 255) << x << "," << y;
    }
}

TEST(Stroker, ScaleBitsAreTheCallersAndLeaveTheEdgesAlone)
{
    auto stroke = [](uint16_t flags) {
        auto pool = std::make_unique<render::RasterPool>();
        render::RColor colour;
        render::Stroker s(*pool, nullptr, nullptr, flags, render::LineStyle::kDefaultMiterLimit);
        s.beginStroke(30, &colour);
        s.addSegment(line({0, 0}, {300, 100}));
        s.addSegment(render::QuadCurve {{300, 100}, {400, 300}, {200, 400}, 0});
        s.endStroke();
        std::vector<std::array<int32_t, 7>> out;
        for (const render::REdge* e : edgesOf(s))
            out.push_back({e->anchor1.x, e->anchor1.y, e->control.x, e->control.y, e->anchor2.x, e->anchor2.y, e->direction});
        return out;
    };
    auto plain = stroke(render::LineStyle::kJoinMiter);
    EXPECT_FALSE(plain.empty());
    EXPECT_EQ(stroke(render::LineStyle::kJoinMiter | render::LineStyle::kNoVerticalScale | render::LineStyle::kNoHorizontalScale), plain);
}

TEST(Stroker, CentreLineModePassesTheSegmentsOnWithTheWidth)
{
    render::RColor solid;
    render::RColor bitmap;
    bitmap.kind = render::ColorKind::Bitmap;
    struct Case {
        bool all, plain;
        uint16_t flags;
        render::RColor* colour;
        bool centreLines;
    };
    const Case cases[] = {
        {true, false, render::LineStyle::kJoinMiter, &bitmap, true},
        {false, true, 0, &solid, true},
        {false, true, render::LineStyle::kJoinMiter, &solid, false},   // not a plain stroke
        {false, true, 0, &bitmap, false},
        {false, false, 0, &solid, false},
    };
    for (const Case& c : cases) {
        render::EdgeDisplayState display;
        display.antialias = 4;
        display.allStrokesAsCentreLines = c.all;
        display.plainStrokesAsCentreLines = c.plain;
        render::RasterPool pool;
        render::Stroker s(pool, nullptr, &display, c.flags, render::LineStyle::kDefaultMiterLimit);
        s.beginStroke(2, c.colour);   // raised to the size, 4
        s.addSegment(line({0, 0}, {40, 80}));
        s.endStroke();
        std::vector<const render::REdge*> edges = edgesOf(s);
        if (c.centreLines) {
            ASSERT_EQ(edges.size(), 1u);
            EXPECT_EQ(edges[0]->anchor1, (render::SPOINT {0, 0}));
            EXPECT_EQ(edges[0]->anchor2, (render::SPOINT {40, 80}));
            EXPECT_EQ(edges[0]->centreLineWidth, 4);
        } else {
            EXPECT_GT(edges.size(), 1u);
        }
    }
}

// A stroke of width w covers the points within w / 2 of its centre line, so
// its ink per unit of length is w at every angle. The sides lie on whole
// sub-samples, so a side can be off by part of one; the width stays within
// a fifth of a pixel. Rounding the normal's coordinates one by one gave a
// 1-pixel line at 45 degrees 0.71 pixels and one at 30 degrees 1.12.
TEST(Stroker, StrokesAtSize4KeepTheirWidthAtEveryAngle)
{
    constexpr double kLength = 120;
    for (double width : {1.0, 3.0, 6.0, 20.0}) {
        for (double degrees : {0.0, 5.0, 15.0, 19.0, 30.0, 45.0, 60.0, 75.0, 90.0}) {
            double r = degrees * 3.14159265358979 / 180, dx = std::cos(r) * kLength / 2, dy = std::sin(r) * kLength / 2;
            char path[128];
            std::snprintf(path, sizeof path, "M %.4f %.4f L %.4f %.4f", 100 - dx, 100 - dy, 100 + dx, 100 + dy);
            char text[512];
            std::snprintf(text, sizeof text,
                          R"({"width": 200, "height": 200, "antialias": 4, "items": [
                               {"path": "%s", "stroke": {"width": %g, "color": "#ff000000", "caps": "none"}}]})",
                          path, width);
            rasterscene::Scene scene;
            std::string error;
            ASSERT_TRUE(rasterscene::readScene(text, scene, error)) << error;
            rasterscene::PaintResult result = rasterscene::paintScene(scene);
            double ink = 0;
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 200; ++x)
                    ink += double(result.pixel(x, y) >> 24) / 255;
            SCOPED_TRACE(std::to_string(width) + " px at " + std::to_string(degrees) + " degrees");
            EXPECT_NEAR(ink / kLength, width, 0.2);
        }
    }
}

} // namespace
} // namespace coreplayer
