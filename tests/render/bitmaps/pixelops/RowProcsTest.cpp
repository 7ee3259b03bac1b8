// The row procedures of pixel copies and the mask multiply.

#include "render/bitmaps/pixelops/PixelRowProcs.h"
#include "render/raster/primitives/RasterFlags.h"
#include "render/raster/rows/RowProcs.h"
#include "render/raster/tables/RasterTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace coreplayer::test {
namespace {

std::vector<uint32_t> run32(render::PixelRowProc proc, std::vector<uint32_t> dst, const std::vector<uint32_t>& src)
{
    proc({ reinterpret_cast<uint8_t*>(dst.data()), reinterpret_cast<const uint8_t*>(src.data()), int32_t(src.size()), 0, 0 });
    return dst;
}

TEST(PixelRowProcs, TableOfFormatPairs)
{
    EXPECT_EQ(render::pixelRowProc(0, 0), render::copyRow16);
    EXPECT_EQ(render::pixelRowProc(0, 1), render::convertRowTo555);
    EXPECT_EQ(render::pixelRowProc(0, 2), render::blendRowOnto555);
    EXPECT_EQ(render::pixelRowProc(1, 0), render::expandRow555);
    EXPECT_EQ(render::pixelRowProc(1, 1), render::copyRow32);
    EXPECT_EQ(render::pixelRowProc(1, 2), render::blendRowOver);
    EXPECT_EQ(render::pixelRowProc(2, 0), render::expandRow555);
    EXPECT_EQ(render::pixelRowProc(2, 1), render::copyRowOpaque);
    EXPECT_EQ(render::pixelRowProc(2, 2), render::blendRowOver);
    EXPECT_EQ(render::pixelRowProc(3, 0), nullptr);
    EXPECT_EQ(render::pixelRowProc(2, -1), nullptr);
}

TEST(PixelRowProcs, BlendOverKeepsTransparentSkipsAndCopiesOpaque)
{
    // Alpha 0 with colour bytes leaves the destination; alpha 255 copies
    // exactly; alpha 128 composites: 0x40 + (0x80 * 128 >> 8) = 0x80.
    std::vector<uint32_t> dst { 0x11223344, 0x11223344, 0xff808080 };
    std::vector<uint32_t> src { 0x00ffffff, 0xff010203, 0x80404040 };
    EXPECT_EQ(run32(render::blendRowOver, dst, src), (std::vector<uint32_t> { 0x11223344, 0xff010203, 0xff808080 }));
}

// The walk decides what happens to words that are not premultiplied: a
// transparent pixel with colour is skipped when met alone but blended
// (s + d) inside a step of eight; each byte wraps by itself.
TEST(PixelRowProcs, BlendOverStepsOfEightAndBytesThatWrap)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> src, dst, out;
    };
    const uint32_t t = 0x80404040, hole = 0x00102030, black = 0xff000000;
    const Case cases[] = {
        { "alpha 128 colour 64 over opaque black", { t }, { black }, { 0xff404040 } },
        { "three pixels one by one", { t, hole, t }, { black, black, black }, { 0xff404040, black, 0xff404040 } },
        { "a step of eight", { t, hole, t, t, t, t, t, t }, std::vector<uint32_t>(8, black),
          { 0xff404040, 0xff102030, 0xff404040, 0xff404040, 0xff404040, 0xff404040, 0xff404040, 0xff404040 } },
        { "the red byte wraps without carrying into alpha", { 0x80ff0000 }, { 0xffff0000 }, { 0xff7e0000 } },
        { "an opaque run is copied, a transparent one skipped", { 0xff010203, 0xff040506, 0, 0 },
          { black, black, 0x11223344, 0x55667788 }, { 0xff010203, 0xff040506, 0x11223344, 0x55667788 } },
    };
    render::rasterInitTables();
    for (bool vector : { false, true }) {
        render::setSimdAvailable(vector);
        for (const Case& c : cases)
            EXPECT_EQ(run32(render::blendRowOver, c.dst, c.src), c.out) << c.what << (vector ? " (vector)" : "");
    }
    render::setSimdAvailable(true);
}

TEST(PixelRowProcs, Expand555UsesTheExpansionList)
{
    std::vector<uint16_t> src { 0x7fff, 0x3000, 0x0000, 0x7000 | (28 << 5) | 1 };
    std::vector<uint32_t> dst(src.size());
    render::expandRow555({ reinterpret_cast<uint8_t*>(dst.data()), reinterpret_cast<const uint8_t*>(src.data()), 4, 0, 0 });
    EXPECT_EQ(dst[0], 0xffffffffu);
    EXPECT_EQ(dst[1], 0xff5f0000u);   // red 12 is 95, not 103
    EXPECT_EQ(dst[2], 0xff000000u);
    EXPECT_EQ(dst[3], 0xff000000u | 223u << 16 | 223u << 8 | 15u);   // 28 is 223, not 231; red 28
}

