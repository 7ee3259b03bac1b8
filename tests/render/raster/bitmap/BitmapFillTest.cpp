// Bitmap fills: the fill, span and pixel procedures against a reference
// sampler (pixman) over transforms, repeat and clipped styles and both
// filters; the choice of filter; the wrap periods; one-pixel-wide bitmaps;
// the source formats; the colour transform; half-size copies; the area
// sampler.

#include "render/bitmaps/core/BitmapCache.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/raster/bitmap/BitmapFill.h"
#include "render/raster/bitmap/BitmapFillSpans.h"
#include "render/raster/color/RColor.h"
#include "tests/render/raster/context/RasterTestSupport.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace coreplayer::testing {
namespace {

constexpr int32_t kWidth = 80, kHeight = 60;

uint32_t hash(int32_t x, int32_t y)
{
    uint32_t h = uint32_t(x) * 0x9e3779b1u ^ uint32_t(y) * 0x85ebca77u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    return h ^ (h >> 12);
}

// Red and green ramps, a noisy blue: a sample taken from the wrong place
// shows in blue, a wrong wrap or clamp in red and green.
uint32_t imageWord(int32_t x, int32_t y) { return 0xff000000u | uint32_t(x * 8) << 16 | uint32_t(y * 10) << 8 | (hash(x, y) & 255); }

void fillBitmap(render::SBitmapCore& bitmap, int32_t w, int32_t h, uint32_t (*word)(int32_t, int32_t))
{
    ASSERT_TRUE(bitmap.setup(render::kBitmap32, w, h, nullptr, false, false));
    bitmap.lockBits(true);
    uint8_t* bits = bitmap.getBits();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t v = word(x, y);
            std::memcpy(bits + size_t(y) * size_t(bitmap.rowBytes()) + size_t(x) * 4, &v, 4);
        }
    bitmap.unlockBits();
    bitmap.setHasAlpha(false);
}

struct Inverse {
    int32_t a, b, c, d, tx, ty;
};

render::MATRIX fixedInverse(const Inverse& i)
{
    render::MATRIX m;
    m.fx = { i.a, i.b, i.c, i.d };
    m.tx = i.tx;
    m.ty = i.ty;
    m.type = render::MATRIX::kFixedInverse;
    return m;
}

// A built fill of 'bitmap' on a 32-bit target.
struct Fill {
    Fill(render::SBitmapCore& bitmap, const Inverse& inverse, bool clipped, bool smoothed, int32_t version = 10,
        const render::ColorTransform* transform = nullptr, render::BitmapCache* cache = nullptr)
        : target(kWidth, kHeight, render::kStoreArgb)
    {
        target.host.version = version;
        target.host.cache = cache;
        target.context.settings().contentVersion = version;
        render::setupBitmap(source, transform, &bitmap, render::MATRIX(), clipped, smoothed);
        render::bitmapDataOf(source).inverse = fixedInverse(inverse);
        render::RColor::buildCache(source, &target.context);
    }
    ~Fill() { render::RColor::releaseCache(source); }

    render::BitmapFillData& data() { return render::bitmapDataOf(source); }
    bool bilinear() { return data().sampling & render::BitmapFillData::kBilinear; }

    // Row y through the fill procedure, the span procedure and the pixel
    // procedure.
    std::vector<uint32_t> filled(int32_t y)
    {
        target.context.selectRow(y);
        source.fill(source, 0, kWidth, true);
        std::vector<uint32_t> row(kWidth);
        std::memcpy(row.data(), target.store.getPixels() + size_t(y) * size_t(target.store.getRowBytes()), kWidth * 4);
        return row;
    }
    std::vector<uint32_t> spanned(int32_t y)
    {
        target.context.selectRow(y);
        render::RPixel buffer[kWidth];
        source.span(source, 0, kWidth, buffer);
        std::vector<uint32_t> row(kWidth);
        for (int32_t x = 0; x < kWidth; ++x)
            row[size_t(x)] = buffer[x].toWord();
        return row;
    }
    uint32_t pixel(int32_t x, int32_t y)
    {
        target.context.selectRow(y);
        source.pixel(source, x);
        return source.color.toWord();
    }

