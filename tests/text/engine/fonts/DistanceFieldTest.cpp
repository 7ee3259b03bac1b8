// The distance-field rasterizer: normalization, the sampling passes, and
// the mapping of signed distances to grey and horizontal-LCD pixels.

#include "tests/text/engine/fonts/DistanceFieldSupport.h"
#include "text/engine/fonts/distance/DistanceSampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <utility>

namespace fontengine::distance {
namespace {

using namespace testing;

// Parameters that undo the normalization: outline units become pixels
// times 'unit', y kept upwards.
RenderParameters unnormalized(const PreparedGlyphOutline* p, double unit, int32_t mode = 0)
{
    RenderParameters r;
    r.xx = unit / p->scale;
    r.yy = unit / p->scale;
    r.x0 = -p->offsetX * r.xx;
    r.y0 = -p->offsetY * r.yy;
    r.subPixelMode = mode;
    return r;
}

TEST(DistanceFieldPrepare, CentresTheGlyphWithAFifthOfItsLargerSideAsMargin)
{
    struct Case {
        float x0, y0, x1, y1;
        OutlineKind kind;
        float stroke;
        float c;  // expected 1.4 x the larger side
    };
    const Case cases[] = {
        {0, 0, 100, 50, OutlineKind::Filled, 0, 140},
        {-20, 10, 30, 210, OutlineKind::Filled, 0, 280},
        {5, 5, 5, 5, OutlineKind::Filled, 0, 1.4f},              // a point: the unit square
        {0, 0, 100, 40, OutlineKind::Stroked, 20, 1.4f * 120},   // grown by half the stroke each side
    };
    Rasterizer r;
    for (const Case& c : cases) {
        Outline o(rectangle(c.x0, c.y0, c.x1, c.y1));
        o.outline.kind = c.kind;
        o.outline.strokeWidth = c.stroke;
        o.outline.character = 'x';
        Prepared p(r.r, o.outline);
        ASSERT_TRUE(p.p);
        EXPECT_EQ(p->magic, PreparedGlyphOutline::kMagic);
        EXPECT_EQ(p->byteSize, 80u + 20u * 5u);
        EXPECT_EQ(p->headerSize, 80u);
        EXPECT_EQ(p->elementCount, 5u);
        EXPECT_EQ(p->character, 'x');
        EXPECT_FLOAT_EQ(p->scale, 1 / c.c) << c.x1;
        EXPECT_FLOAT_EQ(p->emScale, 1000 / c.c);
        EXPECT_FLOAT_EQ(p->strokeWidth, c.stroke / c.c);
        // The normalized box is centred, its larger side 1/1.4 (unless a point).
        EXPECT_NEAR((p->xMin + p->xMax) / 2, 0.5f, 1e-6f);
        EXPECT_NEAR((p->yMin + p->yMax) / 2, 0.5f, 1e-6f);
        if (c.c != 1.4f) {
            EXPECT_NEAR(std::max(p->xMax - p->xMin, p->yMax - p->yMin), 1 / 1.4f, 1e-6f);
        }
        // Points move as the box does.
        EXPECT_FLOAT_EQ(p.p->elements()[2].x, p->offsetX + p->scale * c.x1);
        EXPECT_FLOAT_EQ(p.p->elements()[2].y, p->offsetY + p->scale * c.y1);
    }
    EXPECT_EQ(r->prepareOutline(nullptr), nullptr);
    Outline negative({});
    negative.outline.elementCount = -1;
    EXPECT_EQ(r->prepareOutline(&negative.outline), nullptr);
}

TEST(DistanceFieldRender, ClearImageForEveryRefusedOrEmptyRender)
{
    Rasterizer r;
    Outline empty({});
    Outline square(rectangle(0, 0, 10, 10));
    Prepared emptyP(r.r, empty.outline), squareP(r.r, square.outline);
    PreparedGlyphOutline wrongMagic = *squareP.p;
    wrongMagic.magic = 0x494D5032;
    wrongMagic.elementCount = 0;
    struct Case {
        const char* what;
        const PreparedGlyphOutline* outline;
        int32_t mode;
        uint16_t format, side;
    };
    const Case cases[] = {
        {"no elements, grey", emptyP.p, 0, 0, 16},
        {"no elements, LCD", emptyP.p, 1, 1, 16},
        {"wrong magic", &wrongMagic, 0, 0, 16},
        {"null outline", nullptr, 0, 0, 16},
        {"sub-pixel mode 2", squareP.p, 2, 1, 16},
        {"vertical LCD 3", squareP.p, 3, 1, 16},
        {"vertical LCD 4", squareP.p, 4, 1, 16},
        {"unknown mode 5", squareP.p, 5, 1, 16},
        {"grey mode on an ARGB image", squareP.p, 0, 1, 16},
        {"LCD on a coverage image", squareP.p, 1, 0, 16},
        {"1024 pixels a side", squareP.p, 0, 0, 1024},
    };
    for (const Case& c : cases) {
        Image image(c.format, c.side, c.side);
        ASSERT_TRUE(image.image);
        std::memset(image.image->pixels, 0xAB, image.image->pixelBytes());
        r->render(c.outline, scaled(c.side, 0, 0, c.mode), image.image);
        size_t nonzero = 0;
        for (size_t k = 0; k < image.image->pixelBytes(); ++k)
            nonzero += image.image->pixels[k] != 0;
        EXPECT_EQ(nonzero, 0u) << c.what;
    }
    // The same square one pixel smaller is drawn.
    Image drawn(0, 1023, 1023);
    r->render(squareP.p, scaled(1023, 0, 0), drawn.image);
    EXPECT_EQ(drawn.grey(511, 511), 255);
}

TEST(DistanceFieldRender, GreyRampAcrossAVerticalEdge)
{
    // A wide box whose left edge lies at x = 3.25 pixels: the pixels left
    // of it ramp from 0 to the cutoff's value, interior pixels are 255.
    Rasterizer r;
    Outline box(rectangle(3.25f, 2, 40, 30));
    Prepared p(r.r, box.outline);
    Image image(0, 48, 32);
    r->render(p.p, unnormalized(p.p, 1), image.image);
    struct Case {
        float low, high;
        int x;
        uint8_t expected;
    };
    const Case cases[] = {
        {-0.5f, 0.5f, 2, 0},     // 1.25 outside, beyond the band
        {-0.5f, 0.5f, 3, 63},    // 0.25 outside: (0.25) x 255
        {-0.5f, 0.5f, 4, 255},   // 0.75 inside
        {-1.0f, 1.0f, 3, 95},    // (-0.25 + 1) / 2 x 255 = 95.6
        {-1.0f, 1.0f, 4, 223},   // (0.75 + 1) / 2 x 255 = 223.1
        {-1.0f, 1.0f, 2, 0},     // 1.25 outside
        {0.0f, 1.0f, 4, 191},    // 0.75 x 255
    };
    for (const Case& c : cases) {
        RenderParameters params = unnormalized(p.p, 1);
        params.lowCutoff = c.low;
        params.highCutoff = c.high;
        r->render(p.p, params, image.image);
        EXPECT_EQ(image.grey(c.x, 16), c.expected) << c.low << " " << c.high << " x=" << c.x;
        EXPECT_EQ(image.grey(20, 16), 255);
        EXPECT_EQ(image.grey(45, 16), 0);
    }
}

TEST(DistanceFieldRender, EqualCutoffsGiveOnlyClearAndFull)
{
    // A disc-like octagon so that samples fall at every distance.
    std::vector<OutlineElement> shape = {moveTo(10, 2), quadTo(18, 2, 18, 10), quadTo(18, 18, 10, 18),
                                         quadTo(2, 18, 2, 10), quadTo(2, 2, 10, 2)};
    Rasterizer r;
    Outline o(shape);
    Prepared p(r.r, o.outline);
    const float cutoffs[] = {0.3f, -0.3f, 0.0f};
    size_t inked[3] = {};
    for (int k = 0; k < 3; ++k) {
        const float c = cutoffs[k];
        Image image(0, 24, 24);
        RenderParameters params = unnormalized(p.p, 1);
        params.lowCutoff = params.highCutoff = c;
        r->render(p.p, params, image.image);
        // The same grid through the passes, to read each sample's value.
        std::vector<float> values(24 * 24);
        Polyline line;
        line.memory = systemHeapContext();
        ASSERT_TRUE(buildPolyline(*p.p, AffineMap{params.xx, 0, params.x0, 0, params.yy, params.y0}, 1, 1, line));
        SampleGrid grid{values.data(), 24, 24, 1, 1};
        sampleBand(line, grid, std::fabs(c));
        ASSERT_TRUE(applyWinding(systemHeapContext(), line, grid));
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const uint8_t pixel = image.grey(x, y);
                EXPECT_EQ(pixel, values[y * 24 + x] >= c ? 255 : 0) << c << " at " << x << "," << y;
                inked[k] += pixel == 255;
            }
    }
    // A lower cutoff inks more.
    EXPECT_LT(inked[0], inked[2]);
    EXPECT_LT(inked[2], inked[1]);
}

TEST(DistanceFieldRender, HorizontalLcdSolidInteriorAndFringeLimit)
{
    // A slanted quadrilateral: its edges cross the sub-pixels at every phase.
    std::vector<OutlineElement> shape = {moveTo(3.3f, 2), lineTo(26.6f, 4), lineTo(22.2f, 28.5f), lineTo(6.1f, 25),
                                         lineTo(3.3f, 2)};
    Rasterizer r;
    Outline o(shape);
    Prepared p(r.r, o.outline);
    struct Case {
        bool filter;
        float sharpness;
        int32_t limit;  // -1: none
    };
    const Case cases[] = {{true, 0, 64}, {true, 0.5f, 32}, {true, 1, 0}, {false, 0, -1}};
    for (const Case& c : cases) {
        Image image(1, 32, 32);
        RenderParameters params = unnormalized(p.p, 1, 1);
        params.fringeFilter = c.filter;
        params.lcdSharpness = c.sharpness;
        r->render(p.p, params, image.image);
        EXPECT_EQ(image.argb(14, 15), 0xFFFFFFFFu) << "solid interior";
        EXPECT_EQ(image.argb(0, 0), 0u) << "clear outside";
        EXPECT_EQ(image.argb(31, 31), 0u);
        int32_t widest = 0, coloured = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const uint32_t v = image.argb(x, y);
                if (v == 0)
                    continue;
                EXPECT_EQ(v >> 24, 0xFFu);
                const int32_t rr = (v >> 16) & 255, gg = (v >> 8) & 255, bb = v & 255;
                const int32_t spread = std::max({rr, gg, bb}) - std::min({rr, gg, bb});
                widest = std::max(widest, spread);
                coloured += spread > 0;
            }
        if (c.limit >= 0) {
            EXPECT_LE(widest, c.limit) << c.sharpness;
        } else {
            EXPECT_GT(widest, 64) << "without the filter the fringes are wider than the limit";
        }
        if (c.limit == 0) {
            EXPECT_EQ(coloured, 0);
        } else {
            EXPECT_GT(coloured, 0);
        }
    }
}