TEST(PixelRowProcs, ConversionTo555DithersByDestinationPosition)
{
    // Each colour byte plus the dither value of entry (x & 3) + (y & 3) of
    // [7, 0, 5, 1, 2, 6, 4], saturating at 255, then its top five bits.
    std::vector<uint32_t> src { 0xff808080, 0xff808080, 0xff787878, 0xfffdfdfd };
    std::vector<uint16_t> dst(4);
    render::convertRowTo555({ reinterpret_cast<uint8_t*>(dst.data()), reinterpret_cast<const uint8_t*>(src.data()), 4, 1, 0 });
    // Dither values at y = 1: x 0..3 -> entries 1..4: 0, 5, 1, 2.
    auto grey = [](uint16_t v) { return uint16_t(v << 10 | v << 5 | v); };
    EXPECT_EQ(dst[0], grey(0x80 >> 3));
    EXPECT_EQ(dst[1], grey(0x85 >> 3));
    EXPECT_EQ(dst[2], grey(0x79 >> 3));
    EXPECT_EQ(dst[3], grey(31));
    EXPECT_EQ(render::ditherValue(0, 0), 7u);
    EXPECT_EQ(render::ditherValue(3, 3), 4u);
    EXPECT_EQ(render::ditherValue(5, 6), 1u);   // entry 1 + 2
}

TEST(PixelRowProcs, BlendOnto555ExpandsByShiftAndAdvancesOverSkippedPixels)
{
    // Destination red 16 (128 after << 3) under half-transparent black:
    // 0 + 128 * 128 >> 8 = 64. The skipped first pixel still advances the
    // column, so the second is dithered at x = 1.
    std::vector<uint32_t> src { 0x00ffffff, 0x80000000 };
    std::vector<uint16_t> dst { 0x1234, uint16_t(16 << 10) };
    render::blendRowOnto555({ reinterpret_cast<uint8_t*>(dst.data()), reinterpret_cast<const uint8_t*>(src.data()), 2, 0, 0 });
    EXPECT_EQ(dst[0], 0x1234);
    // At (1, 0) the dither value is 0: red 64 -> 8, green and blue 0.
    EXPECT_EQ(dst[1], uint16_t(8 << 10));
}

TEST(PixelRowProcs, MaskMultiply)
{
    std::vector<uint32_t> dst { 0xff804020, 0xff804020, 0xff804020 };
    std::vector<uint32_t> mask { 0x80000000, 0xffffffff, 0x00ffffff };
    render::multiplyRowByMaskAlpha(dst.data(), mask.data(), 3);
    EXPECT_EQ(dst[0], 0x7f402010u);
    EXPECT_EQ(dst[1], 0xff804020u);
    EXPECT_EQ(dst[2], 0u);
}

// The vector paths against the scalar loops, over every count up to 37 and
// every word alignment, on random words: premultiplied ones, words whose
// colour exceeds their alpha (their bytes wrap) and the
// alphas the loops treat apart (0 and 255).
TEST(PixelRowProcs, VectorPathsGiveTheScalarWords)
{
    render::rasterInitTables();
    std::mt19937 random(7);
    auto word = [&random] {
        uint32_t v = random();
        switch (random() % 4) {
        case 0: return v & 0x00ffffffu;
        case 1: return v | 0xff000000u;
        default: return v;
        }
    };
    struct Rows {
        std::vector<uint32_t> dst, src;
    };
    auto runBoth = [](const char* what, int32_t count, const Rows& rows, auto&& run) {
        std::vector<uint32_t> scalar = rows.dst, vector = rows.dst;
        render::setSimdAvailable(false);
        run(scalar);
        render::setSimdAvailable(true);
        run(vector);
        EXPECT_EQ(scalar, vector) << what << " over " << count << " pixels";
    };
    for (int32_t count = 0; count <= 37; ++count)
        for (int32_t offset = 0; offset < 4; ++offset) {
            Rows rows;
            uint32_t fill = word() | 1;
            for (int32_t i = 0; i < offset + count; ++i) {
                rows.dst.push_back(word());
                rows.src.push_back(word());
            }
            auto args = [&](std::vector<uint32_t>& dst) {
                return render::RowProcArgs { reinterpret_cast<uint8_t*>(dst.data() + offset),
                                     reinterpret_cast<const uint8_t*>(rows.src.data() + offset), count, 0, 0 };
            };
            runBoth("blendRowOver", count, rows, [&](std::vector<uint32_t>& dst) { render::blendRowOver(args(dst)); });
            runBoth("copyRowOpaque", count, rows, [&](std::vector<uint32_t>& dst) { render::copyRowOpaque(args(dst)); });
            runBoth("multiplyRowByMaskAlpha", count, rows, [&](std::vector<uint32_t>& dst) {
                render::multiplyRowByMaskAlpha(dst.data() + offset, rows.src.data() + offset, count);
            });
            runBoth("fillRow32", count, rows,
                    [&](std::vector<uint32_t>& dst) { render::fillRow32(dst.data() + offset, count, fill); });
        }
}

} // namespace
} // namespace coreplayer::test
