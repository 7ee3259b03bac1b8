/*
 * Compares raster output with exact pixel values worked out by hand, for colour sources, row
 * writers and readers, and colour lookup tables. Most cases attach a small store, select a row,
 * run a procedure through its function pointer and then read the stored bytes back. Row selection
 * has to come before a fill or a row write, because those calls take only x bounds; spans work on
 * a caller's buffer instead. Bounds are half-open, and a buffer's entry 0 belongs to the first x
 * of the run.
 */
#include "render/raster/kernels/ColorTable.h"
#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/rows/RowProcs.h"
#include "tests/render/raster/context/RasterTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace coreplayer;
using namespace coreplayer::testing;

namespace {

uint32_t pixel32(Target& t, int32_t x, int32_t y)
{
    // Copying the bytes avoids reading the byte store through a wider pointer type. The caller has
    // to keep x and y inside the store, since nothing is checked here.
    uint32_t v;
    std::memcpy(&v, t.store.getPixels() + y * t.store.getRowBytes() + x * 4, 4);
    return v;
}

uint16_t pixel16(Target& t, int32_t x, int32_t y)
{
    // Two bytes per pixel here, so this suits the 5-5-5 stores and would read half a pixel from a
    // 32-bit one.
    uint16_t v;
    std::memcpy(&v, t.store.getPixels() + y * t.store.getRowBytes() + x * 2, 2);
    return v;
}

TEST(RColorTest, BuildingTwiceChangesNothingAndReleaseUnbuilds)
{
    Target t(8, 4, render::kStoreArgb);
    render::RColor c;
    render::RColor::setupSolid(c, nullptr, 200, 100, 50, 255);
    render::RColor::buildCache(c, &t.context);
    ASSERT_TRUE(c.isBuilt());
    EXPECT_EQ(c.pixelKey, render::RColor::kNoPixel);
    render::FillProc fill = c.fill;
    void* block = c.kindData;
    // The 5 is a marker. A second build that did its work again would put kNoPixel back, so
    // finding 5 afterwards shows that the call returned early.
    c.pixelKey = 5;
    render::RColor::buildCache(c, &t.context);
    EXPECT_EQ(c.pixelKey, 5u);
    EXPECT_EQ(c.fill, fill);
    EXPECT_EQ(c.kindData, block);
    // Release also drops the context pointer, so the source no longer refers to a target that may
    // go away.
    render::RColor::releaseCache(c);
    EXPECT_FALSE(c.isBuilt());
    EXPECT_EQ(c.context, nullptr);
}

TEST(RColorTest, WithoutATargetASourceStaysUnbuiltAndPaintsNothing)
{
    TestHost host;
    // No target is attached to this context, which the build treats like the null context further
    // down: the source stays unbuilt, yet its fill and span remain callable no-ops.
    render::RasterContext context(&host);
    render::RColor c;
    render::RColor::setupSolid(c, nullptr, 1, 2, 3, 255);
    render::RColor::buildCache(c, &context);
    EXPECT_FALSE(c.isBuilt());
    EXPECT_EQ(c.fill, render::noopFill);
    EXPECT_EQ(c.span, render::noopSpan);
    render::RColor::buildCache(c, nullptr);
    EXPECT_FALSE(c.isBuilt());
}

TEST(RColorTest, AClipMaskKeepsTheProceduresOfANewSource)
{
    Target t(8, 4, render::kStoreArgb);
    render::RColor mask;
    // A mask counts as built even though its fill and span stay no-ops, so isBuilt() does not tell
    // whether a source paints anything.
    render::RColor::setKind(mask, render::ColorKind::ClipMask);
    render::RColor::buildCache(mask, &t.context);
    EXPECT_TRUE(mask.isBuilt());
    EXPECT_EQ(mask.fill, render::noopFill);
    EXPECT_EQ(mask.span, render::noopSpan);
    EXPECT_EQ(mask.pixel, render::defaultPixel);
    render::RPixel buffer[3] = { { 1, 2, 3, 4 }, { 5, 6, 7, 8 }, { 9, 9, 9, 9 } };
    mask.span(mask, 0, 3, buffer);
    EXPECT_EQ(buffer[1], (render::RPixel { 5, 6, 7, 8 }));
}

TEST(RColorTest, AClearSourceReplacesWhatLiesBelow)
{
    for (int32_t format : { render::kStoreRgb555, render::kStoreArgb }) {
        Target t(8, 2, format);
        // Starting from all ones lets a written zero pixel be told apart from an untouched one in
        // both formats.
        std::memset(t.store.getPixels(), 0xff, size_t(t.store.getRowBytes()) * 2);
        render::RColor c;
        render::RColor::setupSolid(c, nullptr, 10, 10, 10, 255);
        // The order matters: changing the kind after the solid setup is what leaves Solid in
        // savedKind.
        render::RColor::setKind(c, render::ColorKind::Clear);
        EXPECT_EQ(c.savedKind, render::ColorKind::Solid);
        render::RColor::buildCache(c, &t.context);
        render::RPixel buffer[4] = { { 9, 9, 9, 9 }, { 9, 9, 9, 9 }, { 9, 9, 9, 9 }, { 9, 9, 9, 9 } };
        c.span(c, 2, 6, buffer);
        for (const render::RPixel& p : buffer)
            EXPECT_EQ(p, render::RPixel {});
        t.context.selectRow(1);
        c.fill(c, 1, 3, true);
        // A non-zero colour is planted so that the next call visibly has to reset it.
        c.color = { 1, 1, 1, 1 };
        // For a clear, this procedure changes the source's colour and leaves the store alone,
        // which is why x = 4 is missing from the zeroed pixels below.
        c.pixel(c, 4);
        EXPECT_EQ(c.color, render::RPixel {});
        render::defaultPixel(c, 5);   // the default procedure writes a zero pixel for a clear
        bool wide = format == render::kStoreArgb;
        for (int32_t x = 0; x < 8; ++x) {
            // The fill over 1 to 3 covers x = 1 and 2, and the default procedure wrote x = 5. The
            // other five pixels have to keep their ones.
            bool zeroed = x == 1 || x == 2 || x == 5;
            uint32_t v = wide ? pixel32(t, x, 1) : pixel16(t, x, 1);
            EXPECT_EQ(v == 0, zeroed) << "format " << format << " x " << x;
        }
    }
}

TEST(RColorTest, SolidSetupPremultipliesAndMarksTransparency)
{
    // Colours go in as red, green, blue, but RPixel lists blue, green, red, alpha, so the expected
    // values appear reversed.
    struct Case {
        int32_t r, g, b, a;
        render::RPixel colour;
        uint8_t seeThrough;
    };
    const Case cases[] = {
        { 200, 100, 50, 255, { 50, 100, 200, 255 }, 0 },
        { 200, 100, 50, 128, { 25, 50, 100, 128 }, 1 },   // c * 129 >> 8
        { 255, 255, 255, 0, { 0, 0, 0, 0 }, 1 },
    };
    for (const Case& c : cases) {
        render::RColor s;
        render::RColor::setupSolid(s, nullptr, c.r, c.g, c.b, c.a);
        EXPECT_EQ(s.color, c.colour) << c.a;
        // The flag is set as soon as alpha is below 255, not just when the colour is fully
        // transparent.
        EXPECT_EQ(s.seeThrough, c.seeThrough);
        EXPECT_EQ(s.kind, render::ColorKind::Solid);
    }
    // The transform is applied before premultiplying: alpha becomes 255 * 128 >> 8 = 127, and red
    // is then scaled by that new alpha plus one.
    render::ColorTransform halfAlpha;
    halfAlpha.kind = render::ColorTransform::kMultiply;
    halfAlpha.terms.aMul = 128;
    render::RColor s;
    render::RColor::setupSolid(s, &halfAlpha, 255, 0, 0, 255);
    EXPECT_EQ(s.color, (render::RPixel { 0, 0, 127, 127 }));   // alpha 127, red 255 * 128 >> 8
}

TEST(RColorTest, SolidFillsWriteTheColourWordAndTheDitherPattern)
{
    Target wide(8, 4, render::kStoreArgb);
    render::RColor c;
    render::RColor::setupSolid(c, nullptr, 0x20, 0x40, 0x60, 128);
    render::RColor::buildCache(c, &wide.context);
    wide.context.selectRow(2);
    c.fill(c, 1, 4, false);
    // The last argument asks for an opaque result. It raises the alpha byte to 255 but leaves the
    // premultiplied channels as they are, hence the OR in the check below.
    c.fill(c, 5, 6, true);
    uint32_t v = c.color.toWord();
    EXPECT_EQ(pixel32(wide, 0, 2), 0u);
    EXPECT_EQ(pixel32(wide, 3, 2), v);
    EXPECT_EQ(pixel32(wide, 5, 2), v | 0xff000000u);

    Target narrow(8, 4, render::kStoreRgb555);
    render::RColor d;
    render::RColor::setupSolid(d, nullptr, 0x81, 0x42, 0x23, 255);
    render::RColor::buildCache(d, &narrow.context);
    for (int32_t row = 0; row < 4; ++row) {
        narrow.context.selectRow(row);
        d.fill(d, 0, 8, true);
        for (int32_t x = 0; x < 8; ++x) {
            // The fill picks the matrix column from the pixel's x, so the pattern stays fixed to
            // the target wherever a run begins.
            uint32_t m = render::kDitherMatrix[row][x & 3];
            // At x = 0, y = 0 the matrix holds 7, so red 0x81 gives (129 + 7) >> 3 = 17; at x = 3
            // it holds 1 and red gives 16. The cap of 31 keeps a bright channel from spilling into
            // its neighbour's bits.
            auto q = [&](uint32_t ch) { return std::min<uint32_t>((ch + m) >> 3, 31); };
            uint16_t expected = uint16_t(q(0x81) << 10 | q(0x42) << 5 | q(0x23));
            EXPECT_EQ(pixel16(narrow, x, row), expected) << row << "," << x;
        }
    }
}

TEST(RColorTest, SolidSpanCompositesOverTheBuffer)
{
    Target t(8, 4, render::kStoreArgb);
    render::RColor c;
    render::RColor::setupSolid(c, nullptr, 255, 255, 255, 128);
    render::RColor::buildCache(c, &t.context);
    render::RPixel buffer[2] = { { 200, 100, 0, 255 }, { 0, 0, 0, 0 } };
    // White at alpha 128 premultiplies to 128, and the buffer is scaled by 256 - 128 before the
    // sum: 200 * 128 >> 8 = 100, and 255 * 128 >> 8 = 127. An empty buffer pixel simply becomes
    // the source colour.
    c.span(c, 3, 5, buffer);
    EXPECT_EQ(buffer[0], (render::RPixel { 128 + 100, 128 + 50, 128, 128 + 127 }));
    EXPECT_EQ(buffer[1], (render::RPixel { 128, 128, 128, 128 }));
}

TEST(RowProcsTest, CompositeOverHalvesTheDestinationUnderHalfAlpha)
{
    // The middle source has colour but alpha 0. Plain addition would brighten the destination by
    // 99, so this entry requires alpha 0 to skip the pixel altogether.
    render::RPixel source[3] = { { 10, 20, 30, 128 }, { 99, 99, 99, 0 }, { 7, 8, 9, 255 } };
    render::RPixel destination[3] = { { 200, 200, 200, 200 }, { 50, 60, 70, 80 }, { 200, 200, 200, 200 } };
    render::compositeOver(source, destination, 3);
    // 200 * (256 - 128) >> 8 = 100, to which the source adds 10, 20, 30 and, for alpha, 128.
    EXPECT_EQ(destination[0], (render::RPixel { 110, 120, 130, 228 }));
    EXPECT_EQ(destination[1], (render::RPixel { 50, 60, 70, 80 }));   // alpha 0 leaves it
    EXPECT_EQ(destination[2], (render::RPixel { 7, 8, 9, 255 }));    // alpha 255 copies
}

TEST(RowProcsTest, SixteenBitWriterDithersByRunParity)
{
    Target t(8, 4, render::kStoreRgb555);
    t.context.selectRow(0);
    // Three equal greys, so differences between the stored pixels come from the dither alone. The
    // writer takes its matrix column from the number of pixels left, not from x, so its pattern
    // differs from that of a solid fill over the same pixels.
    render::RPixel grey[3] = { { 100, 100, 100, 255 }, { 100, 100, 100, 255 }, { 100, 100, 100, 255 } };
    t.context.row().writer(t.context.row(), 0, 3, grey, true);
    // n = 3, c = 3: blue and red + M[0][3] = 1, green + M[0][0] = 7.
    EXPECT_EQ(pixel16(t, 0, 0), uint16_t((101 >> 3) << 10 | (107 >> 3) << 5 | (101 >> 3)));
    // Then one pair with n = 2: M[0][2] = 5 and M[0][3] = 1.
    EXPECT_EQ(pixel16(t, 1, 0), uint16_t((105 >> 3) << 10 | (105 >> 3) << 5 | (105 >> 3)));
    EXPECT_EQ(pixel16(t, 2, 0), uint16_t((101 >> 3) << 10 | (101 >> 3) << 5 | (101 >> 3)));

    render::RPixel white[1] = { { 255, 252, 250, 255 } };
    t.context.selectRow(2);
    t.context.row().writer(t.context.row(), 4, 5, white, true);   // saturates at 255
    EXPECT_EQ(pixel16(t, 4, 2), uint16_t(31 << 10 | 31 << 5 | 31));

    // The new setting takes effect on the next write without selecting the row again. Undithered,
    // 100 >> 3 = 12 in each channel.
    t.context.settings().dither = false;
    t.context.row().writer(t.context.row(), 5, 6, grey, true);
    EXPECT_EQ(pixel16(t, 5, 2), uint16_t(12 << 10 | 12 << 5 | 12));
}

TEST(RowProcsTest, SixteenBitReaderExpandsFiveBitChannels)
{
    Target t(4, 1, render::kStoreRgb555);
    const uint16_t values[4] = { 0, 1, 12, 31 };
    for (int i = 0; i < 4; ++i) {
        // Green runs through the values in the opposite order, so mixing it up with red or blue
        // would show.
        uint16_t v = uint16_t(values[i] | values[3 - i] << 5 | values[i] << 10);
        std::memcpy(t.store.getPixels() + i * 2, &v, 2);
    }
    t.context.selectRow(0);
    render::RPixel out[4];
    t.context.row().reader(t.context.row(), 0, 4, out);
    // A non-zero channel v reads as 8v + 7, so 1 gives 15 and 31 gives 255, while 0 stays 0 to
    // keep black exact.
    const uint16_t expanded[4] = { 0, 15, 103, 255 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[i], (render::RPixel { expanded[i], expanded[3 - i], expanded[i], 255 })) << i;
}

TEST(RowProcsTest, ThirtyTwoBitRowsRoundTripAndForceAlphaOnOpaqueLayeredTargets)
{
    for (int32_t format : { render::kStoreArgbOpaque, render::kStoreArgb }) {
        Target t(20, 2, format);
        render::RPixel in[19];
        // The factors keep each channel within a byte for i up to 18; a larger value would not
        // survive the 32-bit word.
        for (int i = 0; i < 19; ++i)
            in[i] = { uint16_t(i * 13 & 0xff), uint16_t(i * 7), uint16_t(255 - i), uint16_t(i * 11) };
        t.context.selectRow(1);
        t.context.row().writer(t.context.row(), 1, 20, in, false);
        // The run starts at x = 1, so pixel 0 keeps its initial zero and pixel x holds in[x - 1].
        EXPECT_EQ(pixel32(t, 0, 1), 0u);
        EXPECT_EQ(pixel32(t, 3, 1), in[2].toWord());
        render::RPixel out[19];
        t.context.row().reader(t.context.row(), 1, 20, out);
        for (int i = 0; i < 19; ++i)
            ASSERT_EQ(out[i], in[i]) << i;
        // With layered colours present, reading the opaque format reports alpha 255, while the
        // other format still returns the stored value, here 12 * 11 = 132.
        t.context.settings().layeredColorsPresent = true;
        t.context.row().reader(t.context.row(), 1, 20, out);
        uint16_t expectAlpha = format == render::kStoreArgbOpaque ? 255 : in[12].alpha;
        EXPECT_EQ(out[12].alpha, expectAlpha);
        // The opaque argument of the writer works for both formats: in[8] has alpha 88, yet the
        // stored top byte is 0xff.
        t.context.row().writer(t.context.row(), 1, 20, in, true);
        EXPECT_EQ(pixel32(t, 9, 1) >> 24, 0xffu);
    }
}

TEST(RowProcsTest, SpanWritesPreserveTheTargetOnlyWhenAsked)
{
    Target t(4, 1, render::kStoreArgb);
    t.context.selectRow(0);
    render::RPixel below[2] = { { 0, 0, 200, 200 }, { 0, 0, 200, 200 } };
    t.context.row().writer(t.context.row(), 0, 2, below, false);
    render::RPixel half[2] = { { 64, 0, 0, 128 }, { 64, 0, 0, 128 } };
    t.context.settings().blendWithTarget = true;
    // Composites 64 blue at alpha 128 over 200 red: red falls to 100 and alpha becomes 128 + 100 =
    // 228.
    render::writeSpanPreservingTarget(t.context.row(), 0, 1, half);
    EXPECT_EQ(pixel32(t, 0, 0), (render::RPixel { 64, 0, 100, 228 }).toWord());
    t.context.settings().blendWithTarget = false;
    // Reads half[0] again, since the buffer starts at the span's first pixel. Matching half[1]
    // therefore also requires the blended write above to have left the caller's buffer unchanged.
    render::writeSpanPreservingTarget(t.context.row(), 1, 2, half);
    EXPECT_EQ(pixel32(t, 1, 0), half[1].toWord());
}

// The row procedures need only the row: one over plain memory, with its
// format's writer and reader and the paint's settings, writes and reads
// each format's bytes.
TEST(RowProcsTest, ARowOverPlainMemoryWritesAndReadsByItsFormat)
{
    struct Case {
        int32_t format;
        bool layered;
        uint8_t bytes[8];     // two pixels as the writer stores them
        render::RPixel readBack[2];
    };
    const render::RPixel in[2] = { { 16, 40, 200, 200 }, { 255, 0, 8, 255 } };
    // First pixel at 5-5-5: 25 << 10 | 5 << 5 | 2 = 0x64a2, stored low byte first.
    const Case cases[] = {
        // 5-5-5, undithered: red << 10 | green << 5 | blue, read as 8v + 7.
        { render::kRasterFormat16, false, { 0xa2, 0x64, 0x1f, 0x04 }, { { 23, 47, 207, 255 }, { 255, 0, 15, 255 } } },
        { render::kRasterFormat32, false, { 16, 40, 200, 200, 255, 0, 8, 255 }, { in[0], in[1] } },
        { render::kRasterFormat32, true, { 16, 40, 200, 200, 255, 0, 8, 255 }, { in[0], in[1] } },
        // An opaque-format target forces alpha when layered colours read it.
        { render::kRasterFormat32Opaque, true, { 16, 40, 200, 200, 255, 0, 8, 255 }, { { 16, 40, 200, 255 }, in[1] } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "format " << c.format << " layered " << c.layered);
        render::RasterSettings settings;
        settings.dither = false;
        settings.layeredColorsPresent = c.layered;
        uint8_t memory[8] = {};
        render::RasterRow row;
        row.writer = render::rowWriterFor(c.format);
        row.reader = render::rowReaderFor(c.format);
        row.pixels = memory;
        row.format = c.format;
        // The row holds a pointer, so the settings have to outlive its use.
        row.settings = &settings;
        row.writer(row, 0, 2, in, false);
        // Two 16-bit pixels fill four bytes; the rest of that case's expected array is unused.
        const size_t written = c.format == render::kRasterFormat16 ? 4 : 8;
        EXPECT_EQ(std::memcmp(memory, c.bytes, written), 0);
        render::RPixel out[2];
        row.reader(row, 0, 2, out);
        EXPECT_EQ(out[0], c.readBack[0]);
        EXPECT_EQ(out[1], c.readBack[1]);
    }
}

TEST(ColorTableTest, ChannelMapsClampBelowZeroAndAbove255)
{
    uint8_t map[256];
    // A multiplier of 256 means one and the offset is in whole channel steps, so entry 100 is (100
    // * 512 - 2560) >> 8 = 190, and entry 200 would be 390 before the clamp.
    render::buildChannelMap(512, -10, map);
    EXPECT_EQ(map[0], 0);      // v = -2560
    EXPECT_EQ(map[5], 0);      // v = 0
    EXPECT_EQ(map[100], 190);
    EXPECT_EQ(map[200], 255);
    render::buildChannelMap(256, 0, map);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(map[i], i);
}

TEST(ColorTableTest, AlphaOnlyTransformsGetAScaleTableAfterVersion6)
{
    Target t(2, 2, render::kStoreArgb);
    render::ColorTransform halve;
    halve.kind = render::ColorTransform::kMultiply;
    halve.terms.aMul = 128;
    render::ColorTable table;
    t.context.settings().contentVersion = 7;
    ASSERT_TRUE(render::buildColorTable(t.context.settings().contentVersion, halve, table, false));
    EXPECT_EQ(table.mode, render::ColorTable::kModeAlphaScale);
    render::RPixel p { 100, 50, 201, 255 };
    // All four channels are scaled, which keeps a premultiplied pixel consistent: 201 * 128 >> 8 =
    // 100 and 255 * 128 >> 8 = 127.
    render::applyColorTable(table, &p, 1);
    EXPECT_EQ(p, (render::RPixel { 50, 25, 100, 127 }));

    t.context.settings().contentVersion = 6;
    ASSERT_TRUE(render::buildColorTable(t.context.settings().contentVersion, halve, table, false));
    EXPECT_EQ(table.mode, render::ColorTable::kModeUnpremultiplied);
    EXPECT_EQ(table.terms[3], 128);
    EXPECT_EQ(table.alphaMap[255], 127);

    render::ColorTransform none;
    // False means there is no table to apply. A transform without a kind gives that, and so does a
    // unit multiply at version 9.
    EXPECT_FALSE(render::buildColorTable(t.context.settings().contentVersion, none, table, false));
    render::ColorTransform unit;
    unit.kind = render::ColorTransform::kMultiply;
    t.context.settings().contentVersion = 9;
    EXPECT_FALSE(render::buildColorTable(t.context.settings().contentVersion, unit, table, false));
    t.context.settings().contentVersion = 6;
    // Version and last argument both differ from the call before, and now even a unit multiply
    // gets a table.
    EXPECT_TRUE(render::buildColorTable(t.context.settings().contentVersion, unit, table, true));
    EXPECT_EQ(table.mode, 1);   // the see-through flag
}

TEST(ColorTableTest, UnpremultipliedModeMapsStraightChannels)
{
    Target t(2, 2, render::kStoreArgb);
    t.context.settings().contentVersion = 10;
    render::ColorTransform ct;
    ct.kind = render::ColorTransform::kMultiply | render::ColorTransform::kAdd;
    ct.terms.rMul = 128;
    ct.terms.gAdd = 10;
    render::ColorTable table;
    ASSERT_TRUE(render::buildColorTable(t.context.settings().contentVersion, ct, table, false));
    EXPECT_EQ(table.mode, render::ColorTable::kModePlain);
    // The build chose the plain mode; switching it by hand runs the same channel maps through the
    // unpremultiplying path.
    table.mode = render::ColorTable::kModeUnpremultiplied;

    render::RPixel transparent { 30, 30, 30, 0 };
    render::applyColorTable(table, &transparent, 1);
    EXPECT_EQ(transparent, render::RPixel {});   // alpha map 0 -> 0 gives all zero

    // Alpha 128: red 100 unpremultiplies to 100 * 510 >> 8 = 199, maps to 99,
    // premultiplies to (99 + 99 * 128) >> 8 = 49.
    render::RPixel p { 0, 64, 100, 128 };
    render::applyColorTable(table, &p, 1);
    EXPECT_EQ(p.red, 49);
    // Green 64 unpremultiplies to 64 * 510 >> 8 = 127, gains 10, and premultiplies to 137 * 129 >>
    // 8 = 69.
    EXPECT_EQ(p.green, ((127 + 10) + (127 + 10) * 128) >> 8);
    EXPECT_EQ(p.blue, 0);
    EXPECT_EQ(p.alpha, 128);
}

} // namespace