TEST(DistanceFieldRender, HostileParametersRenderWithoutFault)
{
    // NaN cutoffs once indexed the luminance tables with a garbage level
    // (found by the fuzzer); non-finite transforms reach the band loops.
    Rasterizer r;
    Outline o({moveTo(2, 2), quadTo(30, 2, 30, 30), lineTo(2, 30), lineTo(2, 2)});
    Prepared p(r.r, o.outline);
    struct Case {
        const char* what;
        float low, high;
        double scale, dx;
    };
    const Case cases[] = {
        {"NaN cutoffs", NAN, NAN, 1, 0},
        {"NaN low cutoff", NAN, 0.5f, 1, 0},
        {"inverted cutoffs", 0.5f, -0.5f, 1, 0},
        {"infinite cutoffs", -INFINITY, INFINITY, 1, 0},
        {"NaN transform", -0.5f, 0.5f, NAN, 0},
        {"infinite translation", -0.5f, 0.5f, 1, INFINITY},
        {"huge scale", -0.5f, 0.5f, 1e30, 0},
    };
    for (const Case& c : cases)
        for (int32_t mode : {0, 1}) {
            Image image(uint16_t(mode), 33, 33);
            RenderParameters params = unnormalized(p.p, c.scale, mode);
            params.x0 += c.dx;
            params.lowCutoff = c.low;
            params.highCutoff = c.high;
            params.fringeFilter = true;
            params.lcdSharpness = NAN;
            r->render(p.p, params, image.image);
            if (mode == 1)
                for (int y = 0; y < 33; ++y)
                    for (int x = 0; x < 33; ++x) {
                        const uint32_t alpha = image.argb(x, y) >> 24;
                        EXPECT_TRUE(alpha == 0 || alpha == 0xFF) << c.what;
                    }
        }
}

