// The box blur against a straightforward reference, its parameters and the
// blur filter's placement of margins.

#include "render/bitmaps/filters/BlurEffect.h"
#include "render/bitmaps/filters/BoxBlur.h"
#include "render/bitmaps/pixelops/PixelAddress.h"
#include "tests/render/bitmaps/PixelStoreTestSupport.h"
#include "tests/render/bitmaps/filters/BlurReference.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

// Premultiplied pixels with transparent holes (black in an opaque store)
// and opaque runs.
void fillBlurPattern(render::LockablePixelStore& s, uint32_t seed)
{
    fillPattern(s, seed);
    uint32_t hole = s.format() == render::kStoreArgbOpaque ? 0xff000000u : 0;
    for (int32_t y = 0; y < s.height(); ++y)
        for (int32_t x = 0; x < s.width(); ++x) {
            if ((x / 5 + y / 3) % 4 == 0)
                set32(s, x, y, hole);
            else if ((x / 7 + y) % 5 == 0)
                set32(s, x, y, 0xff000000u | (get32(s, x, y) & 0xffffff));
        }
}

TEST(BlurParameters, QualityFactorsAndBoxes)
{
    EXPECT_EQ(render::blurQualityFactor(0), 0.0f);
    EXPECT_EQ(double(render::blurQualityFactor(2)), 2.0999999046325684);
    EXPECT_EQ(render::blurQualityFactor(10), 4.6f);
    EXPECT_EQ(render::blurQualityFactor(11), 5.0f);
    EXPECT_EQ(render::blurQualityFactor(31), 15.0f);
    EXPECT_EQ(render::blurQualityFactor(-3), -1.0f);   // unsigned comparison, then -3 / 2

    render::BlurBoxParameters box;
    ASSERT_TRUE(render::blurBoxParameters(100, 1.5, box));   // f 64, h 0, m 16, r 96
    EXPECT_EQ(box.weightShift, 6);
    EXPECT_EQ(box.halfCount, 1);
    EXPECT_EQ(box.edgeWeight, 16);
    EXPECT_EQ(box.edgeComplement, 48);
    EXPECT_EQ(box.reciprocal, 16777216u / 96 + 1);
    EXPECT_EQ(box.divisorShift, 0);
    EXPECT_EQ(box.middleCount, 98);
    ASSERT_TRUE(render::blurBoxParameters(100, 3, box));     // f 32, h 1, m 0, r 96
    EXPECT_EQ(box.weightShift, 5);
    EXPECT_EQ(box.halfCount, 2);
    EXPECT_EQ(box.edgeWeight, 0);
    EXPECT_EQ(box.fullWeight2, 128);
    ASSERT_TRUE(render::blurBoxParameters(100, 2, box));     // f 32, h 0, m 16, r 64: the shift form
    EXPECT_EQ(box.divisorShift, 6);
    EXPECT_FALSE(render::blurBoxParameters(100, 1.0, box));
    EXPECT_FALSE(render::blurBoxParameters(2, 50, box));     // b = n / 2 = 1
    ASSERT_TRUE(render::blurBoxParameters(1000, 300, box));  // the 254 cap: f 1, h 126, m 0
    EXPECT_EQ(box.halfCount, 127);
    EXPECT_EQ(box.edgeWeight, 0);
}

