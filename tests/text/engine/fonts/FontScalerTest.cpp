// The glyph scaler over the scaler-shapes fixture font: settings and their
// refusals, the matrix check, empty results on failure, spaces, pen
// advances, the transform decomposition, LCD and monochrome bitmaps, the
// refusal of images past the buffer limit, and failed buffer growth.

#include "tests/text/engine/fonts/FontTestSupport.h"
#include "tests/text/engine/fonts/ScalerTestSupport.h"
#include "text/engine/fonts/cff/CffScaler.h"
#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/glyphs/FontScaler.h"
#include "text/engine/fonts/scaler/ScalerTransform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fontengine {
namespace {

using testing::Bitmap;
using testing::kPx;
using testing::Outline;
using testing::parts;
using testing::records;

// Glyphs of the fixture.
enum : uint32_t { kSquare = 1, kSpace = 2, kStem = 3, kStemClockwise = 4, kBar = 5, kHuge = 6, kGlyphCount = 7 };

struct Shapes {
    explicit Shapes(uint32_t renderMode = 1, uint32_t options = 0, FontEngineContext* output = systemHeapContext())
        : face("scaler-shapes")
    {
        scaler = FontScaler::create(systemHeapContext(), &error, face.face, output, renderMode, options);
    }
    ~Shapes() { FontScaler::destroy(scaler); }
    testing::OpenedFace face;
    uint32_t error = 0;
    FontScaler* scaler = nullptr;
};

ScalerMatrix scale(double ppem, double tx = 0, double ty = 0)
{
    auto f = [](double v) { return int32_t(std::lround(v * 65536)); };
    return {f(ppem), 0, 0, f(-ppem), f(tx), f(ty)};
}

TEST(FontScaler, SettingsAndRefusals)
{
    Shapes s;
    ASSERT_NE(s.scaler, nullptr) << s.error;
    EXPECT_EQ(s.scaler->glyphCount(), kGlyphCount);
    uint32_t error = 0;
    s.scaler->setRenderMode(&error, 3);
    EXPECT_EQ(parts(error).kind, 3u);
    EXPECT_EQ(s.scaler->renderMode(), RenderMode::Gray);
    error = 0;
    s.scaler->setOptions(&error, 16);
    EXPECT_EQ(parts(error).kind, 3u);
    EXPECT_EQ(s.scaler->options(), 0u);
    error = 0;
    s.scaler->setOutlineMode(&error, 4);
    EXPECT_EQ(parts(error).kind, 3u);
    EXPECT_EQ(s.scaler->outlineMode(), OutlineMode::Native);

    // Creation refuses the same values.
    for (auto [mode, options] : {std::pair{3u, 0u}, std::pair{1u, 16u}}) {
        Shapes bad(mode, options);
        EXPECT_EQ(bad.scaler, nullptr);
        EXPECT_EQ(parts(bad.error).kind, 3u);
    }

    // Running out of memory at any allocation of the set-up is kind 1 and
    // leaks nothing.
    for (int64_t failAt = 0; failAt < 8; ++failAt) {
        testing::FailingContext context;
        context.failAt = failAt;
        testing::OpenedFace face("scaler-shapes");
        error = 0;
        FontScaler* scaler = FontScaler::create(context.get(), &error, face.face, systemHeapContext(), 1, 1);
        if (scaler)
            FontScaler::destroy(scaler);
        else
            EXPECT_EQ(parts(error).kind, 1u) << failAt;
        EXPECT_EQ(context.live, 0) << failAt;
    }
}

TEST(FontScaler, FailedRequestsLeaveEmptyResults)
{
    Shapes s;
    ASSERT_NE(s.scaler, nullptr);
    const int32_t limit = FontScaler::kMaxLinear;
    struct Case {
        const char* what;
        uint32_t glyph;
        ScalerMatrix matrix;
        uint32_t kind;  // 0: succeeds
    } cases[] = {
        {"a of 2000.0", kSquare, {limit, 0, 0, limit, 0, 0}, 0},
        {"a just past 2000.0", kSquare, {limit + 1, 0, 0, kPx, 0, 0}, 17},
        {"c of -2000.0", kSquare, {kPx, 0, -limit, kPx, 0, 0}, 0},
        {"b just past -2000.0", kSquare, {kPx, -limit - 1, 0, kPx, 0, 0}, 17},
        {"tx of 24000.0", kSquare, {kPx, 0, 0, kPx, FontScaler::kMaxTranslation, 0}, 0},
        {"ty past 24000.0", kSquare, {kPx, 0, 0, kPx, 0, -FontScaler::kMaxTranslation - 1}, 17},
        {"glyph at the count", kGlyphCount, {kPx, 0, 0, kPx, 0, 0}, 3},
        {"glyph index above 16 bits", 0x10000 + kSquare, {kPx, 0, 0, kPx, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        // The previous glyph's result is in the record; a failure clears it.
        Outline o;
        uint32_t error = 0;
        ASSERT_TRUE(s.scaler->getGlyphOutline(&error, kSquare, scale(10), o.outline));
        ScalerMatrix m = c.matrix;
        m.tx = m.tx ? m.tx : 3 * kPx;
        m.ty = m.ty ? m.ty : 4 * kPx;
        bool ok = s.scaler->getGlyphOutline(&error, c.glyph, m, o.outline);
        EXPECT_EQ(ok, c.kind == 0) << c.what;
        EXPECT_EQ(parts(error).kind, c.kind) << c.what;
        if (c.kind) {
            EXPECT_EQ(o.outline.wordCount, 0u) << c.what;
            EXPECT_EQ(o.outline.moveCount + o.outline.lineCount + o.outline.cubicCount, 0u) << c.what;
            EXPECT_EQ(o.outline.xMax, 0) << c.what;
            EXPECT_EQ(o.outline.penX, m.tx) << c.what;
            EXPECT_EQ(o.outline.penY, m.ty) << c.what;
            Bitmap b;
            error = 0;
            EXPECT_FALSE(s.scaler->getGlyphBitmap(&error, c.glyph, m, b.bitmap));
            EXPECT_EQ(parts(error).kind, c.kind) << c.what;
            EXPECT_EQ(b.bitmap.width | b.bitmap.height | b.bitmap.pitch, 0) << c.what;
            EXPECT_EQ(b.bitmap.penX, m.tx) << c.what;
        }
    }
}

TEST(FontScaler, OutlinesAdvancesAndSpaces)
{
    Shapes s;
    ASSERT_NE(s.scaler, nullptr);
    uint32_t error = 0;
    // The square (100,0)-(600,500) at 10 pixels per em, y down, pen at 3.
    Outline o;
    ASSERT_TRUE(s.scaler->getGlyphOutline(&error, kSquare, scale(10, 3, 0), o.outline));
    EXPECT_EQ(o.outline.moveCount, 1u);
    EXPECT_EQ(o.outline.lineCount, 4u);  // three drawn, one closing
    EXPECT_EQ(o.outline.xMin, 4 * kPx);
    EXPECT_EQ(o.outline.xMax, 9 * kPx);
    EXPECT_EQ(o.outline.yMin, -5 * kPx);
    EXPECT_EQ(o.outline.yMax, 0);
    EXPECT_EQ(o.outline.penX, 9 * kPx);  // 3 + 600 units
    EXPECT_EQ(o.outline.penY, 0);
    auto r = records(o.outline);
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r.back().points[0], r.front().points[0]);  // closed back to its start

    // A space: nothing recorded, an all-zero box, the pen advanced.
    ASSERT_TRUE(s.scaler->getGlyphOutline(&error, kSpace, scale(20, 1, 2), o.outline));
    EXPECT_EQ(o.outline.wordCount, 0u);
    EXPECT_EQ(o.outline.xMin | o.outline.yMin | o.outline.xMax | o.outline.yMax, 0);
    EXPECT_EQ(o.outline.penX, 6 * kPx);  // 1 + 250 units at 20 px
    EXPECT_EQ(o.outline.penY, 2 * kPx);

    // Rotated a quarter turn: the advance runs along y.
    ASSERT_TRUE(s.scaler->getGlyphOutline(&error, kSquare, {0, 10 * kPx, -10 * kPx, 0, 0, 0}, o.outline));
    EXPECT_EQ(o.outline.penX, 0);
    EXPECT_EQ(o.outline.penY, 6 * kPx);
    EXPECT_EQ(o.outline.xMin, -5 * kPx);
    EXPECT_EQ(o.outline.yMin, 1 * kPx);
    EXPECT_EQ(error, 0u);
}

TEST(FontScaler, TransformDecomposition)
{
    // M = R x U, with U upper triangular, t >= 0 and R orthogonal, for the
    // four branches: b = 0, a = 0, general, and negative diagonals.
    struct Case {
        double a, b, c, d;
    } cases[] = {{12, 0, 3, -12}, {0, 5, -7, 2}, {3, 4, -1, 2}, {-3, -4, 2, -5}, {-10, 0, 0, -10}};
    for (const Case& c : cases) {
        auto q = [](double v) { return int64_t(std::llround(v * 4294967296.0)); };
        Linear32 m{q(c.a), q(c.b), q(c.c), q(c.d)};
        ScalerTransform t = decomposeTransform(m, 1);
        auto d = [](int64_t v) { return double(v) / 4294967296.0; };
        EXPECT_GE(t.t, 0);
        EXPECT_GE(t.s, 0);
        // R x U, element by element: x' = ra X + rc Y with X = s x + k y, Y = t y.
        double s = d(t.s), k = d(t.k), tt = d(t.t), ra = d(t.r.a), rb = d(t.r.b), rc = d(t.r.c), rd = d(t.r.d);
        EXPECT_NEAR(ra * s, c.a, 1e-8);
        EXPECT_NEAR(rb * s, c.b, 1e-8);
        EXPECT_NEAR(ra * k + rc * tt, c.c, 1e-8);
        EXPECT_NEAR(rb * k + rd * tt, c.d, 1e-8);
        EXPECT_NEAR(ra * ra + rb * rb, 1.0, 1e-8);
        EXPECT_NEAR(ra * rc + rb * rd, 0.0, 1e-8);
        // The oversampling stretches only x.
        ScalerTransform three = decomposeTransform(m, 3);
        EXPECT_EQ(three.r.a, 3 * t.r.a);
        EXPECT_EQ(three.r.c, 3 * t.r.c);
        EXPECT_EQ(three.r.b, t.r.b);
        EXPECT_EQ(three.t, t.t);
    }
}

TEST(FontScaler, BitmapsInEveryRenderMode)
{
    // The square at 10 px, pen at (0, 10): 5x5 pixels, fully covered.
    for (uint32_t mode : {0u, 1u, 2u}) {
        Shapes s(mode, 0);
        ASSERT_NE(s.scaler, nullptr);
        uint32_t error = 0;
        Bitmap b;
        ASSERT_TRUE(s.scaler->getGlyphBitmap(&error, kSquare, scale(10, 0, 10), b.bitmap)) << error;
        EXPECT_EQ(b.bitmap.height, 5);
        EXPECT_EQ(b.bitmap.top, 5);
        EXPECT_EQ(b.bitmap.penX, 6 * kPx);
        if (mode == 2) {
            // Two subpixels of margin each side, rounded to whole pixels:
            // 21 subpixels from 9, seven pixels; pitch three bytes a pixel.
            EXPECT_EQ(b.bitmap.width, 7);
            EXPECT_EQ(b.bitmap.pitch, 21);
            EXPECT_EQ(b.bitmap.left, 0);
            EXPECT_EQ(b.at(0, 0), 0);
            EXPECT_EQ(b.at(10, 2), 255);
        } else if (mode == 1) {
            EXPECT_EQ(b.bitmap.width, 5);
            EXPECT_EQ(b.bitmap.left, 1);
            EXPECT_EQ(b.bitmap.pitch, 5);
            EXPECT_EQ(b.sum(), 25u * 255u);
        } else {
            EXPECT_EQ(b.bitmap.width, 5);
            EXPECT_EQ(b.bitmap.pitch, 1);
            for (int32_t y = 0; y < 5; ++y)
                EXPECT_EQ(b.at(0, y), 0xF8);
        }
    }
}

TEST(FontScaler, OversizedImagesAndFailedGrowth)
{
    // The 32-em square at 2000 px per em spans 64000 pixels a side: 4.1e9
    // bytes, past 32 bits. It is refused before the buffer grows, and the
    // scaler stays usable.
    Shapes s;
    ASSERT_NE(s.scaler, nullptr);
    uint32_t error = 0;
    Bitmap b;
    ASSERT_TRUE(s.scaler->getGlyphBitmap(&error, kSquare, scale(10), b.bitmap));
    uint8_t* buffer = b.bitmap.pixels;
    uint32_t capacity = b.bitmap.capacity;
    EXPECT_FALSE(s.scaler->getGlyphBitmap(&error, kHuge, scale(2000), b.bitmap));
    EXPECT_EQ(parts(error).kind, 15u);
    EXPECT_EQ(b.bitmap.pixels, buffer);
    EXPECT_EQ(b.bitmap.capacity, capacity);
    EXPECT_EQ(b.bitmap.width, 0);
    error = 0;
    EXPECT_TRUE(s.scaler->getGlyphBitmap(&error, kSquare, scale(10), b.bitmap));
    EXPECT_EQ(b.sum(), 25u * 255u);

    // An output allocator that fails: kind 14, the old buffer kept.
    testing::FailingContext output;
    output.failAt = 0;
    Shapes f(1, 0, output.get());
    ASSERT_NE(f.scaler, nullptr);
    GlyphBitmap bitmap;
    error = 0;
    EXPECT_FALSE(f.scaler->getGlyphBitmap(&error, kSquare, scale(10), bitmap));
    EXPECT_EQ(parts(error).kind, 14u);
    EXPECT_EQ(bitmap.pixels, nullptr);
    GlyphOutline outline;
    error = 0;
    EXPECT_FALSE(f.scaler->getGlyphOutline(&error, kSquare, scale(10), outline));
    EXPECT_EQ(parts(error).kind, 14u);
    EXPECT_EQ(outline.words, nullptr);
    EXPECT_EQ(outline.wordCount, 0u);
}

} // namespace
} // namespace fontengine
