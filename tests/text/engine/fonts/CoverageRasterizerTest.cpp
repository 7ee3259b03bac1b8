// The coverage scan converter on hand-drawn outlines: exact area coverage,
// the non-zero winding rule, bounds, the LCD margins and filters,
// monochrome packing, and its refusals.

#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/scaler/ContourNesting.h"
#include "text/engine/fonts/scaler/CoverageRasterizer.h"
#include "tests/text/engine/fonts/FontTestSupport.h"
#include "tests/text/engine/fonts/ScalerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <numbers>
#include <random>
#include <vector>

namespace fontengine {
namespace {

using testing::drawRectangle;
using testing::element;
using testing::kPx;

struct Raster {
    uint32_t error = 0;
    CoverageRasterizer raster{systemHeapContext(), &error};
    std::vector<uint8_t> pixels;
    PixelBounds bounds;

    // Closes, bounds and renders; the image row by row.
    void finish(RenderMode mode = RenderMode::Gray, uint32_t options = 0)
    {
        raster.close();
        bounds = raster.pixelBounds(mode, options);
        pixels.assign(size_t(raster.imageSize()), 0xEE);
        raster.render(pixels.data(), pixels.size());
    }
    int32_t width() const { return bounds.x1 - bounds.x0; }
    uint8_t at(int32_t x, int32_t y) const { return pixels[size_t((y - bounds.y0) * width() + (x - bounds.x0))]; }
};

struct Point {
    double x, y;
};

// The area of 'polygon' inside the pixel at (px, py): the polygon clipped by
// each side of the pixel in turn, then the shoelace sum.
double areaInPixel(std::vector<Point> polygon, int32_t px, int32_t py)
{
    auto clip = [&](auto inside, auto cross) {
        std::vector<Point> out;
        for (size_t i = 0; i < polygon.size(); ++i) {
            Point a = polygon[i], b = polygon[(i + 1) % polygon.size()];
            if (inside(a))
                out.push_back(a);
            if (inside(a) != inside(b))
                out.push_back(cross(a, b));
        }
        polygon = out;
    };
    auto atX = [](double x) {
        return [x](Point a, Point b) { return Point{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
    };
    auto atY = [](double y) {
        return [y](Point a, Point b) { return Point{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
    };
    clip([&](Point p) { return p.x >= px; }, atX(px));
    clip([&](Point p) { return p.x <= px + 1; }, atX(px + 1));
    clip([&](Point p) { return p.y >= py; }, atY(py));
    clip([&](Point p) { return p.y <= py + 1; }, atY(py + 1));
    double twice = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        Point a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

// The byte of a pixel 'area' covers, as the converter rounds it.
int expectedByte(double area)
{
    int64_t v = std::llround(std::min(area, 1.0) * 65536);
    return v == 0 ? 0 : int((v - v / 256 + 128) >> 8);
}

// Where the lines through a-b and c-d meet.
Point meet(Point a, Point b, Point c, Point d)
{
    double den = (a.x - b.x) * (c.y - d.y) - (a.y - b.y) * (c.x - d.x);
    double t = ((a.x - c.x) * (c.y - d.y) - (a.y - c.y) * (c.x - d.x)) / den;
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

TEST(CoverageRasterizer, ExactAreaCoverage)
{
    // A square from (0.5, 0.5) to (1.5, 1.5): a quarter of four pixels.
    Raster r;
    drawRectangle(r.raster, kPx / 2, kPx / 2, 3 * kPx / 2, 3 * kPx / 2);
    r.finish();
    EXPECT_EQ(r.error, 0u);
    EXPECT_EQ(r.bounds.x0, 0);
    EXPECT_EQ(r.bounds.y0, 0);
    EXPECT_EQ(r.bounds.x1, 2);
    EXPECT_EQ(r.bounds.y1, 2);
    EXPECT_EQ(r.pixels, (std::vector<uint8_t>{64, 64, 64, 64}));

    // A triangle over a 4x4 block, (0,0) (4,0) (0,4): pixels on the
    // diagonal are half covered, those above it full, below it empty.
    Raster t;
    t.raster.move(element(PathKind::Move, {}, {0, 0}));
    t.raster.line(element(PathKind::Line, {0, 0}, {0, 4 * kPx}));
    t.raster.line(element(PathKind::Line, {0, 4 * kPx}, {4 * kPx, 0}));
    t.raster.line(element(PathKind::Line, {4 * kPx, 0}, {0, 0}));
    t.finish();
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(t.at(x, y), x + y < 3 ? 255 : x + y == 3 ? 128 : 0) << x << "," << y;

    // A quadratic's area: the region under y = x^2 / 4 flattened; the
    // total coverage is within a pixel of the exact 16/3 pixels.
    Raster q;
    q.raster.move(element(PathKind::Move, {}, {0, 0}));
    q.raster.quadratic(element(PathKind::Quadratic, {0, 0}, {2 * kPx, 0}, {4 * kPx, 4 * kPx}));
    q.raster.line(element(PathKind::Line, {4 * kPx, 4 * kPx}, {4 * kPx, 0}));
    q.finish();
    uint32_t total = 0;
    for (uint8_t v : q.pixels)
        total += v;
    EXPECT_NEAR(total / 255.0, 16.0 / 3.0, 0.25);
}

TEST(CoverageRasterizer, NonZeroWinding)
{
    // Overlapping squares, the same way round: the overlap is full, not
    // more; the other way round they cancel.
    for (bool opposite : {false, true}) {
        Raster r;
        drawRectangle(r.raster, 0, 0, 3 * kPx, 2 * kPx);
        drawRectangle(r.raster, kPx, 0, 4 * kPx, 2 * kPx, opposite);
        r.finish();
        ASSERT_EQ(r.width(), 4);
        for (int32_t y = 0; y < 2; ++y) {
            EXPECT_EQ(r.at(0, y), 255);
            EXPECT_EQ(r.at(1, y), opposite ? 0 : 255);
            EXPECT_EQ(r.at(2, y), opposite ? 0 : 255);
            EXPECT_EQ(r.at(3, y), 255);
        }
    }
    // Two edges crossing inside one pixel (a bow tie over one cell): each
    // half is a triangle of a quarter pixel.
    Raster b;
    b.raster.move(element(PathKind::Move, {}, {0, 0}));
    b.raster.line(element(PathKind::Line, {0, 0}, {kPx, kPx}));
    b.raster.line(element(PathKind::Line, {kPx, kPx}, {kPx, 0}));
    b.raster.line(element(PathKind::Line, {kPx, 0}, {0, kPx}));
    b.raster.line(element(PathKind::Line, {0, kPx}, {0, 0}));
    b.finish();
    EXPECT_EQ(b.pixels, (std::vector<uint8_t>{128}));
}

TEST(CoverageRasterizer, SelfCrossingStars)
{
    // A five-pointed star drawn as one self-crossing contour: every row
    // meets edges that cross each other inside it, edges that start and end
    // part way down the row, and, under the non-zero rule, the middle
    // pentagon wound twice. Each pixel holds the exact area of the star's
    // outer ten-sided boundary within it, to a step of the byte.
    struct Star {
        double cx, cy, radius, turn;
        bool backwards;
    };
    const Star stars[] = {
        {8.3, 7.7, 6.2, 0.1, false},
        {10.0, 10.0, 9.5, 0.0, true},   // tips and crossings on whole pixels
        {5.61, 6.13, 3.3, 1.3, false},  // small: several crossings a pixel
    };
    for (const Star& star : stars) {
        SCOPED_TRACE(star.radius);
        Point tip[5];
        for (int k = 0; k < 5; ++k) {
            double a = star.turn + k * 2 * std::numbers::pi / 5;
            // On the 16.16 grid the converter sees.
            tip[k] = {std::round((star.cx + star.radius * std::cos(a)) * kPx) / kPx,
                      std::round((star.cy + star.radius * std::sin(a)) * kPx) / kPx};
        }
        auto fixed = [](Point p) { return PathPoint{int32_t(std::lround(p.x * kPx)), int32_t(std::lround(p.y * kPx))}; };
        Raster r;
        const int order[6] = {0, 2, 4, 1, 3, 0};
        r.raster.move(element(PathKind::Move, {}, fixed(tip[star.backwards ? order[5] : order[0]])));
        for (int i = 1; i < 6; ++i) {
            int from = star.backwards ? order[6 - i] : order[i - 1], to = star.backwards ? order[5 - i] : order[i];
            r.raster.line(element(PathKind::Line, fixed(tip[from]), fixed(tip[to])));
        }
        r.finish();
        ASSERT_EQ(r.error, 0u);
        // The boundary: each tip, then the crossing between it and the next.
        std::vector<Point> outline;
        for (int k = 0; k < 5; ++k) {
            outline.push_back(tip[k]);
            outline.push_back(meet(tip[k], tip[(k + 2) % 5], tip[(k + 1) % 5], tip[(k + 4) % 5]));
        }
        int wrong = 0;
        for (int32_t y = r.bounds.y0; y < r.bounds.y1; ++y)
            for (int32_t x = r.bounds.x0; x < r.bounds.x1; ++x) {
                int expected = expectedByte(areaInPixel(outline, x, y));
                if (std::abs(int(r.at(x, y)) - expected) > 1 && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(r.at(x, y)) << " against " << expected;
            }
    }
}

// A closed polygon through 'points' (pixels), in their order or reversed.
void drawPolygon(CoverageRasterizer& raster, const std::vector<Point>& points, bool reversed = false)
{
    auto fixed = [](Point p) { return PathPoint{int32_t(std::lround(p.x * kPx)), int32_t(std::lround(p.y * kPx))}; };
    std::vector<PathPoint> path;
    for (const Point& p : points)
        path.push_back(fixed(p));
    if (reversed)
        std::reverse(path.begin(), path.end());
    raster.move(element(PathKind::Move, {}, path[0]));
    for (size_t i = 1; i <= path.size(); ++i)
        raster.line(element(PathKind::Line, path[i - 1], path[i % path.size()]));
}

TEST(CoverageRasterizer, ShapesSharingRowsKeepTheirOwnCoverage)
{
    // Shapes in separate columns of the same rows never touch, so each one's
    // pixels come out as when it is drawn alone, whatever its neighbour does
    // to the winding of those rows: wound twice over part pixels, the other
    // way round, or crossing itself in every row.
    using Draw = void (*)(CoverageRasterizer&);
    struct Shape {
        const char* name;
        Draw draw;
    };
    const Shape shapes[] = {
        // Tips part way across a pixel: two edges leave one vertex inside
        // one cell, downwards and upwards.
        {"diamond", [](CoverageRasterizer& r) { drawPolygon(r, {{4.37, 0.21}, {8.9, 5.55}, {4.61, 9.83}, {0.4, 4.1}}); }},
        {"diamond reversed",
         [](CoverageRasterizer& r) { drawPolygon(r, {{4.37, 0.21}, {8.9, 5.55}, {4.61, 9.83}, {0.4, 4.1}}, true); }},
        // Slivers: several edges and vertices in one cell.
        {"slivers",
         [](CoverageRasterizer& r) {
             drawPolygon(r, {{0.3, 0.2}, {9.7, 0.45}, {0.35, 0.7}});
             drawPolygon(r, {{1.1, 2.05}, {1.3, 9.9}, {1.45, 2.1}, {2.9, 9.6}, {1.2, 1.95}});
             drawPolygon(r, {{5.5, 3.5}, {5.52, 3.51}, {5.51, 3.55}});
         }},
        // A ring of flattened curves: an outer contour and a hole the other
        // way round, with horizontal tangents inside cells.
        {"ring",
         [](CoverageRasterizer& r) {
             auto curve = [&](double cx, double cy, double radius, bool hole) {
                 PathPoint on[4], off[4];
                 for (int k = 0; k < 4; ++k) {
                     int j = hole ? 3 - k : k;
                     double a = j * std::numbers::pi / 2 + 0.3, b = a + std::numbers::pi / 4;
                     on[k] = {int32_t(std::lround((cx + radius * std::cos(a)) * kPx)),
                              int32_t(std::lround((cy + radius * std::sin(a)) * kPx))};
                     double far = radius * std::numbers::sqrt2;
                     off[k] = {int32_t(std::lround((cx + far * std::cos(hole ? b - std::numbers::pi / 2 : b)) * kPx)),
                               int32_t(std::lround((cy + far * std::sin(hole ? b - std::numbers::pi / 2 : b)) * kPx))};
                 }
                 r.move(element(PathKind::Move, {}, on[0]));
                 for (int k = 0; k < 4; ++k)
                     r.quadratic(element(PathKind::Quadratic, on[k], off[k], on[(k + 1) % 4]));
             };
             curve(5.13, 5.07, 4.6, false);
             curve(5.13, 5.07, 2.35, true);
         }},
        // Two quads sharing a slanted edge, and a bow tie: edges running
        // along each other and edges crossing.
        {"shared edge and bow tie",
         [](CoverageRasterizer& r) {
             drawPolygon(r, {{0.5, 0.3}, {3.25, 0.3}, {4.75, 6.2}, {1.1, 6.2}});
             drawPolygon(r, {{3.25, 0.3}, {6.6, 0.3}, {7.9, 6.2}, {4.75, 6.2}});
             drawPolygon(r, {{1.2, 6.9}, {8.3, 9.7}, {8.1, 6.8}, {1.3, 9.9}});
         }},
    };
    // Neighbours over rows 0 to 10, from column 12 on.
    const Shape neighbours[] = {
        {"plain", [](CoverageRasterizer& r) { drawPolygon(r, {{12.3, 0.1}, {15.6, 0.1}, {15.6, 9.95}, {12.3, 9.95}}); }},
        {"the other way round",
         [](CoverageRasterizer& r) { drawPolygon(r, {{12.3, 0.1}, {15.6, 0.1}, {15.6, 9.95}, {12.3, 9.95}}, true); }},
        {"wound twice",
         [](CoverageRasterizer& r) {
             drawPolygon(r, {{12.25, 0.1}, {14.5, 0.1}, {14.5, 9.95}, {12.25, 9.95}});
             drawPolygon(r, {{13.5, 0.05}, {15.75, 0.05}, {15.75, 9.9}, {13.5, 9.9}});
         }},
        {"crossing in every row",
         [](CoverageRasterizer& r) {
             std::vector<Point> zigzag;
             for (int k = 0; k <= 10; ++k)
                 zigzag.push_back({k % 2 ? 15.7 : 12.2, k * 0.995});
             for (int k = 10; k >= 0; --k)
                 zigzag.push_back({k % 2 ? 12.4 : 15.4, k * 0.995});
             drawPolygon(r, zigzag);
         }},
    };
    auto render = [](std::initializer_list<Draw> draws) {
        auto r = std::make_unique<Raster>();
        for (Draw d : draws)
            d(r->raster);
        r->finish();
        EXPECT_EQ(r->error, 0u);
        return r;
    };
    for (const Shape& shape : shapes) {
        auto alone = render({shape.draw});
        for (const Shape& neighbour : neighbours) {
            SCOPED_TRACE(std::string(shape.name) + " beside " + neighbour.name);
            auto other = render({neighbour.draw});
            auto both = render({shape.draw, neighbour.draw});
            int wrong = 0;
            for (const auto* part : {alone.get(), other.get()})
                for (int32_t y = part->bounds.y0; y < part->bounds.y1; ++y)
                    for (int32_t x = part->bounds.x0; x < part->bounds.x1; ++x)
                        if (part->at(x, y) != both->at(x, y) && wrong++ < 5)
                            ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(both->at(x, y)) << " against "
                                          << int(part->at(x, y)) << " alone";
        }
    }
}

// Forty teeth inside row 3, each tip and each gap at a height of its own.
std::vector<Point> comb()
{
    std::vector<Point> points{{0.2, 3.98}};
    for (int k = 0; k < 40; ++k) {
        points.push_back({0.3 + k * 0.24, 3.1 + k * 0.02});
        points.push_back({0.42 + k * 0.24, 3.9 - k * 0.005});
    }
    points.push_back({9.9, 3.98});
    return points;
}

TEST(CoverageRasterizer, RowsOfManyBandLimitsFollowTheWindingRule)
{
    // Over 64 band limits in one row: the comb alone, and under a band of
    // whole pixels (columns 3 to 5) wound the same way round, where the
    // union is full, and the other way round, where the comb cuts its own
    // area out of the band. The comb starts the row, so a row taken as
    // wound one way only would clear the band's pixels.
    const std::vector<Point> teeth = comb();
    std::vector<Point> exact;
    for (const Point& p : teeth)
        exact.push_back({std::lround(p.x * kPx) / double(kPx), std::lround(p.y * kPx) / double(kPx)});
    enum class Band { None, Same, Opposite };
    for (Band band : {Band::None, Band::Same, Band::Opposite}) {
        SCOPED_TRACE(int(band));
        Raster r;
        drawPolygon(r.raster, teeth);
        if (band != Band::None)
            drawRectangle(r.raster, 3 * kPx, 3 * kPx, 6 * kPx, 4 * kPx, band == Band::Same);
        r.finish();
        ASSERT_EQ(r.error, 0u);
        ASSERT_EQ(r.bounds.y0, 3);
        ASSERT_EQ(r.bounds.y1, 4);
        int wrong = 0;
        for (int32_t x = r.bounds.x0; x < r.bounds.x1; ++x) {
            const double area = areaInPixel(exact, x, 3);
            const bool inBand = band != Band::None && x >= 3 && x < 6;
            const int expected = expectedByte(!inBand ? area : band == Band::Same ? 1.0 : 1.0 - area);
            if (std::abs(int(r.at(x, 3)) - expected) > 1 && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << ": " << int(r.at(x, 3)) << " against " << expected;
        }
    }
}

TEST(CoverageRasterizer, PolygonsCoverTheirExactArea)
{
    // Polygons whose rows add each segment's area whole, and the same
    // polygons beside a square wound twice over the same rows, which sends
    // those rows through the band walk: every pixel within one step of the
    // polygon's exact area in it either way.
    const std::vector<Point> polygons[] = {
        {{4.37, 0.21}, {8.9, 5.55}, {4.61, 9.83}, {0.4, 4.1}},     // tips inside cells
        {{0.3, 0.2}, {9.7, 0.45}, {0.35, 0.7}},                     // a sliver along a row
        {{1.1, 0.05}, {1.3, 9.9}, {1.45, 0.1}},                     // a sliver down a column
        {{0.5, 0.3}, {3.25, 0.3}, {9.75, 6.2}, {1.1, 9.2}, {0.2, 5.5}},  // long slants
    };
    for (const auto& polygon : polygons) {
        for (bool banded : {false, true}) {
            SCOPED_TRACE(::testing::Message() << polygon[1].x << (banded ? " beside a double square" : " alone"));
            Raster r;
            drawPolygon(r.raster, polygon);
            if (banded) {
                drawPolygon(r.raster, {{12.25, 0.1}, {14.5, 0.1}, {14.5, 9.95}, {12.25, 9.95}});
                drawPolygon(r.raster, {{13.5, 0.05}, {15.75, 0.05}, {15.75, 9.9}, {13.5, 9.9}});
            }
            r.finish();
            ASSERT_EQ(r.error, 0u);
            std::vector<Point> exact;
            for (const Point& p : polygon)  // on the 16.16 grid the converter sees
                exact.push_back({std::lround(p.x * kPx) / double(kPx), std::lround(p.y * kPx) / double(kPx)});
            int wrong = 0;
            for (int32_t y = r.bounds.y0; y < r.bounds.y1; ++y)
                for (int32_t x = r.bounds.x0; x < std::min(r.bounds.x1, 11); ++x) {
                    const int expected = expectedByte(areaInPixel(exact, x, y));
                    if (std::abs(int(r.at(x, y)) - expected) > 1 && wrong++ < 5)
                        ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(r.at(x, y)) << " against " << expected;
                }
        }
    }
}

TEST(CoverageRasterizer, ApartContoursDrawAsThePerRowMethodDrawsThem)
{
    // Random glyph-like shapes: rings of 3 to 24 vertices at 16.16 places
    // (some on whole pixels), often with a hole, sometimes with curved
    // sides, sometimes overlapping each other, from less than a pixel to 16
    // pixels across, in gray and LCD. Outlines whose contours are shown
    // apart and nested by turns are summed whole; every image must equal
    // the per-row method's byte for byte, and most polygons must be shown.
    std::mt19937 random(2222);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    auto chance = [&](double p) { return uniform(0, 1) < p; };
    auto fixed = [&](double x, double y, bool snap) {
        PathPoint p{int32_t(std::lround(x * kPx)), int32_t(std::lround(y * kPx))};
        if (snap)
            (chance(0.5) ? p.x : p.y) &= ~0xFFFF;
        return p;
    };
    uint32_t nestingError = 0;
    ContourNesting nesting(systemHeapContext(), &nestingError);
    int polygons = 0, shown = 0, differing = 0;
    for (int trial = 0; trial < 600; ++trial) {
        const bool curved = trial % 3 == 2;
        const RenderMode mode = trial % 4 == 3 ? RenderMode::Lcd : RenderMode::Gray;
        std::vector<std::vector<PathPoint>> contours;
        std::vector<bool> reversed;
        const int shapes = 1 + trial % 3;
        for (int k = 0; k < shapes; ++k) {
            const double radius = uniform(0.3, 8), cx = uniform(0, 24), cy = uniform(0, 24);
            const int n = 3 + int(random() % 22);
            std::vector<double> angles;
            for (int i = 0; i < n; ++i)
                angles.push_back(uniform(0, 2 * std::numbers::pi));
            std::sort(angles.begin(), angles.end());
            const bool snap = chance(0.3), turn = chance(0.5);
            auto ring = [&](double lo, double hi) {
                std::vector<PathPoint> c;
                for (double a : angles) {
                    const double r = uniform(lo, hi);
                    c.push_back(fixed(cx + r * std::cos(a), cy + r * std::sin(a), snap && chance(0.3)));
                }
                return c;
            };
            contours.push_back(ring(0.7 * radius, radius));
            reversed.push_back(turn);
            if (chance(0.6)) {
                contours.push_back(ring(0.2 * radius, 0.6 * radius));
                reversed.push_back(chance(0.85) ? !turn : turn);
            }
        }
        for (size_t c = 0; c < contours.size(); ++c)
            if (reversed[c])
                std::reverse(contours[c].begin(), contours[c].end());
        auto draw = [&](CoverageRasterizer& raster) {
            for (const auto& c : contours) {
                raster.move(element(PathKind::Move, {}, c[0]));
                for (size_t i = 1; i <= c.size(); ++i) {
                    const PathPoint a = c[i - 1], b = c[i % c.size()];
                    if (curved && i % 2 == 0)
                        raster.quadratic(element(PathKind::Quadratic, a, {a.x / 2 + b.x / 2 + (b.y - a.y) / 4,
                                                                          a.y / 2 + b.y / 2 - (b.x - a.x) / 4}, b));
                    else
                        raster.line(element(PathKind::Line, a, b));
                }
            }
        };
        Raster summed, rowByRow;
        rowByRow.raster.setNestedContourPath(false);
        draw(summed.raster);
        draw(rowByRow.raster);
        summed.finish(mode);
        rowByRow.finish(mode);
        ASSERT_EQ(summed.error, 0u);
        ASSERT_EQ(rowByRow.error, 0u);
        if (summed.pixels != rowByRow.pixels && differing++ < 5)
            ADD_FAILURE() << "trial " << trial << ": the images differ";
        if (!curved) {
            ++polygons;
            nesting.reset();
            for (const auto& c : contours) {
                for (size_t i = 0; i < c.size(); ++i)
                    nesting.line(c[i], c[(i + 1) % c.size()]);
                nesting.end();
            }
            shown += nesting.windingSign() != 0;
        }
    }
    EXPECT_GT(shown, polygons / 3) << shown << " of " << polygons;
    EXPECT_LT(shown, polygons) << "every outline shown: the refusals went untried";
}

TEST(CoverageRasterizer, CellsOfManySegmentsSumAsTheBandWalkDrawsThem)
{
    // Outlines shown apart with more than 16 segments in a cell, which the
    // per-row method walks in bands: summed whole they must give the same
    // bytes, in gray and LCD.
    using Polygon = std::vector<Point>;
    auto ring = [](double cx, double cy, double radius, int n, bool reversed = false) {
        Polygon points;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * i / n + 0.1;
            points.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
        }
        if (reversed)
            std::reverse(points.begin(), points.end());
        return points;
    };
    struct Case {
        const char* name;
        std::vector<Polygon> polygons;
    };
    const Case cases[] = {
        {"a 40-gon in one pixel", {ring(3.5, 2.5, 0.45, 40)}},
        {"a 40-gon with a 30-gon hole in one pixel", {ring(3.5, 2.5, 0.45, 40), ring(3.5, 2.5, 0.3, 30, true)}},
        {"five rings turning by turns, nested in one pixel",
         {ring(6.5, 1.5, 0.48, 24), ring(6.5, 1.5, 0.39, 21, true), ring(6.5, 1.5, 0.3, 18), ring(6.5, 1.5, 0.21, 15, true),
          ring(6.5, 1.5, 0.12, 12)}},
        {"a 64-gon over a pixel corner", {ring(3.0, 3.0, 0.3, 64)}},
        {"a 200-gon across a few pixels beside a box",
         {ring(2.3, 2.6, 1.7, 200), {{5, 0.3}, {7, 0.3}, {7, 4}, {5, 4}}}},
    };
    uint32_t nestingError = 0;
    ContourNesting nesting(systemHeapContext(), &nestingError);
    for (const Case& c : cases) {
        // Shown apart, so that the two ways really differ.
        nesting.reset();
        for (const Polygon& polygon : c.polygons) {
            for (size_t i = 0; i < polygon.size(); ++i) {
                const Point a = polygon[i], b = polygon[(i + 1) % polygon.size()];
                nesting.line({int32_t(std::lround(a.x * kPx)), int32_t(std::lround(a.y * kPx))},
                             {int32_t(std::lround(b.x * kPx)), int32_t(std::lround(b.y * kPx))});
            }
            nesting.end();
        }
        EXPECT_NE(nesting.windingSign(), 0) << c.name;
        for (RenderMode mode : {RenderMode::Gray, RenderMode::Lcd}) {
            SCOPED_TRACE(std::string(c.name) + (mode == RenderMode::Lcd ? ", LCD" : ", gray"));
            Raster summed, rowByRow;
            rowByRow.raster.setNestedContourPath(false);
            for (const Polygon& polygon : c.polygons) {
                drawPolygon(summed.raster, polygon);
                drawPolygon(rowByRow.raster, polygon);
            }
            summed.finish(mode);
            rowByRow.finish(mode);
            ASSERT_EQ(summed.error, 0u);
            ASSERT_EQ(rowByRow.error, 0u);
            EXPECT_EQ(summed.pixels, rowByRow.pixels);
            EXPECT_NE(std::count(summed.pixels.begin(), summed.pixels.end(), 0), int64_t(summed.pixels.size()));
        }
    }
}

TEST(CoverageRasterizer, LinesKeptUncutAreAllDrawnWhenTheOutlineIsRefused)
{
    // Lines wait uncut while the outline may be summed whole; refused on
    // the way (a spike running back, a coordinate past 8192 pixels), at
    // its end (touching contours) or switched to the per-row way in the
    // middle, every line before and after must still be drawn: the same
    // bytes as an outline drawn the per-row way from the start.
    using Polygon = std::vector<Point>;
    const Polygon ring{{1.2, 1.3}, {1.4, 6.6}, {6.7, 6.2}, {6.1, 1.1}};
    const Polygon hole{{2.5, 2.5}, {5.1, 2.7}, {4.9, 5.3}, {2.6, 5.1}};
    const Polygon spike{{9.2, 1.5}, {9.4, 5.5}, {12.5, 5.6}, {12.4, 3.1}, {14.5, 3.1}, {12.4, 3.1}, {12.3, 1.4}};
    const Polygon touching{{6.7, 6.2}, {8.5, 7.9}, {9.1, 6.4}};
    const Polygon far{{1.5, 8.5}, {1.5, 9.5}, {8200.5, 9.5}, {8200.5, 8.5}};
    const Polygon after{{2.2, 10.4}, {2.6, 13.7}, {5.9, 13.1}};
    struct Case {
        const char* name;
        std::vector<Polygon> polygons;
        size_t switchedAt;  // the polygon before which the per-row way is set, or past the end
    };
    const Case cases[] = {
        {"a spike in the middle", {ring, hole, spike, after}, 9},
        {"a coordinate past 8192 pixels in the middle", {ring, hole, far, after}, 9},
        {"touching contours", {ring, hole, touching, after}, 9},
        {"the per-row way set in the middle", {ring, hole, after}, 2},
        {"shown apart", {ring, hole, after}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Raster kept, rowByRow;
        rowByRow.raster.setNestedContourPath(false);
        for (size_t i = 0; i < c.polygons.size(); ++i) {
            if (i == c.switchedAt)
                kept.raster.setNestedContourPath(false);
            drawPolygon(kept.raster, c.polygons[i]);
            drawPolygon(rowByRow.raster, c.polygons[i]);
        }
        kept.finish();
        rowByRow.finish();
        ASSERT_EQ(kept.error, 0u);
        ASSERT_EQ(rowByRow.error, 0u);
        EXPECT_EQ(kept.pixels, rowByRow.pixels);
        // The last contour, drawn after the refusal, is there.
        EXPECT_GT(kept.at(3, 12), 200);
    }
}

TEST(CoverageRasterizer, OutlinesLeftToThePerRowMethodLeaveTheGridClear)
{
    // A box of 400 pixels, shown apart but sent the per-row way after all
    // (past the grid's size), and a 24-gon inside one pixel (more than 16
    // segments in a cell, summed in the grid). The next outline (shown
    // apart, summed in the grid) on the same converter must draw as on a
    // fresh one, and each of the first as the per-row method draws it.
    auto ring = [](CoverageRasterizer& raster, double cx, double cy, double radius, int n, bool reversed = false) {
        std::vector<Point> points;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * std::numbers::pi * i / n;
            points.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
        }
        drawPolygon(raster, points, reversed);
    };
    struct Case {
        const char* name;
        std::function<void(CoverageRasterizer&)> draw;
    };
    const Case first[] = {
        {"a 24-gon in one pixel", [&](CoverageRasterizer& r) { ring(r, 3.5, 2.5, 0.45, 24); }},
        {"a box of 400 pixels", [](CoverageRasterizer& r) { drawRectangle(r, kPx / 3, kPx / 5, 400 * kPx, 380 * kPx); }},
    };
    auto next = [&](CoverageRasterizer& r) {
        ring(r, 4.3, 3.7, 3.2, 9);
        ring(r, 4.3, 3.7, 1.5, 7, true);  // a hole
        ring(r, 12.6, 3.1, 2.4, 11);
    };
    for (const Case& c : first) {
        SCOPED_TRACE(c.name);
        Raster reused, rowByRow;
        rowByRow.raster.setNestedContourPath(false);
        c.draw(reused.raster);
        c.draw(rowByRow.raster);
        reused.finish();
        rowByRow.finish();
        EXPECT_EQ(reused.pixels, rowByRow.pixels);
        Raster fresh;
        reused.raster.reset();
        next(reused.raster);
        reused.finish();
        next(fresh.raster);
        fresh.finish();
        ASSERT_EQ(fresh.error, 0u);
        EXPECT_EQ(reused.pixels, fresh.pixels);
    }
}

TEST(CoverageRasterizer, BoundsAndEmptyOutlines)
{
    Raster empty;
    empty.raster.move(element(PathKind::Move, {}, {5 * kPx, 5 * kPx}));
    empty.finish();
    EXPECT_EQ(empty.raster.imageSize(), 0u);
    EXPECT_EQ(empty.bounds.x1, 0);
    EXPECT_EQ(empty.error, 0u);

    // Negative coordinates floor and ceil outwards.
    Raster n;
    drawRectangle(n.raster, -3 * kPx / 2, -kPx / 4, kPx / 4, 2 * kPx);
    n.finish();
    EXPECT_EQ(n.bounds.x0, -2);
    EXPECT_EQ(n.bounds.y0, -1);
    EXPECT_EQ(n.bounds.x1, 1);
    EXPECT_EQ(n.bounds.y1, 2);
    EXPECT_EQ(n.at(-1, 0), 255);
    EXPECT_EQ(n.at(-2, -1), 32);  // half a column, a quarter of the row: 1/8

    // Images past 32 bits are sized in 64 bits.
    Raster big;
    drawRectangle(big.raster, -32000 * kPx, -32000 * kPx, 32000 * kPx, 32000 * kPx);
    big.raster.close();
    big.raster.pixelBounds(RenderMode::Gray, 0);
    EXPECT_EQ(big.raster.imageSize(), 64000ull * 64000ull);

    // A coordinate at 32767 pixels is refused.
    Raster far;
    far.raster.move(element(PathKind::Move, {}, {0, 0}));
    far.raster.line(element(PathKind::Line, {0, 0}, {CoverageRasterizer::kCoordinateLimit, kPx}));
    EXPECT_EQ(testing::parts(far.error).kind, 17u);
    EXPECT_EQ(far.raster.imageSize(), 0u);

    // A buffer smaller than the image.
    Raster small;
    drawRectangle(small.raster, 0, 0, 4 * kPx, 4 * kPx);
    small.raster.close();
    small.raster.pixelBounds(RenderMode::Gray, 0);
    uint8_t buffer[15];
    EXPECT_FALSE(small.raster.render(buffer, sizeof buffer));
    EXPECT_EQ(testing::parts(small.error).kind, 15u);
}

TEST(CoverageRasterizer, OutlinesPastTheSegmentLimitAreRefused)
{
    // A zigzag of lines each one pixel down and 1000 across (1001 cell
    // segments a line): 2000 of them stay well inside the limit, 4200 pass
    // it. The rasterizer is reused: the second time past the limit, every
    // line finds room already grown beyond it.
    Raster r;
    auto zigzag = [&](int32_t lines) {
        r.raster.reset();
        r.raster.move(element(PathKind::Move, {}, {0, 0}));
        for (int32_t i = 1; i <= lines; ++i)
            r.raster.line(element(PathKind::Line, {}, {i % 2 ? 1000 * kPx : 0, i * kPx}));
        r.raster.close();
        r.raster.pixelBounds(RenderMode::Gray, 0);
    };
    for (int32_t lines : {2000, 4200, 4200, 2000}) {
        SCOPED_TRACE(lines);
        r.error = 0;
        zigzag(lines);
        const bool past = int64_t(lines) * 1001 > int64_t(CoverageRasterizer::kMaxSegments);
        EXPECT_EQ(r.error, past ? errors::kScanTooManySegments : 0u);
        EXPECT_EQ(r.raster.imageSize(), past ? 0u : uint64_t(1000) * uint64_t(lines));
    }
}

TEST(CoverageRasterizer, LcdMarginsFiltersAndMonochromePacking)
{
    // One pixel wide at subpixel 10: two zero subpixels each side (one
    // with the light filter), then whole pixels of three.
    for (uint32_t options : {0u, uint32_t(scaleroptions::kLightLcdFilter)}) {
        Raster r;
        drawRectangle(r.raster, 10 * kPx, 0, 11 * kPx, kPx);
        r.finish(RenderMode::Lcd, options);
        int32_t margin = options ? 1 : 2;
        EXPECT_EQ(r.bounds.x0 % 3, 0);
        EXPECT_EQ(r.bounds.x1 % 3, 0);
        EXPECT_LE(r.bounds.x0, 10 - margin);
        EXPECT_GE(r.bounds.x1, 11 + margin);
        EXPECT_EQ(r.bounds.x0, options ? 9 : 6);
        EXPECT_EQ(r.bounds.x1, options ? 12 : 15);
    }

    // The filters on rows, zero outside each row.
    struct Case {
        std::vector<uint8_t> row;
        bool light;
        std::vector<uint8_t> expected;
    } cases[] = {
        {{0, 0, 36, 0, 0}, false, {1, 11, 12, 11, 1}},
        {{255, 255, 255}, false, {170, 241, 170}},
        {{0, 0, 36, 0, 0}, true, {0, 12, 12, 12, 0}},
        {{255}, true, {85}},
        {{0, 255, 255, 255, 255, 0}, false, {85, 170, 248, 248, 170, 85}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> row = c.row;
        lcdFilterRows(row.data(), int32_t(row.size()), 1, int32_t(row.size()), c.light);
        EXPECT_EQ(row, c.expected);
    }
    // Two rows filtered independently.
    std::vector<uint8_t> rows = {36, 0, 0, 0, 0, 36};
    lcdFilterRows(rows.data(), 3, 2, 3, false);
    EXPECT_EQ(rows, (std::vector<uint8_t>{12, 11, 1, 1, 11, 12}));

    // Packing: 10 pixels a row, threshold 128; the last byte starts at its
    // top bit and each row on a new byte.
    std::vector<uint8_t> gray = {255, 0, 128, 127, 0, 0, 0, 200, 130, 1,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 255};
    packMonochrome(gray.data(), 10, 2, 128);
    EXPECT_EQ(gray[0], 0xA1);
    EXPECT_EQ(gray[1], 0x80);
    EXPECT_EQ(gray[2], 0x00);
    EXPECT_EQ(gray[3], 0x40);
}

} // namespace
} // namespace fontengine