TEST(DistanceFieldRender, StrokedCentreLineInksWithinHalfItsWidth)
{
    // A horizontal centre line at y = 10 with a stroke 4 pixels wide.
    Rasterizer r;
    Outline o({moveTo(4, 10), lineTo(28, 10)});
    o.outline.kind = OutlineKind::Stroked;
    o.outline.strokeWidth = 4;
    Prepared p(r.r, o.outline);
    Image image(0, 32, 24);
    r->render(p.p, unnormalized(p.p, 1), image.image);
    struct Case {
        int y;
        uint8_t expected;
    };
    // Distance to the line |y - 10|; inside the stroke when below 2, with
    // the ±0.5 ramp around 2.
    const Case cases[] = {{10, 255}, {11, 255}, {9, 255}, {12, 127}, {8, 127}, {13, 0}, {7, 0}, {18, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(image.grey(16, c.y), c.expected) << c.y;
    EXPECT_EQ(image.grey(1, 10), 0) << "beyond the end cap";
}

TEST(DistanceFieldSampling, QuadraticSegmentsGrowWithTheRootOfTheDeviation)
{
    struct Case {
        float cx, cy;  // control point; chord from (0,0) to (10,0), midpoint (5,0)
        double stepX;
        uint32_t segments;
    };
    const Case cases[] = {
        {5, 0, 1, 1},            // on the chord: one segment
        {5, 0.19f, 1, 1},        // floor(sqrt(0.95)) = 0
        {5, 1, 1, 3},            // floor(sqrt(5)) = 2
        {5, 5, 1, 6},            // floor(sqrt(25)) = 5
        {6, 0, 1.0 / 3, 4},      // 3 samples along a tripled axis: floor(sqrt(15)) = 3
        {5, 1e30f, 1, kMaxQuadraticSplit},
        {5, NAN, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quadraticSegments(0, 0, c.cx, c.cy, 10, 0, c.stepX, 1), c.segments) << c.cx << "," << c.cy;
    // The polyline of one quadratic: its move and the segments' ends.
    Rasterizer r;
    Outline o({moveTo(0, 0), quadTo(5, 5, 10, 0), lineTo(0, 0)});
    Prepared p(r.r, o.outline);
    Polyline line;
    line.memory = systemHeapContext();
    ASSERT_TRUE(buildPolyline(*p.p, AffineMap{1 / p->scale, 0, -p->offsetX / p->scale, 0, 1 / p->scale, -p->offsetY / p->scale}, 1, 1, line));
    EXPECT_EQ(line.count, 1u + 6u + 1u);
}

using Points = std::vector<std::pair<float, float>>;

// The signed grid (band 0: ±1000) of contours given in grid units.
std::vector<float> windingOf(const std::vector<Points>& contours, int columns, int rows)
{
    std::vector<PolylinePoint> storage;
    for (const Points& contour : contours)
        for (size_t k = 0; k < contour.size(); ++k)
            storage.push_back({contour[k].first, contour[k].second, k == 0 ? 1u : 0u});
    Polyline line;
    line.memory = systemHeapContext();
    line.points = static_cast<PolylinePoint*>(std::malloc(storage.size() * sizeof(PolylinePoint)));
    std::memcpy(line.points, storage.data(), storage.size() * sizeof(PolylinePoint));
    line.count = uint32_t(storage.size());
    std::vector<float> values(size_t(columns) * rows);
    SampleGrid grid{values.data(), columns, rows, 1, 1};
    sampleBand(line, grid, 0);
    EXPECT_TRUE(applyWinding(systemHeapContext(), line, grid));
    return values;
}

// The inside samples of a polygon given in grid units.
std::set<std::pair<int, int>> insideSamples(const Points& points, int columns, int rows)
{
    const std::vector<float> values = windingOf({points}, columns, rows);
    std::set<std::pair<int, int>> inside;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            if (values[size_t(j) * columns + i] > 0)
                inside.insert({i, j});
    return inside;
}

std::set<std::pair<int, int>> block(int i0, int i1, int j0, int j1)
{
    std::set<std::pair<int, int>> s;
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i)
            s.insert({i, j});
    return s;
}

TEST(DistanceFieldSampling, WindingCountsEdgesOnSampleRowsOnce)
{
    using Pts = std::vector<std::pair<float, float>>;
    struct Case {
        const char* what;
        Pts polygon;
        std::set<std::pair<int, int>> inside;
    };
    const Case cases[] = {
        // Top and bottom exactly on rows 2 and 5: rows 2-4 are inside.
        {"rows on edges, clockwise", {{1.5f, 2}, {4.5f, 2}, {4.5f, 5}, {1.5f, 5}, {1.5f, 2}}, block(2, 4, 2, 4)},
        {"rows on edges, reversed", {{1.5f, 2}, {1.5f, 5}, {4.5f, 5}, {4.5f, 2}, {1.5f, 2}}, block(2, 4, 2, 4)},
        {"starting mid-edge", {{4.5f, 3}, {4.5f, 5}, {1.5f, 5}, {1.5f, 2}, {4.5f, 2}, {4.5f, 3}}, block(2, 4, 2, 4)},
        {"between rows", {{1.5f, 2.5f}, {4.5f, 2.5f}, {4.5f, 5.5f}, {1.5f, 5.5f}, {1.5f, 2.5f}}, block(2, 4, 3, 5)},
        // Vertices on rows 1, 4 and 7 with the edges going on: a diamond.
        {"diamond", {{4.5f, 1}, {7.5f, 4}, {4.5f, 7}, {1.5f, 4}, {4.5f, 1}},
         [] {
             std::set<std::pair<int, int>> s;
             for (int j = 0; j < 9; ++j)
                 for (int i = 0; i < 10; ++i)
                     if (std::fabs(i - 4.5) < 3 - std::abs(j - 4))
                         s.insert({i, j});
             return s;
         }()},
        // Left of the grid: the crossing still counts for the whole row.
        {"starting left of the grid", {{-3.5f, 2.5f}, {4.5f, 2.5f}, {4.5f, 4.5f}, {-3.5f, 4.5f}, {-3.5f, 2.5f}},
         block(0, 4, 3, 4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(insideSamples(c.polygon, 10, 9), c.inside) << c.what;
}

TEST(DistanceFieldSampling, NonZeroWindingOfNestedAndOverlappingContours)
{
    using Pts = std::vector<std::pair<float, float>>;
    auto square = [](float x0, float y0, float x1, float y1, bool reversed) {
        return reversed ? Pts{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}}
                        : Pts{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    };
    // Two contours in one polyline: the second starts a new contour.
    auto inside = [&](const Pts& outer, const Pts& inner) { return windingOf({outer, inner}, 12, 12)[5 * 12 + 5] > 0; };
    EXPECT_FALSE(inside(square(0.5f, 0.5f, 10.5f, 10.5f, false), square(3.5f, 3.5f, 7.5f, 7.5f, true))) << "hole";
    EXPECT_TRUE(inside(square(0.5f, 0.5f, 10.5f, 10.5f, false), square(3.5f, 3.5f, 7.5f, 7.5f, false))) << "winding 2";
    EXPECT_TRUE(inside(square(0.5f, 0.5f, 10.5f, 10.5f, true), square(3.5f, 3.5f, 7.5f, 7.5f, true))) << "winding -2";
    EXPECT_TRUE(inside(square(0.5f, 0.5f, 10.5f, 10.5f, false), square(7.5f, 7.5f, 9.5f, 9.5f, true))) << "hole elsewhere";
}

TEST(DistanceFieldSampling, AnalysisGridCoversTheUnitBox)
{
    // sampleOutline: m = min(columns, rows) = 100, steps 1 and 100/220;
    // a normalized glyph box with edges at known positions.
    Rasterizer r;
    Outline o(rectangle(0, 0, 100, 50));
    Prepared p(r.r, o.outline);
    const int columns = 100, rows = 220;
    std::vector<float> g(size_t(columns) * rows);
    ASSERT_TRUE(r->sampleOutline(p.p, 4, g.data(), columns, rows));
    // Left edge at normalized x = p->xMin: x in render units is 100 x xMin.
    const float left = 100 * p->xMin, bottom = 100 * p->yMin;
    const int jMid = int(std::lround(100 * (p->yMin + p->yMax) / 2 / (100.0 / 220)));
    for (int i = 0; i < columns; ++i) {
        const float v = g[size_t(jMid) * columns + i];
        const float d = i - left;  // positive inside, towards the right
        if (std::fabs(d) > 4.5f && i < 50) {
            EXPECT_FLOAT_EQ(std::fabs(v), 1000) << i;
        } else if (std::fabs(d) <= 3.9f) {
            EXPECT_NEAR(v, d, 1e-4) << i;
        }
    }
    // Rows count upwards: the bottom edge, column through the middle.
    for (int j = 0; j < rows; ++j) {
        const float y = float(j * (100.0 / 220));
        const float d = y - bottom;
        if (std::fabs(d) <= 3.9f) {
            EXPECT_NEAR(g[size_t(j) * columns + 50], d, 1e-4) << j;
        }
    }
    // Stroked outlines add half the stroke instead of the sign.
    Outline s({moveTo(0, 0), lineTo(100, 0)});
    s.outline.kind = OutlineKind::Stroked;
    s.outline.strokeWidth = 10;
    Prepared ps(r.r, s.outline);
    ASSERT_TRUE(r->sampleOutline(ps.p, 4, g.data(), columns, rows));
    const float lineY = 100 * (ps->offsetY), half = 100 * ps->strokeWidth / 2;
    const int j = int(std::ceil(lineY / (100.0 / 220)));
    EXPECT_NEAR(g[size_t(j) * columns + 50], half - (j * (100.0f / 220) - lineY), 1e-4);
    EXPECT_FLOAT_EQ(g[0], -1000 + half);
    EXPECT_FALSE(r->sampleOutline(nullptr, 4, g.data(), columns, rows));
}

} // namespace
} // namespace fontengine::distance
