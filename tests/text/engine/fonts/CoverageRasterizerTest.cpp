// The coverage scan converter on hand-drawn outlines: exact area coverage,
// the non-zero winding rule, bounds, the LCD margins and filters,
// monochrome packing, and its refusals.

#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/scaler/CoverageRasterizer.h"
#include "tests/text/engine/fonts/FontTestSupport.h"
#include "tests/text/engine/fonts/ScalerTestSupport.h"

#include <gtest/gtest.h>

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
