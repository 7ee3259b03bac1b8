// Triangle-mapped bitmap sources: clamped and repeated projective maps
// through the span and fill procedures, a map whose w is 0, bitmaps one row
// high, and a bitmap that cannot be used.

#include "render/bitmaps/core/SBitmapCore.h"
#include "render/raster/bitmap/TriangleFill.h"
#include "render/raster/color/RColor.h"
#include "tests/render/raster/context/RasterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace coreplayer::testing {

namespace {

uint32_t word(int32_t x, int32_t y)
{
    return 0xff000000u | uint32_t(x * 40 + 10) << 16 | uint32_t(y * 60 + 5) << 8 | 0x33u;
}

void fillBitmap(SBitmapCore& bitmap, int32_t w, int32_t h)
{
    ASSERT_TRUE(bitmap.setup(kBitmap32, w, h, nullptr, false, false));
    bitmap.lockBits(true);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t v = word(x, y);
            std::memcpy(bitmap.getBits() + size_t(y) * size_t(bitmap.rowBytes()) + size_t(x) * 4, &v, 4);
        }
    bitmap.unlockBits();
    bitmap.setHasAlpha(false);
}

// u = uScale X + uStart, v = vScale Y + vStart, w = wTerm (target pixel
// X, Y).
TextureMap3D map(float uScale, float vScale, float wTerm, int32_t W, int32_t H, float uStart = 0, float vStart = 0)
{
    TextureMap3D m;
    m.m[0] = uScale;
    m.m[2] = uStart;
    m.m[5] = vScale;
    m.m[6] = vStart;
    m.m[10] = wTerm;
    m.W = W;
    m.H = H;
    return m;
}

struct TriangleSource {
    TriangleSource(SBitmapCore& bitmap, const TextureMap3D& textureMap)
        : target(16, 8, kStoreArgb, 1)
    {
        RColor::setKind(source, ColorKind::TriangleBitmap);
        TriangleBitmapData& d = triangleDataOf(source);
        d.bitmap = &bitmap;
        d.style = uint8_t(BitmapFillData::kStyleBase | BitmapFillData::kClipped | BitmapFillData::kNotSmoothed);
        d.map = textureMap;
        source.seeThrough = 0;
        RColor::buildCache(source, &target.context);
    }
    ~TriangleSource() { RColor::releaseCache(source); }

    // Row y through the span procedure and through the fill procedure.
    std::vector<uint32_t> spanned(int32_t y)
    {
        target.context.selectRow(y);
        RPixel buffer[16];
        source.span(source, 0, 16, buffer);
        std::vector<uint32_t> row;
        for (const RPixel& p : buffer)
            row.push_back(p.toWord());
        return row;
    }
    std::vector<uint32_t> filled(int32_t y)
    {
        target.context.selectRow(y);
        source.fill(source, 0, 16, true);
        std::vector<uint32_t> row(16);
        std::memcpy(row.data(), target.store.getPixels() + size_t(y) * size_t(target.store.getRowBytes()), 16 * 4);
        return row;
    }

    Target target;
    RColor source;
};

TEST(TriangleFill, ClampedAndRepeatedMapsSampleTheBitmap)
{
    SBitmapCore bitmap;
    fillBitmap(bitmap, 4, 3);
    struct Case {
        const char* what;
        TextureMap3D map;
        int32_t (*column)(int32_t x);
        int32_t (*row)(int32_t y);
    };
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
        ASSERT_EQ(s.source.kind, ColorKind::TriangleBitmap) << c.what;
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
    SBitmapCore bitmap;
    fillBitmap(bitmap, 5, 1);
    TriangleSource s(bitmap, map(65536, 65536, 1, 4 * 65536 - 1, 0));
    EXPECT_EQ(s.spanned(3), std::vector<uint32_t>(16, word(0, 0)));
}

TEST(TriangleFill, ABitmapWithoutPixelsBecomesASolidOfTheSourceColour)
{
    SBitmapCore bitmap;
    Target target(8, 2, kStoreArgb, 1);
    RColor source;
    RColor::setKind(source, ColorKind::TriangleBitmap);
    triangleDataOf(source).bitmap = &bitmap;
    source.color = { 30, 20, 10, 255 };
    RColor::buildCache(source, &target.context);
    EXPECT_EQ(source.kind, ColorKind::Solid);
    RPixel buffer[4] = {};
    source.span(source, 0, 4, buffer);
    EXPECT_EQ(buffer[3], (RPixel { 30, 20, 10, 255 }));
    RColor::releaseCache(source);
}

} // namespace

} // namespace coreplayer::testing
