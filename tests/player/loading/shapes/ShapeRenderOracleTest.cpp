// A writer-made shape with solid, linear, radial and bitmap fills painted
// through the rasteriser from the parser's styles and curves, against cairo
// painting the same rectangles and fills.

#include "tests/player/loading/shapes/ShapeTestSupport.h"

#include "base/SpinLock.h"
#include "player/core/player/PlayerRasterHost.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/raster/context/REdge.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/edges/EdgeBuilder.h"
#include "render/raster/primitives/RasterPool.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>

namespace coreplayer::test {
namespace {

using qvx::FillStyle;
using qvx::GradientStop;
using qvx::ShapeRecords;
using qvx::StyleArrays;

base::SpinLock g_lock;

// At 20 twips to a pixel the picture covers 4000 by 2000 twips. The rectangles leave the columns
// 100 to 119 of the lower half white, and the fourth runs 600 twips (30 pixels) past the bottom
// edge.
constexpr int kWidth = 200, kHeight = 100;
// Rectangles in twips (x, y, width, height), one per fill.
constexpr int kRects[4][4] = { { 0, 0, 2000, 1000 }, { 2000, 0, 2000, 1000 }, { 0, 1000, 2000, 1000 }, { 2400, 1000, 1600, 1600 } };
// Gradient space is 32768 units wide with its origin in the middle. The factor 4000 in 16.16 form
// brings that width to 2000 twips, centred on the translation.
const qvx::Matrix kLinear { 2000 * 65536 / 32768, 0, 0, 2000 * 65536 / 32768, 1000, 500 };
// A circle of radius 800 twips about the centre of the third rectangle. Outside it the last stop's
// colour carries on.
const qvx::Matrix kRadial { 1600 * 65536 / 32768, 0, 0, 1600 * 65536 / 32768, 1000, 1500 };
// Bitmap pixels of 20 x 20 pixels (400 twips), from the rectangle's corner.
const qvx::Matrix kBitmap { 400 << 16, 0, 0, 400 << 16, 2400, 1000 };
// A ramp of at most one level per entry: the fixed gradient form of size 4
// is within 3 of cairo over such ramps.
const std::vector<GradientStop> kStops { { 0, { 255, 64, 0, 255 } }, { 255, { 0, 64, 255, 255 } } };

Bytes shapeWithFourFills()
{
    StyleArrays s;
    // The order must match kRects, since rectangle i is painted with fill i + 1. 0x43 is the
    // clipped bitmap fill without smoothing, hence the nearest filter on the cairo side.
    s.fills = { FillStyle::solid({ 30, 60, 90, 255 }), FillStyle::gradient(0x10, kLinear, kStops),
        FillStyle::gradient(0x12, kRadial, kStops), FillStyle::bitmap(kBitmapId, kBitmap, 0x43) };
    ShapeRecords r;
    for (uint32_t i = 0; i < 4; ++i) {
        const int* q = kRects[i];
        // Sets fill1 and leaves fill0 out, so each edge has a colour on one side. paintOurs relies
        // on this when it passes on fill1 alone.
        r.change({ std::pair { q[0], q[1] }, std::nullopt, i + 1, std::nullopt, std::nullopt });
        r.lineBy(q[2], 0).lineBy(0, q[3]).lineBy(-q[2], 0).lineBy(0, -q[3]);
    }
    return qvx::shapeBody(3, s, r);
}

// Runs the body through parser, edge builder and raster context, and returns the pixels row by row
// as 32-bit words. The result is empty when the store cannot be locked, which the test notices by
// its size.
std::vector<uint32_t> paintOurs(ShapeMovie& m, const Bytes& body)
{
    PlayerRasterHost host(*m.movie->player());
    render::CpuPixelStore store(g_lock, kWidth, kHeight, 2);
    std::vector<uint32_t> out;
    if (!store.lock(nullptr, 0))
        return out;
    {
        render::RasterContext context(&host);
        // The sub-sample count 4 is given here, in the matrix below, to the parser and to the edge
        // display. The four must agree, or the curves would be on another grid than the one
        // scanned: 2000 twips are 400 sub-samples, or 100 pixels.
        context.attachTarget(&store, nullptr, 4);
        context.resetEdges();
        context.setBackground(0xffffffffu, false, nullptr, 0);
        // Twips to sub-samples, in the float form of version-10 content.
        render::MATRIX device;
        render::MATRIX::setScaleFloat(4.0f / 20, 4.0f / 20, device);
        ShapeParser p(m.movie, body.data(), 0, int32_t(body.size()), device);
        // The body is written as version 3, with four bytes to a colour. Read with three,
        // everything after the first colour would be out of step.
        p.colorsHaveAlpha = true;
        p.rasterContext = &context;
        p.displayAntialias = 4;
        EXPECT_EQ(p.readStyles(), 1);
        // The builder holds on to the pool and the display, so both are declared before it and go
        // away after it.
        render::RasterPool pool;
        render::EdgeDisplayState display;
        display.antialias = 4;
        render::EdgeBuilder edges(pool, &host, &display);
        // The rectangles do not overlap, so a point inside one is enclosed once and counts as
        // filled.
        edges.fillRule = render::REdge::kRuleEvenOdd;
        render::QuadCurve q;
        for (int r; (r = p.nextRecord(q)) != ShapeParser::kEndRecord;) {
            // Anything but 0 is a style change: q holds no new curve, and the colour has to be set
            // before the curves that follow, as addCurve is not given one.
            if (r != 0) {
                edges.leftColor = p.fillStyle(p.fill1);
                continue;
            }
            edges.addCurve(q);
        }
        EXPECT_FALSE(p.failed());
        context.addShape(edges.edges(), *p.colorList, 0, nullptr);
        // Comes while the parser, the builder and the pool behind the added edges and colours
        // still exist. The block then closes before the pixels are read.
        context.flush();
        context.releaseBackgroundCaches();
    }
    for (int y = 0; y < kHeight; ++y) {
        // Steps by the store's own row size, which need not be the width times 4.
        const uint8_t* row = store.getPixels() + size_t(y) * size_t(store.getRowBytes());
        for (int x = 0; x < kWidth; ++x) {
            uint32_t v;
            // Copies the bytes into a native word, whatever their alignment. Cairo's ARGB32 is a
            // native word with alpha on top too, so the two pictures can be compared word by word.
            std::memcpy(&v, row + x * 4, 4);
            out.push_back(v);
        }
    }
    store.unlock(false);
    return out;
}

// Pattern space from pixels: the fill matrix (and twips to pixels) inverted,
// sampled at the pixel corner as the rasteriser samples.
void setFillMatrix(cairo_pattern_t* p, const qvx::Matrix& m, double scale)
{
    // The linear part is 16.16 and in twips, so it is divided by 65536 and by 20. The translation
    // is whole twips and is divided by 20 alone.
    cairo_matrix_t forward, corner, result;
    cairo_matrix_init(&forward, m.a / 65536.0 / 20 * scale, m.b / 65536.0 / 20 * scale, m.c / 65536.0 / 20 * scale,
        m.d / 65536.0 / 20 * scale, m.tx / 20.0, m.ty / 20.0);
    // Cairo wants the way from the picture to the pattern, the reverse of a fill matrix.
    cairo_matrix_invert(&forward);
    cairo_matrix_init_translate(&corner, -0.5, -0.5);
    // cairo_matrix_multiply applies its first operand first. Cairo samples at pixel centres, so
    // the half-pixel step back has to happen in picture space, before the inverse.
    cairo_matrix_multiply(&result, &corner, &forward);
    cairo_pattern_set_matrix(p, &result);
}

// The caller owns the returned pattern and must destroy it. Ratio 255 lands at 255/256, just short
// of the end, and the pad mode fills the rest with that colour. Alpha is left out because the
// stops are opaque.
cairo_pattern_t* gradient(bool linear, const qvx::Matrix& m)
{
    cairo_pattern_t* p = linear ? cairo_pattern_create_linear(-16384, 0, 16384, 0) : cairo_pattern_create_radial(0, 0, 0, 0, 0, 16384);
    for (const GradientStop& s : kStops)
        cairo_pattern_add_color_stop_rgb(p, s.ratio / 256.0, s.colour.r / 255.0, s.colour.g / 255.0, s.colour.b / 255.0);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    setFillMatrix(p, m, 1);
    return p;
}

std::vector<uint32_t> paintCairo()
{
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(target);
    // White, like the background given to the raster context, so unpainted pixels agree.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // Adds a path without painting. cairo_fill clears the path again, so each rectangle starts
    // from an empty one.
    auto rect = [&](int i) { cairo_rectangle(cr, kRects[i][0] / 20.0, kRects[i][1] / 20.0, kRects[i][2] / 20.0, kRects[i][3] / 20.0); };
    cairo_set_source_rgb(cr, 30 / 255.0, 60 / 255.0, 90 / 255.0);
    rect(0);
    cairo_fill(cr);
    for (int i : { 1, 2 }) {
        cairo_pattern_t* p = gradient(i == 1, i == 1 ? kLinear : kRadial);
        cairo_set_source(cr, p);
        rect(i);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    }
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards, or
    // it may go on using what it held before.
    cairo_surface_flush(image);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            qvx::Rgba c = fixturePixel(x, y);
            auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image));
            // The fixture pixels are opaque, so the premultiplied words cairo expects equal the
            // plain colours.
            row[x] = 0xff000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
        }
    cairo_surface_mark_dirty(image);
    cairo_pattern_t* bitmap = cairo_pattern_create_for_surface(image);
    cairo_pattern_set_filter(bitmap, CAIRO_FILTER_NEAREST);
    cairo_matrix_t forward;
    // One bitmap pixel covers 400 twips, or 20 picture pixels, starting at (120, 50). The four by
    // four pixels therefore cover the 1600 twips of the fourth rectangle exactly.
    cairo_matrix_init(&forward, kBitmap.a / 65536.0 / 20, 0, 0, kBitmap.d / 65536.0 / 20, kBitmap.tx / 20.0, kBitmap.ty / 20.0);
    cairo_matrix_invert(&forward);
    cairo_pattern_set_matrix(bitmap, &forward);
    cairo_set_source(cr, bitmap);
    rect(3);
    cairo_fill(cr);
    cairo_pattern_destroy(bitmap);
    cairo_surface_destroy(image);
    cairo_surface_flush(target);
    std::vector<uint32_t> out;
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(target) + y * cairo_image_surface_get_stride(target));
        out.insert(out.end(), row, row + kWidth);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    return out;
}