    Target target;
    render::RColor source;
};

// The reference: pixman draws target pixel (x, y) from bitmap position
// M (x + 1/2, y + 1/2). The fill's walk starts pixel x at
// u = a x + c y + tx + bias, the bilinear sample between columns u >> 16
// and one more, the nearest one at column u >> 16; pixman's bilinear filter
// takes M (x + 1/2) - 1/2, its nearest filter M (x + 1/2) less one unit.
// With pixel-centre sampling (content version 8 and later) the biases are
// min(a, c, 0) + |(a, c)| / 2 for nearest fills and
// min(a, c, 0) - (1 - |(a, c)|) / 2 for bilinear ones (likewise in y):
// exact centre-to-centre mapping for positive scales.
struct Reference {
    std::vector<uint32_t> pixels;
    pixman_transform_t transform;
    bool bilinear;

    // The position pixel (x, y) samples, in 16.16 pixels of the bitmap.
    std::pair<int64_t, int64_t> position(int32_t x, int32_t y) const
    {
        auto at = [&](int row) {
            const pixman_fixed_t* m = transform.matrix[row];
            return (int64_t(m[0]) * (2 * x + 1) + int64_t(m[1]) * (2 * y + 1)) / 2 + m[2] - (bilinear ? 0x8000 : 1);
        };
        return { at(0), at(1) };
    }
};

Reference reference(render::SBitmapCore& bitmap, const Inverse& i, bool clipped, bool bilinear, bool centres)
{
    auto bias = [&](int32_t p, int32_t q) {
        double length = std::sqrt(double(p) * p + double(q) * q);
        int32_t base = std::min({ p, q, 0 });
        if (!centres)
            return 0;
        return bilinear ? base - int32_t(std::nearbyint((65536.0 - length) * 0.5))
                        : base + int32_t(std::nearbyint(length * 0.5));
    };
    Reference r;
    r.bilinear = bilinear;
    int32_t shift = bilinear ? 0x8000 : 1;
    pixman_transform_t& t = r.transform;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = i.a;
    t.matrix[0][1] = i.c;
    t.matrix[0][2] = i.tx + bias(i.a, i.c) + shift - ((i.a + i.c + 1) >> 1);
    t.matrix[1][0] = i.b;
    t.matrix[1][1] = i.d;
    t.matrix[1][2] = i.ty + bias(i.b, i.d) + shift - ((i.b + i.d + 1) >> 1);
    bitmap.lockBits(false);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, bitmap.width(), bitmap.height(),
        reinterpret_cast<uint32_t*>(bitmap.getBits()), bitmap.rowBytes());
    r.pixels.resize(size_t(kWidth) * kHeight);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, r.pixels.data(), kWidth * 4);
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
    pixman_image_set_repeat(src, clipped ? PIXMAN_REPEAT_PAD : PIXMAN_REPEAT_NORMAL);
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    bitmap.unlockBits();
    return r;
}

Inverse rotated(double degrees, double scale, double tx, double ty)
{
    double r = degrees * M_PI / 180.0, s = 65536.0 / scale;
    auto fixed = [](double v) { return int32_t(std::lround(v)); };
    return { fixed(std::cos(r) * s), fixed(std::sin(r) * s), fixed(-std::sin(r) * s), fixed(std::cos(r) * s),
        fixed(tx * 65536), fixed(ty * 65536) };
}

