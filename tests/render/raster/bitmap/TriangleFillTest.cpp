// Triangle-mapped bitmap sources: clamped and repeated projective maps
// through the span and fill procedures, a map whose w is 0, bitmaps one row
// high, a bitmap that cannot be used, and the colour transform, transparent
// and layered forms against a double-precision reference.

#include "render/bitmaps/core/SBitmapCore.h"
#include "render/raster/blend/BlendMode.h"
#include "render/raster/blend/FilterList.h"
#include "render/raster/bitmap/TriangleFill.h"
#include "render/raster/color/RColor.h"
#include "tests/render/raster/context/ColourReference.h"
#include "tests/render/raster/context/RasterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace coreplayer::testing {

namespace {

// Column goes into red and row into green, so a mismatch shows which pixel was sampled. word(2, 1)
// is 0xff5a4133: red 2 * 40 + 10 = 90, green 1 * 60 + 5 = 65. The terms are joined with OR, so x
// must stay at most 6 and y at most 4 or a lane spills into the one above it.
uint32_t word(int32_t x, int32_t y)
{
    return 0xff000000u | uint32_t(x * 40 + 10) << 16 | uint32_t(y * 60 + 5) << 8 | 0x33u;
}

void fillBitmap(render::SBitmapCore& bitmap, int32_t w, int32_t h, uint32_t (*pixel)(int32_t, int32_t) = word)
{
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(bitmap.setup(render::kBitmap32, w, h, nullptr, false, false));
    bitmap.lockBits(true);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t v = pixel(x, y);
            std::memcpy(bitmap.getBits() + size_t(y) * size_t(bitmap.rowBytes()) + size_t(x) * 4, &v, 4);
        }
    bitmap.unlockBits();
    // Pixel (0, 0) alone decides the flag, so a generator with any translucency must have it
    // there: word gives alpha 255 there, translucentWord 40.
    bitmap.setHasAlpha(pixel(0, 0) >> 24 != 255);
}

// u = uScale X + uStart, v = vScale Y + vStart, w = wTerm (target pixel
// X, Y).
render::TextureMap3D map(float uScale, float vScale, float wTerm, int32_t W, int32_t H, float uStart = 0, float vStart = 0)
{
    // Scales and starts are in 65536ths. W and H depend on the kind of map: for the 4 by 3 bitmap,
    // the repeated cases pass 3 and 2 (size less one), the clamped ones 3 * 65536 - 1 and 2 *
    // 65536 - 1.
    render::TextureMap3D m;
    m.m[0] = uScale;
    m.m[2] = uStart;
    m.m[5] = vScale;
    m.m[6] = vStart;
    m.m[10] = wTerm;
    m.W = W;
    m.H = H;
    return m;
}

// Builds a triangle source over its own 16 by 8 target and releases the cache on destruction. Only
// the bitmap's address is stored, so the bitmap must outlive this object.
struct TriangleSource {
    // 'owner' fills further owner fields (transform, see-through, layer
    // stack) before the build.
    TriangleSource(render::SBitmapCore& bitmap, const render::TextureMap3D& textureMap,
        const std::function<void(render::RColor&)>& owner = nullptr)
        : target(16, 8, render::kStoreArgb, 1)
    {
        // The kind is set first, since the triangle data filled in below belongs to it.
        render::RColor::setKind(source, render::ColorKind::TriangleBitmap);
        render::TriangleBitmapData& d = render::triangleDataOf(source);
        d.bitmap = &bitmap;
        d.style = uint8_t(render::BitmapFillData::kStyleBase | render::BitmapFillData::kClipped | render::BitmapFillData::kNotSmoothed);
        d.map = textureMap;
        source.seeThrough = 0;
        // The hook runs after the defaults, so it can override them, and before buildCache, so the
        // build sees its values.
        if (owner)
            owner(source);
        render::RColor::buildCache(source, &target.context);
    }
    ~TriangleSource() { render::RColor::releaseCache(source); }

    // Row y through the span procedure and through the fill procedure.
    std::vector<uint32_t> spanned(int32_t y)
    {
        // The span and fill calls carry only x positions; the row comes from the context, so it
        // has to be selected first.
        target.context.selectRow(y);
        // The buffer gets no starting colour, which suits a source with seeThrough 0. A
        // see-through source blends with what the buffer holds, so the last test fills its own.
        render::RPixel buffer[16];
        source.span(source, 0, 16, buffer);
        std::vector<uint32_t> row;
        for (const render::RPixel& p : buffer)
            row.push_back(p.toWord());
        return row;
    }
    std::vector<uint32_t> filled(int32_t y)
    {
        target.context.selectRow(y);
        source.fill(source, 0, 16, true);
        std::vector<uint32_t> row(16);
        // Rows of the store are getRowBytes() apart; the 16 pixels of 4 bytes are the target's
        // full width.
        std::memcpy(row.data(), target.store.getPixels() + size_t(y) * size_t(target.store.getRowBytes()), 16 * 4);
        return row;
    }

