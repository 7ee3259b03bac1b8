/*
 * A small bitmap with a computable colour at each position is painted through drawBitmapRectangle,
 * and the target's pixels are compared with the source. The bitmap's contents come from word,
 * which the tests call again for the expected values, so no reference image is needed. Matrices go
 * from twips to sub-samples, with 20 twips to a pixel, and the tests vary the sub-sample size, the
 * snapping and the player's matrix form. The remaining tests call the matrix and edge helpers
 * directly and check their numbers.
 */
#include "player/display/fills/BitmapFills.h"

#include "render/bitmaps/core/SBitmapCore.h"
#include "render/raster/bitmap/BitmapFill.h"
#include "render/raster/color/RColor.h"
#include "tests/render/raster/context/RasterTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace coreplayer::testing {
namespace {

constexpr int32_t kW = 7, kH = 5;

// Mixes the position into a repeatable colour: the shift folds high bits of the products into the
// 24 that are kept. The top byte is forced to 0xff, so each pixel is opaque; word(0, 0) is
// 0xff000000.
uint32_t word(int32_t x, int32_t y)
{
    uint32_t h = uint32_t(x) * 0x9e3779b1u ^ uint32_t(y) * 0x85ebca77u;
    h ^= h >> 15;
    return 0xff000000u | (h & 0xffffff);
}

void fill(render::SBitmapCore& bitmap)
{
    // ASSERT_TRUE needs a void function, and a failure leaves just this one: the calling test
    // carries on.
    ASSERT_TRUE(bitmap.setup(render::kBitmap32, kW, kH, nullptr, false, false));
    bitmap.lockBits(true);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const uint32_t v = word(x, y);
            // Rows are stepped by rowBytes rather than kW * 4, since a row may be padded.
            std::memcpy(bitmap.getBits() + size_t(y) * size_t(bitmap.rowBytes()) + size_t(x) * 4, &v, 4);
        }
    bitmap.unlockBits();
    bitmap.setHasAlpha(false);
}

uint32_t pixelAt(Target& t, int32_t x, int32_t y)
{
    uint32_t v;
    std::memcpy(&v, t.store.getPixels() + size_t(y) * size_t(t.store.getRowBytes()) + size_t(x) * 4, 4);
    return v;
}

// Paints the bitmap under 'matrix' (twips to sub-samples) on a 24 x 20
// opaque white target; returns the fill's inverse.
render::MATRIX paint(Target& t, render::SBitmapCore& bitmap, const render::MATRIX& matrix, PixelSnapping snapping, bool floatPlayer = true)
{
    render::RasterContext& rc = t.context;
    // Filling with 0xff bytes makes opaque white. The 20 is the row count, so the target passed in
    // must have at least 20 rows.
    std::memset(t.store.getPixels(), 0xff, size_t(t.store.getRowBytes()) * 20);
    render::RasterPool pool;
    render::RColor source;
    render::REdge* edges = nullptr;
    BitmapRectangle what;
    what.bitmap = &bitmap;
    what.snapping = snapping;
    RectangleTarget target;
    // Taken from the context, so that the edges are built for the same sub-sample size as the
    // target rasterises.
    target.antialias = rc.settings().antialias;
    EXPECT_TRUE(drawBitmapRectangle(what, matrix, target, floatPlayer, &rc, source, edges, pool));
    EXPECT_EQ(source.kind, render::ColorKind::Bitmap);
    const render::MATRIX inverse = render::bitmapDataOf(source).inverse;
    rc.addShape(edges, &source, 0, nullptr);
    // Flushed before the colour's cache is released, and while the pool that supplied the edges is
    // still alive.
    rc.flush();
    render::RColor::releaseCache(source);
    return inverse;
}

// Scale is in device pixels per bitmap pixel, but tx and ty are in sub-samples. At size 4 and
// scale 1 a twip becomes 4 / 20 = 0.2 sub-samples, so 20 twips span the 4 sub-samples of one
// pixel.
render::MATRIX deviceMatrix(int32_t s, double scale, int32_t tx, int32_t ty)
{
    render::MATRIX m;
    render::MATRIX::setScaleFloat(float(scale * s / 20), float(scale * s / 20), m);
    m.tx = tx;
    m.ty = ty;
    return m;
}