TEST(BlurRows, OnePixelAndUniformRows)
{
    // One opaque pixel, blur 3 once: three pixels of alpha 85.
    std::vector<uint32_t> row(9, 0), out(9, 0xdeadbeef);
    row[4] = 0xffffffff;
    render::blurRows(reinterpret_cast<uint8_t*>(row.data()), 36, reinterpret_cast<uint8_t*>(out.data()), 4, 9, 1, 1, 3);
    EXPECT_EQ(out, (std::vector<uint32_t> { 0, 0, 0, 0x55555555, 0x55555555, 0x55555555, 0, 0, 0 }));
    // A uniform row keeps its colour; a transparent one stays transparent.
    std::vector<uint32_t> uniform(40, 0xc0806040), transparent(40, 0);
    for (double size : { 1.5, 3.0, 7.25, 20.0 }) {
        std::vector<uint32_t> a(40), b(40, 1);
        render::blurRows(reinterpret_cast<uint8_t*>(uniform.data()), 160, reinterpret_cast<uint8_t*>(a.data()), 4, 40, 1, 3, size);
        EXPECT_EQ(a, uniform) << size;
        render::blurRows(reinterpret_cast<uint8_t*>(transparent.data()), 160, reinterpret_cast<uint8_t*>(b.data()), 4, 40, 1, 3, size);
        EXPECT_EQ(b, transparent) << size;
    }
}

TEST(BlurRect, EqualsTheReferenceBitForBit)
{
    struct Case {
        int32_t width, height;
        double blurX, blurY;
        int32_t quality;
        render::FilterScale scale;
    };
    const Case cases[] = {
        { 37, 23, 3, 3, 1, {} },       // odd
        { 36, 24, 4, 4, 1, {} },       // even
        { 40, 30, 5, 2, 2, {} },       // blurX != blurY
        { 33, 29, 6.5, 1.5, 3, {} },   // sub-pixel edges
        { 31, 40, 2.25, 9, 2, {} },
        { 50, 16, 1, 40, 3, {} },      // no x blur; y reduced to half the column
        { 30, 20, 4, 4, 2, { 2, 0.5 } },
        { 530, 6, 255, 2, 1, {} },     // the 254 cap
        { 600, 5, 180, 3, 3, {} },     // f 1
    };
    Stores stores;
    TestFilterHost host(stores.lock());
    for (const Case& c : cases) {
        auto src = stores.make(c.width, c.height, render::kStoreArgb);
        auto dst = stores.make(c.width, c.height, render::kStoreArgb);
        fillBlurPattern(*src, uint32_t(c.width * 31 + c.height));
        render::BlurParams params { c.blurX, c.blurY, c.quality };
        ASSERT_TRUE(render::blurRect(host, params, *src, render::storeBounds(*src), *dst, { 0, 0 }, c.scale));
        auto expected = channelsOf(pixels32(*src));
        referenceBlur(expected, c.width, c.height, c.quality, std::max(render::effectiveBlurSize(c.blurX, c.scale.x), 1.0),
                      std::max(render::effectiveBlurSize(c.blurY, c.scale.y), 1.0), 0);
        EXPECT_EQ(pixels32(*dst), pixelsOf(expected))
            << c.width << "x" << c.height << " blur " << c.blurX << "," << c.blurY << " q" << c.quality;
        // In place gives the same.
        ASSERT_TRUE(render::blurRect(host, params, *src, render::storeBounds(*src), *src, { 0, 0 }, c.scale));
        EXPECT_EQ(pixels32(*src), pixelsOf(expected));
    }
}

TEST(BlurRect, QualityZeroOrUnitSizesCopyAndOtherFormatsConvert)
{
    Stores stores;
    TestFilterHost host(stores.lock());
    auto src = stores.make(12, 9, render::kStoreArgb);
    fillBlurPattern(*src, 5);
    for (render::BlurParams p : { render::BlurParams { 8, 8, 0 }, render::BlurParams { 1, 1, 3 }, render::BlurParams { 1.000005, 0.5, 2 } }) {
        auto dst = stores.make(12, 9, render::kStoreArgb);
        ASSERT_TRUE(render::blurRect(host, p, *src, render::storeBounds(*src), *dst, { 0, 0 }, {}));
        EXPECT_EQ(snapshot(*dst), snapshot(*src)) << p.blurX << " q" << p.quality;
    }
    auto opaque = stores.make(12, 9, render::kStoreArgbOpaque);
    fillBlurPattern(*opaque, 6);
    auto dst = stores.make(12, 9, render::kStoreArgb);
    ASSERT_TRUE(render::blurRect(host, { 3, 3, 1 }, *opaque, render::storeBounds(*opaque), *dst, { 0, 0 }, {}));
    EXPECT_EQ(host.surfaces, 1);   // converted through a temporary surface
    auto expected = channelsOf(pixels32(*opaque));
    referenceBlur(expected, 12, 9, 1, 3, 3, 0);
    EXPECT_EQ(pixels32(*dst), pixelsOf(expected));
    auto rgb555 = stores.make(12, 9, render::kStoreRgb555);
    EXPECT_FALSE(render::blurRect(host, { 3, 3, 1 }, *src, render::storeBounds(*src), *rgb555, { 0, 0 }, {}));
}