TEST(BitmapFill, FillSpanAndPixelMatchAReferenceSampler)
{
    constexpr int32_t kBitmapWidth = 32, kBitmapHeight = 24;
    render::SBitmapCore bitmap;
    fillBitmap(bitmap, kBitmapWidth, kBitmapHeight, imageWord);
    struct Case {
        const char* name;
        Inverse inverse;
    };
    // Offsets of odd fractions keep most samples off pixel boundaries.
    const Case cases[] = {
        { "identity", { 0x10000, 0, 0, 0x10000, 0x123, 0x321 } },
        { "quarter-pixel offset", { 0x10000, 0, 0, 0x10000, 0x4123, -0x18321 } },
        { "magnified 2.5", { 26214, 0, 0, 26214, (3 << 16) + 0x123, (1 << 16) + 0x321 } },
        { "shrunk to 0.3", { 218453, 0, 0, 218453, (-5 << 16) + 0x123, 0x321 } },
        { "mirrored", { -52429, 0, 0, 0x10000, (40 << 16) + 0x123, 0x321 } },
        { "rotated 30", rotated(30, 1, 10.01, -8.02) },
        { "rotated 30 and magnified 1.3", rotated(30, 1.3, 10.01, -8.02) },
        { "rotated 200", rotated(200, 0.7, 30.01, 40.02) },
    };
    for (const Case& c : cases)
        for (bool clipped : { false, true })
            for (bool smoothed : { false, true })
                for (int32_t version : { 10, 7 }) {
                    std::string label = std::string(c.name) + (clipped ? " clipped" : " repeated")
                        + (smoothed ? " smoothed" : "") + " version " + std::to_string(version);
                    Fill fill(bitmap, c.inverse, clipped, smoothed, version);
                    ASSERT_EQ(fill.source.kind, render::ColorKind::Bitmap) << label;
                    bool bilinear = fill.bilinear();
                    Reference expected = reference(bitmap, c.inverse, clipped, bilinear, version >= 8);
                    // Edge pixels of clipped fills, and every pixel of their
                    // pixel procedure, go through the bitmap's clamped sampler,
                    // which averages footprints of more than a pixel instead
                    // of blending four pixels.
                    const Inverse& i = c.inverse;
                    bool footprints = clipped && bilinear
                        && std::max({ std::abs(i.a), std::abs(i.b), std::abs(i.c), std::abs(i.d) }) > 0x10000;
                    int32_t worst = 0, compared = 0;
                    for (int32_t y = 0; y < kHeight; ++y) {
                        std::vector<uint32_t> filled = fill.filled(y), spanned = fill.spanned(y);
                        for (int32_t x = 0; x < kWidth; ++x) {
                            auto [u, v] = expected.position(x, y);
                            bool inside = u >= 0 && v >= 0 && u < kBitmapWidth * 0x10000 && v < kBitmapHeight * 0x10000;
                            // (a pixel's margin: the walk's edge test is its own)
                            if (footprints
                                && (u < 0x10000 || v < 0x10000 || u >= (kBitmapWidth - 2) * 0x10000
                                    || v >= (kBitmapHeight - 2) * 0x10000))
                                continue;
                            // The walk's repeat period is one unit short of the
                            // bitmap, so after k wraps a nearest sample within k
                            // units of a boundary may take the pixel beside it.
                            auto nearBoundary = [](int64_t p) {
                                int64_t f = ((p % 0x10000) + 0x10000) % 0x10000;
                                return f < 4 || f > 0x10000 - 4;
                            };
                            if (!clipped && !bilinear && !inside && (nearBoundary(u) || nearBoundary(v)))
                                continue;
                            uint32_t want = expected.pixels[size_t(y) * kWidth + size_t(x)];
                            int32_t difference = std::max(channelDifference(filled[size_t(x)], want),
                                channelDifference(spanned[size_t(x)], want));
                            if ((x + y) % 5 == 0 && !footprints)
                                difference = std::max(difference, channelDifference(fill.pixel(x, y), want));
                            worst = std::max(worst, difference);
                            ++compared;
                        }
                    }
                    // Nearest samples agree exactly. Bilinear ones differ by
                    // the rounding of 8-bit against pixman's 7-bit weights: 3
                    // at most where neighbours differ by up to 255 (the noise,
                    // the ramps' repeat seam).
                    EXPECT_LE(worst, bilinear ? 3 : 0) << label;
                    EXPECT_GT(compared, footprints ? 50 : kWidth * kHeight / 2) << label;
                }
}