// One source pixel per device pixel with "auto" snapping lands on whole
// pixels, translated by an odd number of sub-samples; the painted area is
// the bitmap byte for byte, also at sub-sample sizes 2 and 4 and with a
// fixed-form player.
TEST(BitmapFills, OneToOneWithAutoSnappingEqualsTheSourceByteForByte)
{
    render::SBitmapCore bitmap;
    fill(bitmap);
    for (int32_t s : { 1, 2, 4 }) {
        for (bool floatPlayer : { true, false }) {
            SCOPED_TRACE(s * 10 + floatPlayer);
            Target t(24, 20, render::kStoreArgb, s);
            // Rounding down across, up down.
            const int32_t tx = 3 * s + (s > 1 ? s / 2 - 1 : 0), ty = 2 * s - (s > 1 ? 1 : 0);
            // At size 4 the translation is (13, 7), or 3.25 and 1.75 pixels, which must snap to 3
            // and 2. At size 2 it is (6, 3), where 1.5 goes up to 2, and at size 1 it is whole
            // already.
            paint(t, bitmap, deviceMatrix(s, 1, tx, ty), PixelSnapping::Auto, floatPlayer);
            for (int32_t y = 0; y < 20; ++y)
                for (int32_t x = 0; x < 24; ++x) {
                    const bool inside = x >= 3 && x < 3 + kW && y >= 2 && y < 2 + kH;
                    ASSERT_EQ(pixelAt(t, x, y), inside ? word(x - 3, y - 2) : 0xffffffffu) << x << "," << y;
                }
        }
    }
}

TEST(BitmapFills, RotatedBy90DegreesItEqualsTheRotatedSource)
{
    render::SBitmapCore bitmap;
    fill(bitmap);
    const int32_t s = 4;
    Target t(24, 20, render::kStoreArgb, s);
    // x' = -y, y' = x: bitmap (x, y) lands at pixel (10 - 1 - y, 2 + x).
    render::MATRIX m;
    m.type = render::MATRIX::kFloat;
    // The second term turns x into y' and the third turns y into -x'. With tx at pixel 10, bitmap
    // row 0 fills column 9 and row 4 fills column 5.
    m.fl = { 0, float(s) / 20, -float(s) / 20, 0 };
    m.tx = 10 * s;
    m.ty = 2 * s;
    paint(t, bitmap, m, PixelSnapping::Auto);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            ASSERT_EQ(pixelAt(t, 9 - y, 2 + x), word(x, y)) << x << "," << y;
    // Columns 5 to 9 are painted, so their neighbours 4 and 10 must still be white.
    EXPECT_EQ(pixelAt(t, 9 - kH, 2), 0xffffffffu);
    EXPECT_EQ(pixelAt(t, 10, 2), 0xffffffffu);
}

struct ExactCase {
    int32_t s;
    double scale;
    bool exact;
};

TEST(BitmapFills, PixelExactScalesAndSnapping)
{
    // Over one pixel, 1.001 at size 2 is off by 0.002 sub-samples and passes, while 0.999 at size
    // 4 is off by 0.004 and does not.
    const ExactCase cases[] = {
        { 2, 1.0, true },
        { 2, 1.001, true },
        { 2, 1.01, false },
        { 4, 1.0, true },
        { 4, 0.999, false },
    };
    for (const ExactCase& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(isPixelExact(deviceMatrix(c.s, c.scale, 0, 0), c.s), c.exact);
    }
    render::MATRIX rotated;
    render::MATRIX::setRotationFloat(90, rotated);
    // At 20 sub-samples to a pixel this matrix keeps lengths one to one, so it is the turn that
    // rules it out.
    EXPECT_FALSE(isPixelExact(rotated, 20));

    // "always" rounds the translation to whole pixels at any scale: the
    // inverse's translation is then a multiple of the scale's inverse.
    render::SBitmapCore bitmap;
    fill(bitmap);
    Target t(24, 20, render::kStoreArgb, 4);
    const render::MATRIX always = paint(t, bitmap, deviceMatrix(4, 1.5, 13, 7), PixelSnapping::Always);
    // 13 sub-samples round to 12 (3 pixels), 7 to 8 (2 pixels): the bitmap
    // starts at -3 / 1.5 and -2 / 1.5 pixels in its own space.
    EXPECT_EQ(always.tx, -131072);
    // In 16.16 form, -3 / 1.5 = -2 gives exactly -131072, but -2 / 1.5 gives -87381.33, hence the
    // tolerance of one.
    EXPECT_NEAR(always.ty, -87381, 1);
    Target n(24, 20, render::kStoreArgb, 4);
    const render::MATRIX never = paint(n, bitmap, deviceMatrix(4, 1.5, 13, 7), PixelSnapping::Never);
    // Without snapping 13 sub-samples stay 3.25 pixels, and -3.25 / 1.5 * 65536 is about -141995.
    EXPECT_NEAR(never.tx, -141995, 1);
}