TEST(BlurEffectApply, MarginsHoldTheZeroPaddedBlurInPlaceAndThroughATemporary)
{
    // The source's blur over zero padding, cropped to the bounds grown by
    // the margins. Content before version 10 blurs in place; a banded-size
    // area with workers goes through a temporary surface. Both give it, also
    // from a store larger than the source bounds (a kept surface store): what
    // lies beyond the bounds counts as transparent.
    Stores stores;
    for (bool larger : { false, true })
        for (bool temporary : { false, true }) {
            ThreadBandWorkers workers(4);
            TestFilterHost host(stores.lock(), temporary ? &workers : nullptr);
            host.version = temporary ? 32 : 9;
            auto src = stores.make(80, 60, render::kStoreArgb);
            fillBlurPattern(*src, 9);
            render::BlurEffect blur;
            blur.params() = { 5, 3, 2 };
            render::SRECT bounds = larger ? render::SRECT { 0, 72, 0, 57 } : render::storeBounds(*src), out;
            blur.computeBounds(bounds, bounds, out, 1, {});
            int32_t mx = -out.xmin, my = -out.ymin;
            ASSERT_EQ(mx, 5);   // lrint(5 * 2.1 + 1) >> 1
            ASSERT_EQ(my, 3);
            auto dst = stores.make(out.xmax - out.xmin, out.ymax - out.ymin, render::kStoreArgb);
            fillPattern(*dst, 1);   // every pixel is written
            ASSERT_TRUE(blur.applyToStores(host, src.get(), bounds, dst.get(), out, bounds, {}));
            EXPECT_EQ(host.surfaces, temporary ? 1 : 0);

            int32_t w = dst->width(), h = dst->height();
            std::vector<uint32_t> padded(size_t(w) * h, 0);
            for (int32_t y = 0; y < bounds.ymax; ++y)
                for (int32_t x = 0; x < bounds.xmax; ++x)
                    padded[size_t(y + my) * w + x + mx] = get32(*src, x, y);
            auto expected = channelsOf(padded);
            referenceBlur(expected, w, h, 2, 5, 3, 0);
            EXPECT_EQ(pixels32(*dst), pixelsOf(expected))
                << (temporary ? "temporary" : "in place") << (larger ? ", store larger than the bounds" : "");
        }
}

TEST(BlurAlphaRows, EqualTheReferenceOnBytes)
{
    // The shadow family's single-channel blur: the same sums on bytes.
    const int32_t w = 45, h = 31;
    std::vector<uint8_t> mask(size_t(w) * h), scratch(size_t(w) * h), out(size_t(w) * h);
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = uint8_t((i * 37 + (i / w) * 11) % 7 == 0 ? 255 : (i * 13) & 0xff);
    for (int32_t quality : { 1, 2, 3 }) {
        render::blurAlphaRows(mask.data(), w, scratch.data(), h, w, h, quality, 6.5);
        render::blurAlphaRows(scratch.data(), h, out.data(), w, h, w, quality, 3);
        std::vector<std::vector<int64_t>> expected;
        for (uint8_t v : mask)
            expected.push_back({ v });
        referenceBlur(expected, w, h, quality, 6.5, 3, 0);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], expected[i][0]) << "quality " << quality << " at " << i;
    }
}

} // namespace
} // namespace coreplayer::test