TEST(BitmapFill, SmoothingIsLeftOutWhereItWouldChangeNothing)
{
    render::SBitmapCore bitmap;
    fillBitmap(bitmap, 8, 8, imageWord);
    struct Case {
        Inverse inverse;
        bool smoothed;
        int32_t version;
        uint32_t quality;
        bool bilinear;
    };
    const Case cases[] = {
        { { 0x10000, 0, 0, 0x10000, 3 << 16, -2 << 16 }, true, 10, 1, false },   // whole-pixel translation
        { { 0x10000 + 15, 0, 0, 0x10000, 0, 0 }, true, 10, 1, false },           // within 1/4096 of one
        { { 0x10000 + 17, 0, 0, 0x10000, 0, 0 }, true, 10, 1, true },
        { { 0x10000, 0, 0, 0x10000, 0x8000, 0 }, true, 10, 1, true },            // half-pixel offset
        { { 0x10000, 0, 0, 0x10000, 0x8000, 0 }, true, 7, 1, false },            // older content ignores it
        { { 0x20000, 0, 0, 0x20000, 0, 0 }, false, 10, 1, false },               // not a smoothed fill
        { { 0x20000, 0, 0, 0x20000, 0, 0 }, true, 10, 0, false },                // smoothing turned off
        { { 0x20000, 0, 0, 0x20000, 0, 0 }, true, 10, 1, true },
    };
    for (const Case& c : cases) {
        Target target(4, 4, render::kStoreArgb);
        target.context.settings().contentVersion = c.version;
        target.context.settings().qualityFlags = c.quality;
        render::RColor source;
        render::setupBitmap(source, nullptr, &bitmap, render::MATRIX(), false, c.smoothed);
        render::bitmapDataOf(source).inverse = fixedInverse(c.inverse);
        render::RColor::buildCache(source, &target.context);
        EXPECT_EQ((render::bitmapDataOf(source).sampling & render::BitmapFillData::kBilinear) != 0, c.bilinear)
            << c.inverse.a << " " << c.inverse.tx << " version " << c.version << " quality " << c.quality;
        render::RColor::releaseCache(source);
    }
}

uint32_t columnWord(int32_t x, int32_t) { return 0xff000000u | uint32_t(x * 60); }

TEST(BitmapFill, RepeatedSpansWrapOneUnitBeforeThePixelProcedure)
{
    // Width 4: the walk's period is 4 * 65536 - 1, the pixel procedure's
    // 4 * 65536, so position 262143 is column 0 to spans and column 3 to the
    // pixel procedure.
    render::SBitmapCore bitmap;
    fillBitmap(bitmap, 4, 1, columnWord);
    Fill fill(bitmap, { 0x10000, 0, 0, 0x10000, 262143, 0 }, false, false, 7);
    std::vector<uint32_t> row = fill.spanned(0);
    EXPECT_EQ(row[0] & 255, 0u);
    EXPECT_EQ(row[1] & 255, 60u);
    EXPECT_EQ(fill.pixel(0, 0) & 255, 180u);
    EXPECT_EQ(fill.filled(0)[0] & 255, 0u);
}

uint32_t oneColour(int32_t, int32_t) { return 0xff336699u; }

TEST(BitmapFill, OnePixelWideAndHighBitmapsPaintTheirColourEverywhere)
{
    for (auto size : { std::pair { 1, 1 }, std::pair { 1, 9 }, std::pair { 9, 1 } }) {
        render::SBitmapCore bitmap;
        fillBitmap(bitmap, size.first, size.second, oneColour);
        for (const Inverse& inverse : { Inverse { 0x4000, 0, 0, 0x4000, 0x2000, 0x2000 }, rotated(45, 3, -5, 2) })
            for (bool clipped : { false, true }) {
                Fill fill(bitmap, inverse, clipped, true);
                ASSERT_TRUE(fill.bilinear());
                for (int32_t y : { 0, 17, kHeight - 1 }) {
                    std::vector<uint32_t> filled = fill.filled(y), spanned = fill.spanned(y);
                    for (int32_t x = 0; x < kWidth; ++x) {
                        ASSERT_EQ(filled[size_t(x)], 0xff336699u) << size.first << "x" << size.second << " " << x;
                        ASSERT_EQ(spanned[size_t(x)], 0xff336699u) << size.first << "x" << size.second << " " << x;
                    }
                }
            }
    }
}