TEST(BitmapFills, InversesThatOverflowFallBackToTheIdentity)
{
    render::MATRIX tiny;
    render::MATRIX::setScaleFloat(1e-9f, 1e-9f, tiny);
    render::MATRIX twenty;
    render::MATRIX::setScaleFixed(20 << 16, 20 << 16, twenty);
    for (bool floatPlayer : { true, false }) {
        render::MATRIX out;
        // A stale value, to show that a failed call resets the translation too.
        out.tx = 99;
        // Undoing a scale of 1e-9 needs about 1e9 * 4 / 20 = 2e8, far beyond what a 16.16 number
        // can hold.
        EXPECT_FALSE(computeBitmapFillMatrix(tiny, twenty, 4, out, floatPlayer));
        EXPECT_EQ(out.fx.a, render::MATRIX::kOne);
        EXPECT_EQ(out.fx.d, render::MATRIX::kOne);
        EXPECT_EQ(out.fx.b, 0);
        EXPECT_EQ(out.tx, 0);
    }
    // A 2x magnification at size 4 samples every other bitmap position.
    render::MATRIX m;
    render::MATRIX::setScaleFloat(0.4f, 0.4f, m);
    render::MATRIX out;
    // 0.4 is 2 * 4 / 20, a scale of two at size 4. The result is the bitmap step per device pixel:
    // 4 / 0.4 = 10 twips, half a bitmap pixel, or 0x8000.
    ASSERT_TRUE(computeBitmapFillMatrix(m, twenty, 4, out, true));
    EXPECT_EQ(out.fx.a, 0x8000);
    EXPECT_EQ(out.fx.d, 0x8000);
}

TEST(BitmapFills, AClipLayerBitmapDrawsCoverageOnly)
{
    render::SBitmapCore bitmap;
    fill(bitmap);
    render::RasterPool pool;
    render::RColor source;
    render::REdge* edges = nullptr;
    BitmapRectangle what;
    what.bitmap = &bitmap;
    what.clipLayer = true;
    RectangleTarget target;
    target.antialias = 4;
    ASSERT_TRUE(drawBitmapRectangle(what, deviceMatrix(4, 1, 0, 0), target, true, nullptr, source, edges, pool));
    EXPECT_EQ(source.kind, render::ColorKind::ClipMask);
    int n = 0;
    for (render::REdge* e = edges; e; e = e->next)
        ++n;
    EXPECT_EQ(n, 2);   // the horizontal sides make no edge

    render::SBitmapCore empty;
    render::REdge* none = nullptr;
    render::RColor unused;
    what.bitmap = &empty;
    // A bitmap that was never set up is turned down, and the edge list stays null.
    EXPECT_FALSE(drawBitmapRectangle(what, deviceMatrix(4, 1, 0, 0), target, true, nullptr, unused, none, pool));
    EXPECT_EQ(none, nullptr);
}

TEST(RectangleEdges, SnappingMovesWideSidesInwardOntoTheGrid)
{
    render::RasterPool pool;
    render::RColor colour;
    render::REdge* list = nullptr;
    addLineEdge({ 5, 3 }, { 5, 41 }, &colour, list, pool);
    addLineEdge({ 38, 41 }, { 38, 3 }, &colour, list, pool);
    // New edges go to the head of the list, so list is the right side and list->next the left. The
    // right side was given bottom to top: its ends are swapped and the direction records that.
    ASSERT_EQ(list->direction, -1);
    snapRectangleEdges(list, 4);
    EXPECT_EQ(list->next->anchor1.x, 8);
    EXPECT_EQ(list->anchor1.x, 36);
    EXPECT_EQ(list->anchor1.y, 4);
    EXPECT_EQ(list->anchor2.y, 40);
    // Narrow rectangles keep their sides.
    render::REdge* narrow = nullptr;
    addLineEdge({ 5, 3 }, { 5, 41 }, &colour, narrow, pool);
    addLineEdge({ 15, 3 }, { 15, 41 }, &colour, narrow, pool);
    // The sides are 10 apart, against 33 above. Moving them inward would have given 8 and 12.
    snapRectangleEdges(narrow, 4);
    EXPECT_EQ(narrow->anchor1.x, 15);
    EXPECT_EQ(narrow->next->anchor1.x, 5);
}

} // namespace
} // namespace coreplayer::testing
