/*
 * Checks the software route from a drawing list to painted pixels: device stroke widths, painted
 * areas, exact stroke bounds and the direct filling of plain rectangles. The painting tests build
 * a DrawingShape with buildDrawingEdges, add its edges to the raster context of a Target, flush,
 * and then read the store. Area is measured as the sum of alpha, so partly covered border pixels
 * count by their share. The rectangle tests pass the same kind of edges to fillRectangles and
 * count what reaches a CountingCompositing.
 */
#include "player/display/drawinglist/DrawingEdges.h"

#include "player/display/drawinglist/DrawingList.h"
#include "player/display/fastpaths/RectangleFastPath.h"
#include "render/bitmaps/core/GpuCompositing.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/REdge.h"
#include "tests/render/raster/context/RasterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace coreplayer::testing {
namespace {

using namespace drawing;

// Samples per pixel along each axis; the build matrix, the Target and the rectangle fill must all
// use the same value.
constexpr int32_t kAntialias = 4;
constexpr int32_t kW = 64, kH = 48;

render::MATRIX scaleMatrix(float x, float y)
{
    render::MATRIX m;
    render::MATRIX::setScaleFloat(x, y, m);
    return m;
}

DrawingBuild buildFor(Target& t)
{
    DrawingBuild b;
    // Turns twips into samples: 4 / 20 = 0.2, so 100 twips become 20 samples, which is pixel 5.
    b.matrix = scaleMatrix(float(kAntialias) / 20, float(kAntialias) / 20);
    b.context = &t.context;
    b.host = &t.host;
    b.display.antialias = kAntialias;
    return b;
}

uint32_t pixelAt(const render::LockablePixelStore& s, int32_t x, int32_t y)
{
    uint32_t v;
    // Copied bytewise because the pixel store hands out bytes; rows are stepped by getRowBytes,
    // which need not equal the width times 4.
    std::memcpy(&v, s.getPixels() + size_t(y) * size_t(s.getRowBytes()) + size_t(x) * 4, 4);
    return v;
}

int64_t coverage(const render::LockablePixelStore& s)
{
    int64_t sum = 0;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            sum += pixelAt(s, x, y) >> 24;
    return sum;
}

struct WidthCase {
    const char* name;
    int32_t width;
    uint16_t flags;
    render::MATRIX matrix;
    int32_t antialias;
    bool readBack;
    int32_t expected;
};

TEST(DrawingEdges, DeviceStrokeWidths)
{
    // Widths are in twips and results in samples. Without scaling, 40 twips are 2 pixels, times 4
    // samples makes 8, and the matrix of 3 is ignored. Otherwise the width is multiplied by a
    // matrix component: 40 * 0.1 = 4 and 40 * 0.3 = 12. A zero component would make the stroke
    // vanish, so the result is held at 1 or more.
    const WidthCase cases[] = {
        { "scale mode none at size 4", 40, Style::kScaleNone, scaleMatrix(3, 3), 4, false, 8 },
        { "normal scales with the matrix", 40, 0, scaleMatrix(0.2f, 0.2f), 4, false, 8 },
        { "vertical takes the x component", 40, Style::kScaleVertical, scaleMatrix(0.1f, 0.3f), 4, false, 4 },
        { "horizontal takes the y component", 40, Style::kScaleHorizontal, scaleMatrix(0.1f, 0.3f), 4, false, 12 },
        { "a vanishing width becomes 1", 40, Style::kScaleHorizontal, scaleMatrix(1, 0), 4, false, 1 },
        { "read-back ignores the scale mode", 40, Style::kScaleNone, scaleMatrix(0.5f, 0.5f), 4, true, 20 },
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(deviceStrokeWidth(c.width, c.flags, c.matrix, c.antialias, c.readBack), c.expected);
    }
}

// Filled shapes drawn through the list cover what they should: a square
// exactly, a circle of cubic quarters its area (its quadratic pieces may
// cut inside by up to the flatness bound: within 1%), a thick stroke its
// width times its length.
TEST(DrawingEdges, FillsAndStrokesPaintTheirArea)
{
    struct Case {
        const char* name;
        void (*draw)(DrawingList&);
        double area;   // pixels
        double tolerance;
        render::SPOINT inside;
        uint32_t colour;
    };
    // The square runs from pixel 5 to 25 each way, 20 * 20 = 400. The open fill is half of such a
    // square, 200. The fill with a stroke adds 20 * 2 = 40 to 400, and the butt-capped line is 40
    // pixels long and 2 wide, 80. Whole-pixel edges need no tolerance in the first case; curved
    // and slanted ones do.
    const Case cases[] = {
        { "square",
            [](DrawingList& l) {
                l.beginFill(0x336699, 100, false);
                l.moveTo(100, 100);
                l.lineTo(500, 100);
                l.lineTo(500, 500);
                l.lineTo(100, 500);
                l.endFill();
            },
            400, 0, { 10, 10 }, 0xff336699 },
        { "circle of cubics",
            [](DrawingList& l) {
                // 0.5522847498 is the usual control distance for a quarter circle drawn as a
                // cubic, here 221 twips for a radius of 400. The radius is 20 pixels, hence the
                // expected area of pi * 400.
                const int32_t r = 400, cx = 600, cy = 480, k = int32_t(std::lround(r * 0.5522847498));
                l.beginFill(0xff0000, 100, false);
                l.moveTo(cx + r, cy);
                l.cubicCurveTo(cx + r, cy + k, cx + k, cy + r, cx, cy + r);
                l.cubicCurveTo(cx - k, cy + r, cx - r, cy + k, cx - r, cy);
                l.cubicCurveTo(cx - r, cy - k, cx - k, cy - r, cx, cy - r);
                l.cubicCurveTo(cx + k, cy - r, cx + r, cy - k, cx + r, cy);
                l.endFill();
            },
            M_PI * 400, 12, { 30, 24 }, 0xffff0000 },
        { "open fill closes itself",
            [](DrawingList& l) {
                l.beginFill(0x00ff00, 100, false);
                l.moveTo(0, 0);
                l.lineTo(400, 0);
                // The outline is left open and the fill is never ended; the build itself has to
                // supply the edge back to (0, 0).
                l.lineTo(0, 400);
            },
            200, 3, { 4, 4 }, 0xff00ff00 },
        { "a fill, then a stroke elsewhere",
            [](DrawingList& l) {
                l.beginFill(0x0000ff, 100, false);
                l.moveTo(200, 0);
                l.lineTo(600, 0);
                l.lineTo(600, 400);
                l.lineTo(200, 400);
                l.endFill();
                // Starts after endFill, so the stroke belongs to no fill and its area simply adds
                // to that of the square.
                l.lineStyle(2, 0x00ff00, 100, false, Style::kCapsNone, 0);
                l.moveTo(0, 600);
                l.lineTo(400, 600);
            },
            440, 1, { 20, 10 }, 0xff0000ff },
        { "butt-capped 2-pixel stroke",
            [](DrawingList& l) {
                l.lineStyle(2, 0x0000ff, 100, false, Style::kCapsNone, 0);
                l.moveTo(100, 300);
                l.lineTo(900, 300);
            },
            80, 1, { 20, 15 }, 0xff0000ff },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target t(kW, kH, render::kStoreArgb, kAntialias);
        DrawingList l(nullptr);
        c.draw(l);
        DrawingShape shape;
        buildDrawingEdges(l, buildFor(t), shape);
        // Stops the case here, since the edges are handed to the raster context next.
        ASSERT_TRUE(shape.edges);
        t.context.addShape(shape.edges, shape.colors, 0, nullptr);
        // The store is read only after the flush, which completes the painting of the added shape.
        t.context.flush();
        EXPECT_NEAR(double(coverage(t.store)) / 255, c.area, c.tolerance);
        EXPECT_EQ(pixelAt(t.store, c.inside.x, c.inside.y), c.colour);
    }
}

TEST(DrawingEdges, TheExactPassTightensMiteredStrokeBounds)
{
    DrawingList l(nullptr);
    // A 10-pixel line with a miter limit of 10 around a sharp turn.
    l.lineStyle(10, 0, 100, false, Style::kJoinMiter, 10 * 256);
    l.moveTo(0, 0);
    l.lineTo(2000, 400);
    l.lineTo(0, 800);
    // Kept as a copy, because strokeBounds returns the tighter box once updateExactBounds has run.
    const render::SRECT quick = l.strokeBounds();
    ASSERT_TRUE(l.needsExactPass());
    updateExactBounds(l);
    EXPECT_FALSE(l.needsExactPass());
    const render::SRECT exact = l.strokeBounds();
    // The miter tip reaches past half the width, within the quick bounds.
    EXPECT_GT(exact.xmax, 2000 + 100);
    EXPECT_LT(exact.xmax, quick.xmax);
    EXPECT_GE(exact.xmin, quick.xmin);
    // Sideways the stroke reaches about 98 twips at the slanted ends, so -90 and 890 leave a
    // little room for rounding.
    EXPECT_LE(exact.ymin, -90);
    EXPECT_GE(exact.ymax, 890);
}

// Fills rectangles into a CPU store and counts the calls.
class CountingCompositing final : public render::IGPUCompositing {
public:
    explicit CountingCompositing(render::LockablePixelStore& store) : m_store(store) { }
    bool fillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, const void*) override
    {
        ++fills;
        // The right and bottom ends are exclusive and nothing is clipped, so the caller must pass
        // rectangles that lie inside the store.
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                std::memcpy(m_store.getPixels() + size_t(y) * size_t(m_store.getRowBytes()) + size_t(x) * 4, &colour, 4);
        return true;
    }
    // Both refuse, so that a solid rectangle fill is the one operation this store can carry out.
    bool addLayer(const void*, int32_t, const void*) override { return false; }
    bool clearRect(int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
    int fills = 0;

private:
    render::LockablePixelStore& m_store;
};

void rectangles(DrawingList& l, int n, bool sharedColour)
{
    for (int i = 0; i < n; ++i) {
        // With a shared colour a single beginFill covers all the rectangles; otherwise each gets a
        // fill and colour of its own.
        if (!sharedColour || i == 0)
            l.beginFill(0x102030u * uint32_t(i + 1) & 0xffffff, 100, false);
        // Positions and sizes are multiples of 20 twips, so every edge falls on a whole pixel. Six
        // columns end at 1180 twips, pixel 59, and three rows at 700, pixel 35, within the 64 by
        // 48 store.
        const int32_t x = (i % 6) * 200 + 20, y = (i / 6) * 240 + 20;
        l.moveTo(x, y);
        l.lineTo(x + 160, y);
        l.lineTo(x + 160, y + 200);
        l.lineTo(x, y + 200);
        l.lineTo(x, y);
    }
    l.endFill();
}

TEST(RectangleFastPath, SixteenSolidRectanglesAreFilledDirectlySeventeenAreNot)
{
    for (int n : { 16, 17 }) {
        SCOPED_TRACE(n);
        Target t(kW, kH, render::kStoreArgb, kAntialias);
        base::SpinLock lock;
        render::CpuPixelStore direct(lock, kW, kH, render::kStoreArgb);
        direct.lock(nullptr, 0);
        CountingCompositing compositing(direct);
        DrawingList l(nullptr);
        rectangles(l, n, false);
        DrawingShape shape;
        buildDrawingEdges(l, buildFor(t), shape);
        RectangleFill fill;
        fill.store = &compositing;
        fill.storeWidth = kW;
        fill.storeHeight = kH;
        fill.antialias = kAntialias;
        const bool fast = fillRectangles(shape.edges, fill);
        EXPECT_EQ(fast, n <= kMaxFastRectangles);
        // A refusal must come before the first fill: 17 rectangles leave the count at 0, not at
        // 16, so the edge path can take over without painting anything twice.
        EXPECT_EQ(compositing.fills, fast ? n : 0);
        // The edge path paints the same pixels.
        t.context.addShape(shape.edges, shape.colors, 0, nullptr);
        t.context.flush();
        if (fast) {
            int differ = 0;
            // Compares whole pixels, so colour and alpha must match as well as position; the
            // coverage check below rules out two empty stores.
            for (int32_t y = 0; y < kH; ++y)
                for (int32_t x = 0; x < kW; ++x)
                    differ += pixelAt(direct, x, y) != pixelAt(t.store, x, y);
            EXPECT_EQ(differ, 0);
            EXPECT_GT(coverage(direct), 0);
        }
        direct.unlock(false);
    }
}

TEST(RectangleFastPath, RectanglesSharingAColourSourceOrNotAxisAlignedFallBack)
{
    Target t(kW, kH, render::kStoreArgb, kAntialias);
    base::SpinLock lock;
    render::CpuPixelStore direct(lock, kW, kH, render::kStoreArgb);
    direct.lock(nullptr, 0);
    CountingCompositing compositing(direct);
    RectangleFill fill;
    fill.store = &compositing;
    fill.storeWidth = kW;
    fill.storeHeight = kH;
    fill.antialias = kAntialias;

    DrawingList shared(nullptr);
    rectangles(shared, 2, true);
    DrawingShape a;
    buildDrawingEdges(shared, buildFor(t), a);
    EXPECT_FALSE(fillRectangles(a.edges, fill));

    DrawingList slanted(nullptr);
    slanted.beginFill(0xff, 100, false);
    slanted.moveTo(20, 20);
    slanted.lineTo(200, 20);
    // Slants the right edge from x 200 to 220, which a fill of whole rectangles cannot reproduce.
    slanted.lineTo(220, 200);
    slanted.lineTo(20, 200);
    slanted.endFill();
    DrawingShape b;
    buildDrawingEdges(slanted, buildFor(t), b);
    EXPECT_FALSE(fillRectangles(b.edges, fill));
    // Covers both shapes at once, since they share the counting store.
    EXPECT_EQ(compositing.fills, 0);
    direct.unlock(false);
}

} // namespace
} // namespace coreplayer::testing