TEST(BitmapFill, EachSourceFormatReadsTheSameColours)
{
    // Colours exact in 5-5-5: each channel 8 v + 7.
    const uint32_t colours[] = { 0xff0000ffu, 0xff87ff0fu, 0xffffffffu, 0xff000000u };
    render::SBitmapCore formats[3];
    uint32_t table[render::SBitmapCore::kColorTableWords] = { 4 };
    std::copy(std::begin(colours), std::end(colours), table + 1);
    ASSERT_TRUE(formats[0].setup(render::kBitmap8, 4, 1, table, false, false));
    ASSERT_TRUE(formats[1].setup(render::kBitmap16, 4, 1, nullptr, false, false));
    ASSERT_TRUE(formats[2].setup(render::kBitmap32, 4, 1, nullptr, false, false));
    for (render::SBitmapCore& b : formats) {
        b.lockBits(true);
        for (int32_t x = 0; x < 4; ++x) {
            uint32_t c = colours[x];
            uint16_t five = uint16_t(((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31));
            if (b.format() == render::kBitmap8)
                b.getBits()[x] = uint8_t(x);
            else if (b.format() == render::kBitmap16)
                std::memcpy(b.getBits() + x * 2, &five, 2);
            else
                std::memcpy(b.getBits() + x * 4, &c, 4);
        }
        b.unlockBits();
        b.setHasAlpha(false);
        // Magnified 4 times, nearest and bilinear (whose samples between
        // pixel centres fall on one pixel at the first of every four).
        for (bool smoothed : { false, true }) {
            Fill fill(b, { 0x4000, 0, 0, 0x4000, 0, 0 }, true, smoothed, 7);
            std::vector<uint32_t> filled = fill.filled(0), spanned = fill.spanned(0);
            for (int32_t x = 0; x < 16; x += 4) {
                EXPECT_EQ(filled[size_t(x)], colours[x / 4]) << "format " << b.format() << " x " << x;
                EXPECT_EQ(spanned[size_t(x)], colours[x / 4]) << "format " << b.format() << " x " << x;
            }
        }
        // Repeated, halfway between the last column and the first.
        Fill seam(b, { 0x4000, 0, 0, 0x4000, 0x38000, 0 }, false, true, 7);
        ASSERT_TRUE(seam.bilinear());
        for (uint32_t word : { seam.filled(0)[0], seam.spanned(0)[0] })
            EXPECT_LE(channelDifference(word, 0xff00007fu), 1) << "format " << b.format();
    }
}

TEST(BitmapFill, TheColourTransformAppliesOnEveryPath)
{
    render::SBitmapCore bitmap;
    fillBitmap(bitmap, 32, 24, imageWord);
    render::ColorTransform halfRed;
    halfRed.kind = render::ColorTransform::kMultiply;
    halfRed.terms = { 256, 0, 128, 0, 256, 0, 256, 0 };
    for (const Inverse& inverse : { Inverse { 0x10000, 0, 0, 0x10000, 0, 0 }, rotated(30, 1.3, 10, -8) })
        for (bool clipped : { false, true }) {
            Fill plain(bitmap, inverse, clipped, true);
            Fill tinted(bitmap, inverse, clipped, true, 10, &halfRed);
            for (int32_t y : { 0, 30 }) {
                std::vector<uint32_t> a = plain.filled(y), b = tinted.filled(y), s = tinted.spanned(y);
                for (int32_t x = 0; x < kWidth; ++x) {
                    uint32_t want = (a[size_t(x)] & 0xff00ffffu) | ((((a[size_t(x)] >> 16) & 255) * 128 >> 8) << 16);
                    EXPECT_LE(channelDifference(b[size_t(x)], want), 1) << x << "," << y;
                    EXPECT_LE(channelDifference(s[size_t(x)], want), 1) << x << "," << y;
                    EXPECT_LE(channelDifference(tinted.pixel(x, y), want), 1) << x << "," << y;
                }
            }
        }
}

// Premultiplied: alpha from the hash, channels at most alpha.
uint32_t translucentWord(int32_t x, int32_t y)
{
    uint32_t a = hash(x, y) & 255;
    return a << 24 | (a * uint32_t(x) / 32) << 16 | (a * uint32_t(y) / 24) << 8 | a / 2;
}

TEST(BitmapFill, TranslucentBitmapsCompositeOverWhatIsBelow)
{
    render::SBitmapCore bitmap;
    fillBitmap(bitmap, 32, 24, translucentWord);
    bitmap.setHasAlpha(true);
    // Unscaled (the direct row copy where the run lies inside the bitmap),
    // unscaled partly outside, and rotated.
    struct Case {
        const char* name;
        Inverse inverse;
        bool clipped;
    };
    const Case cases[] = {
        { "unscaled", { 0x10000, 0, 0, 0x10000, 0, 0 }, false },
        { "unscaled, clipped", { 0x10000, 0, 0, 0x10000, -(8 << 16), 0 }, true },
        { "rotated", rotated(30, 1, 10.01, -8.02), false },
    };
    for (const Case& c : cases) {
        Fill fill(bitmap, c.inverse, c.clipped, false, 7);
        ASSERT_EQ(fill.source.seeThrough, 1);
        EXPECT_EQ(fill.source.span == render::bitmapSpanUnscaled, c.inverse.a == 0x10000) << c.name;
        for (int32_t y : { 0, 5, 23 }) {
            fill.target.context.selectRow(y);
            render::RPixel buffer[kWidth];
            std::fill(buffer, buffer + kWidth, render::RPixel { 255, 255, 255, 255 });
            fill.source.span(fill.source, 0, 32, buffer);
            for (int32_t x = 0; x < 32; ++x) {
                auto [u, v] = std::pair { int64_t(c.inverse.a) * x + int64_t(c.inverse.c) * y + c.inverse.tx,
                    int64_t(c.inverse.b) * x + int64_t(c.inverse.d) * y + c.inverse.ty };
                int32_t column = int32_t(u >> 16), row = int32_t(v >> 16);
                column = c.clipped ? std::clamp(column, 0, 31) : ((column % 32) + 32) % 32;
                row = c.clipped ? std::clamp(row, 0, 23) : ((row % 24) + 24) % 24;
                uint32_t p = translucentWord(column, row);
                uint32_t keep = 255 - (p >> 24);
                uint32_t want = 0;
                for (int shift = 0; shift < 32; shift += 8)
                    want |= std::min<uint32_t>(255, ((p >> shift) & 255) + keep) << shift;
                EXPECT_LE(channelDifference(buffer[x].toWord(), want), 1) << c.name << " " << x << "," << y;
            }
        }
    }
}

uint32_t checker(int32_t x, int32_t y) { return ((x + y) & 1) ? 0xffffffffu : 0xff000000u; }

TEST(BitmapFill, ShrunkFillsReadHalfSizeCopiesOfEvenSizedBitmaps)
{
    render::BitmapCache cache(2);
    struct Case {
        int32_t width, height;
        int32_t step;   // bitmap pixels per target pixel, 16.16
        int halvings;
    };
    const Case cases[] = {
        { 256, 256, 0x28f5c, 1 },   // 256 at 100: a copy of 128
        { 256, 256, 0x40000, 2 },
        { 256, 256, 0x1ffff, 0 },
        { 255, 256, 0x40000, 0 },   // odd sizes have no copy
    };
    for (const Case& c : cases) {
        render::SBitmapCore bitmap;
        fillBitmap(bitmap, c.width, c.height, checker);
        Fill fill(bitmap, { c.step, 0, 0, c.step, 0, 0 }, false, true, 10, nullptr, &cache);
        EXPECT_EQ(fill.data().halvings, c.halvings) << c.width << " step " << c.step;
        if (c.halvings == 0)
            continue;
        EXPECT_EQ(fill.data().fetch.width, c.width >> c.halvings);
        // The checker averages to grey in the copies.
        std::vector<uint32_t> row = fill.filled(10);
        for (int32_t x = 0; x < 20; ++x)
            EXPECT_LE(channelDifference(row[size_t(x)], 0xff808080u), 2) << x;
    }
}

TEST(BitmapFill, TheAreaSamplerAveragesTheFootprint)
{
    render::SBitmapCore bitmap;
    fillBitmap(bitmap, 8, 8, checker);
    render::SBitmapCore stripes;
    fillBitmap(stripes, 8, 8, [](int32_t x, int32_t) { return x % 4 == 0 ? 0xffffffffu : 0xff000000u; });
    struct Case {
        render::SBitmapCore* bitmap;
        int32_t step, u;
        uint32_t grey[2];   // of the two pixels fetched
        int32_t tolerance;
    };
    const Case cases[] = {
        { &bitmap, 0x20000, 0, { 0x80, 0x80 }, 1 },             // two by two of a checker
        { &bitmap, 0x40000, 0x8000, { 0x80, 0x80 }, 1 },        // footprints off the pixel grid
        { &stripes, 0x40000, 0, { 0x40, 0x40 }, 1 },            // one white column in four
        { &stripes, 0x20000, 0x20000, { 0x00, 0x80 }, 1 },      // columns 2 and 3, then 4 and 5
    };
    for (const Case& c : cases) {
        Target target(4, 4, render::kStoreArgb);
        target.context.settings().qualityFlags = render::kQualitySmoothing | render::kQualityBest;
        render::RColor source;
        render::setupBitmap(source, nullptr, c.bitmap, render::MATRIX(), false, true);
        render::bitmapDataOf(source).inverse = fixedInverse({ c.step, 0, 0, c.step, 0, 0 });
        render::RColor::buildCache(source, &target.context);
        render::BitmapFillData& d = render::bitmapDataOf(source);
        ASSERT_TRUE(d.fetch.bestQuality);
        int32_t u = c.u, v = 0;
        render::RPixel out[2];
        d.wide(d.fetch, u, v, 2, out);
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(out[k].red, c.grey[k], c.tolerance) << c.step << " " << c.u << " pixel " << k;
            EXPECT_NEAR(out[k].blue, c.grey[k], c.tolerance) << c.step << " " << c.u << " pixel " << k;
            EXPECT_EQ(out[k].alpha, 255);
        }
        EXPECT_EQ(u, c.u + 2 * c.step);
        render::RColor::releaseCache(source);
    }
}

TEST(BitmapFill, ABitmapWithoutPixelsPaintsBlack)
{
    render::SBitmapCore bitmap;
    bitmap.describe(render::kBitmap32, 8, 8);   // a size and no pixels or cache entry
    Target target(4, 4, render::kStoreArgb);
    render::RColor source;
    render::setupBitmap(source, nullptr, &bitmap, render::MATRIX(), false, false);
    ASSERT_EQ(source.kind, render::ColorKind::Bitmap);
    render::RColor::buildCache(source, &target.context);
    EXPECT_EQ(source.kind, render::ColorKind::Solid);
    render::RColor::releaseCache(source);
    render::RColor empty;
    render::SBitmapCore none;
    render::setupBitmap(empty, nullptr, &none, render::MATRIX(), false, false);
    EXPECT_EQ(empty.kind, render::ColorKind::Solid);
    EXPECT_EQ(empty.seeThrough, 1);
}

} // namespace
} // namespace coreplayer::testing