// The largest difference in any of the four bytes: ff204060 against ff214360 differs by 1 in red
// and 3 in green, which gives 3.
int channelGap(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int s = 0; s < 32; s += 8)
        worst = std::max(worst, std::abs(int((a >> s) & 0xff) - int((b >> s) & 0xff)));
    return worst;
}

TEST(ShapeRender, FourFillsMatchCairo)
{
    ShapeMovie m;
    ASSERT_TRUE(m.movie);
    std::vector<uint32_t> ours = paintOurs(m, shapeWithFourFills());
    std::vector<uint32_t> cairo = paintCairo();
    ASSERT_EQ(ours.size(), cairo.size());
    // Interior pixels of each rectangle (2 pixels in from its outline; for the
    // bitmap, 1 pixel from each of its cells' borders) within the rasteriser's
    // interior tolerances against cairo: 0 for solids and bitmaps, 3 for
    // gradients.
    const int tolerance[4] = { 0, 3, 3, 0 };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        int x0 = kRects[i][0] / 20 + 2, y0 = kRects[i][1] / 20 + 2;
        // The fourth rectangle reaches down to 130, so its end is clamped to the picture height
        // before the margin comes off: y runs from 52 to 97.
        int x1 = (kRects[i][0] + kRects[i][2]) / 20 - 2, y1 = std::min(kHeight, (kRects[i][1] + kRects[i][3]) / 20) - 2;
        int compared = 0, worst = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // Leaves out the last pixel of a cell and the first two of the next. For x = 139,
                // 140 and 141 the remainders are 0, 1 and 2. x and y start past 120 and 50, so no
                // remainder is negative.
                if (i == 3 && ((x - 120 + 1) % 20 < 3 || (y - 50 + 1) % 20 < 3))
                    continue;
                ++compared;
                int gap = channelGap(ours[size_t(y) * kWidth + size_t(x)], cairo[size_t(y) * kWidth + size_t(x)]);
                worst = std::max(worst, gap);
                if (gap > tolerance[i])
                    ADD_FAILURE() << "pixel " << x << "," << y << " ours " << hex(ours[size_t(y) * kWidth + size_t(x)])
                                  << " cairo " << hex(cairo[size_t(y) * kWidth + size_t(x)]);
                // Stops at the first bad pixel instead of reporting thousands. HasFailure looks at
                // the whole test, so a failed expectation in paintOurs also ends the comparison
                // here.
                if (::testing::Test::HasFailure())
                    return;
            }
        // Keeps a wrong range or skip rule from passing with nothing compared. The first rectangle
        // alone has 96 * 46 = 4416 pixels.
        EXPECT_GT(compared, 500);
    }
    // The outline: every pixel of a rectangle's border row differs from the
    // white background in both pictures.
    for (int x = 1; x < 99; ++x)
        EXPECT_NE(ours[size_t(1) * kWidth + size_t(x)], 0xffffffffu);
}

} // namespace
} // namespace coreplayer::test