    // Declared before source, so it is destroyed after it; the source's cache was built against
    // this target's context.
    Target target;
    render::RColor source;
};

TEST(TriangleFill, ClampedAndRepeatedMapsSampleTheBitmap)
{
    render::SBitmapCore bitmap;
    fillBitmap(bitmap, 4, 3);
    struct Case {
        const char* what;
        render::TextureMap3D map;
        // Bitmap column expected at target x; row does the same for y. They are plain function
        // pointers, so the lambdas in the table cannot capture.
        int32_t (*column)(int32_t x);
        int32_t (*row)(int32_t y);
    };
    // Clamped, target (5, 4) expects column 3 and row 2. Repeated, y moves half a repetition per
    // row from a quarter, so the rows alternate between 0 and 1 and bitmap row 2 is not reached.
    const Case cases[] = {
        // One bitmap pixel per target pixel, clamped at the last position.
        { "clamp", map(65536, 65536, 1, 3 * 65536 - 1, 2 * 65536 - 1), [](int32_t x) { return std::min(x, 3); },
            [](int32_t y) { return std::min(y, 2); } },
        // A quarter repetition per pixel from an eighth: columns
        // (3 u16 + 0x7fff) >> 16 are 0 to 3, then the map wraps. (Positions
        // on whole repetitions would land a unit short through the
        // reciprocal estimate.)
        { "repeat", map(16384, 32768, 1, 3, 2, 8192, 16384), [](int32_t x) { return x & 3; },
            [](int32_t y) { return y & 1; } },
        // w = 0: every position is 0.
        { "w of 0, clamp", map(65536, 65536, 0, 3 * 65536 - 1, 2 * 65536 - 1), [](int32_t) { return 0; },
            [](int32_t) { return 0; } },
        { "w of 0, repeat", map(16384, 32768, 0, 3, 2), [](int32_t) { return 0; }, [](int32_t) { return 0; } },
    };
    for (const Case& c : cases) {
        TriangleSource s(bitmap, c.map);
        // A bitmap the build cannot use turns the source into a Solid, so the kind is checked
        // before the pixels.
        ASSERT_EQ(s.source.kind, render::ColorKind::TriangleBitmap) << c.what;
        // Five rows and 16 columns run past the 4 by 3 bitmap, so clamping and wrapping both take
        // effect.
        for (int32_t y = 0; y < 5; ++y) {
            std::vector<uint32_t> expected;
            for (int32_t x = 0; x < 16; ++x)
                expected.push_back(word(c.column(x), c.row(y)));
            EXPECT_EQ(s.spanned(y), expected) << c.what << " row " << y;
            EXPECT_EQ(s.filled(y), expected) << c.what << " row " << y;
        }
    }
}

TEST(TriangleFill, ABitmapOneRowHighPaintsItsFirstPixel)
{
    render::SBitmapCore bitmap;
    fillBitmap(bitmap, 5, 1);
    // The map still steps one column per pixel, and columns 1 to 4 differ in red, so any stepping
    // along the row would show up. H is 0 for the single row.
    TriangleSource s(bitmap, map(65536, 65536, 1, 4 * 65536 - 1, 0));
    EXPECT_EQ(s.spanned(3), std::vector<uint32_t>(16, word(0, 0)));
}

TEST(TriangleFill, ABitmapWithoutPixelsBecomesASolidOfTheSourceColour)
{
    // Never set up, so it has no pixels to sample.
    render::SBitmapCore bitmap;
    Target target(8, 2, render::kStoreArgb, 1);
    render::RColor source;
    render::RColor::setKind(source, render::ColorKind::TriangleBitmap);
    render::triangleDataOf(source).bitmap = &bitmap;
    source.color = { 30, 20, 10, 255 };
    render::RColor::buildCache(source, &target.context);
    EXPECT_EQ(source.kind, render::ColorKind::Solid);
    // Zeroed, so a span that paints nothing cannot pass by chance.
    render::RPixel buffer[4] = {};
    source.span(source, 0, 4, buffer);
    EXPECT_EQ(buffer[3], (render::RPixel { 30, 20, 10, 255 }));
    render::RColor::releaseCache(source);
}

// Premultiplied, alpha varying over the bitmap.
uint32_t translucentWord(int32_t x, int32_t y)
{
    // Alpha runs from 40 at (0, 0) to 230 at (3, 2).
    uint32_t a = uint32_t(40 + 50 * x + 20 * y);
    // Each colour lane is a fraction of alpha below one (at most 4/5, 3/4 and 1/3), which keeps
    // the pixel validly premultiplied. At (2, 1) alpha is 160, red 160 * 3 / 5 = 96, green 160 * 2
    // / 4 = 80 and blue 53.
    return a << 24 | (a * uint32_t(x + 1) / 5) << 16 | (a * uint32_t(y + 1) / 4) << 8 | a / 3;
}

TEST(TriangleFill, TransformedTransparentAndLayeredFormsMatchAReference)
{
    render::SBitmapCore opaque, translucent;
    fillBitmap(opaque, 4, 3);
    fillBitmap(translucent, 4, 3, translucentWord);
    render::ColorTransform tint;
    tint.kind = render::ColorTransform::kMultiply | render::ColorTransform::kAdd;
    tint.terms = { 256, 0, 128, 0, 256, 40, 200, -10 };
    render::ColorTransform fade;
    fade.kind = render::ColorTransform::kMultiply | render::ColorTransform::kAdd;
    fade.terms = { 160, 0, 256, 30, 256, 0, 256, 0 };
    // Opaque, with red 60, green 120 and blue 200; each span buffer starts out filled with it.
    const uint32_t below = 0xff3c78c8u;
    const render::ColorTransform identity;
    struct Case {
        const char* what;
        render::SBitmapCore* bitmap;
        const render::ColorTransform* transform;   // the source's own
        uint8_t seeThrough;
        const render::ColorTransform* level;   // a layer level's, with seeThrough as its mode
        // Null when the source replaces what lies below; then the fill and pixel procedures are
        // checked as well.
        ReferenceComposite composite;
        int32_t tolerance;
    };
    const Case cases[] = {
        { "opaque, transform", &opaque, &tint, 0, nullptr, nullptr, 1 },
        { "transparent", &translucent, &identity, 1, nullptr, over, 1 },
        // Unpremultiplying low alphas loses precision; 3 covers it.
        { "transparent, transform", &translucent, &fade, 1, nullptr, over, 3 },
        { "multiply, transform", &opaque, &tint, render::kBlendMultiply, nullptr, multiply, 2 },
        { "multiply, level transform", &translucent, &identity, render::kBlendMultiply, &fade, multiply, 3 },
    };
    for (const Case& c : cases) {
        // The source owns its layer stack.
        render::FilterList* stack = nullptr;
        if (c.level) {
            render::FilterList pushed;
            ASSERT_TRUE(pushed.push(c.seeThrough, c.level));
            // Allocated after the ASSERT, which would leave the test early. The copy has its own
            // transforms, so it stays valid once pushed goes out of scope.
            stack = new render::FilterList;
            render::FilterList::copy(*stack, pushed);
        }
        TriangleSource s(*c.bitmap, map(65536, 65536, 1, 3 * 65536 - 1, 2 * 65536 - 1), [&](render::RColor& source) {
            render::triangleDataOf(source).transform = *c.transform;
            source.seeThrough = c.seeThrough;
            source.layerStack = stack;
        });
        ASSERT_EQ(s.source.kind, render::ColorKind::TriangleBitmap) << c.what;
        // The build must pick the transparent span exactly when seeThrough is not 0.
        EXPECT_EQ(s.source.span == render::triangleSpanTransparent, c.seeThrough != 0) << c.what;
        for (int32_t y = 0; y < 4; ++y) {
            s.target.context.selectRow(y);
            render::RPixel buffer[16];
            // See-through forms blend into this colour; the opaque form must overwrite it
            // completely.
            std::fill(buffer, buffer + 16, render::RPixel::fromWord(below));
            s.source.span(s.source, 0, 16, buffer);
            std::vector<uint32_t> filled;
            // A see-through fill would blend with the target's store, which this test does not
            // paint beforehand.
            if (!c.composite)
                filled = s.filled(y);
            for (int32_t x = 0; x < 16; ++x) {
                uint32_t texel = c.bitmap == &opaque ? word(std::min(x, 3), std::min(y, 2))
                                                      : translucentWord(std::min(x, 3), std::min(y, 2));
                // The reference works in the order own transform, level transform, composite. The
                // level step takes a packed word, hence the toWord in between.
                std::array<double, 4> colour = transformed(*c.transform, texel);
                if (c.level)
                    colour = transformed(*c.level, toWord(colour));
                uint32_t want = toWord(c.composite ? c.composite(colour, below) : colour);
                EXPECT_LE(largestDifference(buffer[x].toWord(), want), c.tolerance)
                    << c.what << " at " << x << "," << y << ": " << std::hex << buffer[x].toWord() << " want " << want;
                if (!c.composite) {
                    EXPECT_LE(largestDifference(filled[size_t(x)], want), c.tolerance) << c.what << " fill " << x;
                }
            }
        }
        if (!c.composite) {
            s.target.context.selectRow(1);
            // The pixel procedure leaves its result in source.color. Column 2 of the selected row
            // 1 is word(2, 1); using word here relies on the case without a composite having the
            // opaque bitmap.
            s.source.pixel(s.source, 2);
            EXPECT_LE(largestDifference(s.source.color.toWord(), toWord(transformed(*c.transform, word(2, 1)))),
                c.tolerance);
        }
    }
}

} // namespace

} // namespace coreplayer::testing
