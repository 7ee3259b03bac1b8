// The pixel row accessors of the sixteen texture formats, the rescaling
// copy between them and the ordered dither of 4444 packing.

#include "render/gpu/renderer/PixelConversion.h"
#include "render/gpu/renderer/PixelRowAccessor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace render {
namespace {

using Rgba = std::array<uint8_t, 4>;

// Reads count pixels from (x, y) as four bytes each, in R, G, B, A order. The count must be at
// least 1, because front() on an empty vector is undefined.
std::vector<Rgba> readPixels(const PixelRowAccessor& accessor, int32_t x, int32_t y, int32_t count)
{
    std::vector<Rgba> out(static_cast<size_t>(count));
    accessor.readRow(x, y, out.front().data(), count);
    return out;
}

// Palette entry i is 0xAARRGGBB with every byte i (entry 0 transparent black).
std::array<uint32_t, 256> greyPalette()
{
    // Entry 5 is 0x05050505, so a pixel read through this palette shows its index in each channel,
    // whatever the channel order. The last entry, 255, gives 0xFFFFFFFF without overflow.
    std::array<uint32_t, 256> palette {};
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = i * 0x01010101u;
    return palette;
}

// Formats 0 to 3 hold 1, 2, 4 and 8 bits a pixel, with the leftmost pixel in the highest bits:
// 0b11100100 splits into 11, 10, 01, 00 and reads 3, 2, 1, 0.
TEST(PixelRowAccessor, PaletteIndicesFromTheHighBitsFirst)
{
    const auto palette = greyPalette();
    struct Row {
        int32_t format;
        uint8_t byte;
        std::vector<uint8_t> indices;
    } rows[] = {
        { 0, 0b10000000, { 1, 0, 0, 0, 0, 0, 0, 0 } },
        { 0, 0b01000001, { 0, 1, 0, 0, 0, 0, 0, 1 } },
        { 1, 0b11100100, { 3, 2, 1, 0 } },
        { 2, 0xA5, { 10, 5 } },
        { 3, 0xC7, { 0xC7 } },
    };
    for (const Row& row : rows) {
        // The second byte is there for format 3, whose read from x = 1 lands on it and must give
        // 0.
        uint8_t bytes[2] = { row.byte, 0 };
        auto accessor = PixelRowAccessor::createReader(row.format, bytes, 2, 8, 1, palette.data());
        ASSERT_TRUE(accessor);
        const auto pixels = readPixels(*accessor, 0, 0, int32_t(row.indices.size()));
        for (size_t i = 0; i < row.indices.size(); ++i)
            EXPECT_EQ(pixels[i], (Rgba { row.indices[i], row.indices[i], row.indices[i], row.indices[i] }))
                << "format " << row.format << " pixel " << i;
        // Reading from an odd start picks the same pixels.
        const auto tail = readPixels(*accessor, 1, 0, int32_t(row.indices.size()) - 1 + (row.format == 3));
        // Format 3 lists a single index, so one is added to its count to keep the read from being
        // empty.
        EXPECT_EQ(tail[0][0], row.indices.size() > 1 ? row.indices[1] : 0) << "format " << row.format;
    }
    // The palette's byte order: blue, green, red, alpha in memory.
    const uint32_t colored[256] = { 0x80402010u };
    // Index 0 picks the one coloured entry. Its four bytes all differ, so a swapped channel would
    // show, which the grey palette cannot reveal.
    uint8_t index = 0;
    auto accessor = PixelRowAccessor::createReader(3, &index, 1, 1, 1, colored);
    EXPECT_EQ(readPixels(*accessor, 0, 0, 1)[0], (Rgba { 0x40, 0x20, 0x10, 0x80 }));
}

// Reads one packed word a row. A 4-bit channel widens by 17, so 1 becomes 0x11 and 15 becomes 255.
// A 5-bit 30 becomes 240 | 6 = 246, and a 5-bit 17 becomes 136 | 1 = 137. Format 8 has no alpha
// bits and reads 255.
TEST(PixelRowAccessor, SixteenBitLayoutsRead)
{
    struct Row {
        int32_t format;
        uint16_t word;
        Rgba expected;
    } rows[] = {
        { 4, 0x1234, { 1 * 17, 2 * 17, 3 * 17, 4 * 17 } },
        { 4, 0xF0F0, { 255, 0, 255, 0 } },
        // Alpha bit set reads 129, clear 0; 5 bits widen as (v << 3) | (v & 7).
        { 5, 0x8000 | (1 << 10) | (30 << 5) | 31, { 9, 246, 255, 129 } },
        { 6, (17 << 10), { 137, 0, 0, 0 } },
        { 7, 0x8000 | (3 << 10) | (4 << 5) | 5, { 27, 36, 45, 255 } },
        // 6-bit green widens as (v << 2) | (v & 3).
        { 8, (31 << 11) | (1 << 5) | 2, { 255, 5, 18, 255 } },
        { 8, (0 << 11) | (63 << 5) | 0, { 0, 255, 0, 255 } },
    };
    for (const Row& row : rows) {
        uint8_t bytes[2];
        // The copy puts the word in memory in the machine's own byte order, without viewing a byte
        // array as uint16_t.
        std::memcpy(bytes, &row.word, 2);
        auto accessor = PixelRowAccessor::createReader(row.format, bytes, 2, 1, 1, nullptr);
        ASSERT_TRUE(accessor);
        EXPECT_EQ(readPixels(*accessor, 0, 0, 1)[0], row.expected) << "format " << row.format << " word " << row.word;
    }
}

// The four bytes differ, so each row shows the format's channel order. Formats 9, 10 and 13 read
// alpha as 255 and leave the fourth byte at 40 when written. Format 14 repeats one byte in all
// four channels and stores just R.
TEST(PixelRowAccessor, BytePixelsReadAndWrite)
{
    const uint8_t pixel[4] = { 10, 20, 30, 40 };
    struct Row {
        int32_t format;
        Rgba read;
        // The four bytes after writing R, G, B, A = 1, 2, 3, 4 over 'pixel'.
        std::array<uint8_t, 4> written;
    } rows[] = {
        { 9, { 10, 20, 30, 255 }, { 1, 2, 3, 40 } },
        { 10, { 30, 20, 10, 255 }, { 3, 2, 1, 40 } },
        { 11, { 30, 20, 10, 40 }, { 3, 2, 1, 4 } },
        { 12, { 30, 20, 10, 40 }, { 3, 2, 1, 4 } },
        { 13, { 10, 20, 30, 255 }, { 1, 2, 3, 40 } },
        { 14, { 10, 10, 10, 10 }, { 1, 20, 30, 40 } },
        { 15, { 10, 20, 30, 40 }, { 1, 2, 3, 4 } },
    };
    const uint8_t in[4] = { 1, 2, 3, 4 };
    for (const Row& row : rows) {
        // Refilled for each format, so one format's write cannot leak into the next one's read.
        // The read comes first because the write changes the same bytes.
        uint8_t bytes[4];
        std::memcpy(bytes, pixel, 4);
        auto accessor = PixelRowAccessor::create(row.format, bytes, 4, 1, 1, nullptr);
        ASSERT_TRUE(accessor);
        EXPECT_EQ(readPixels(*accessor, 0, 0, 1)[0], row.read) << "format " << row.format;
        accessor->writeRow(0, 0, in, 1);
        EXPECT_EQ((std::array<uint8_t, 4> { bytes[0], bytes[1], bytes[2], bytes[3] }), row.written) << "format " << row.format;
    }
}

// Writing truncates: 0x84 is 132, which gives 132 >> 3 = 16 in five bits and 132 >> 2 = 33 in six,
// and 0x0F gives 1 where rounding would give 2. Alpha 0x80 sets the top bit in formats 5 and 6,
// while format 7 leaves it clear.
TEST(PixelRowAccessor, WritesKeepTheTopBitsAndPaletteFormatsStayUnwritten)
{
    const uint8_t in[4] = { 0xFF, 0x84, 0x0F, 0x80 };
    struct Row {
        int32_t format;
        uint16_t word;
    } rows[] = {
        { 5, 0x8000 | (31 << 10) | (16 << 5) | 1 },
        { 6, 0x8000 | (31 << 10) | (16 << 5) | 1 },
        { 7, (31 << 10) | (16 << 5) | 1 },
        { 8, (31 << 11) | (33 << 5) | 1 },
    };
    for (const Row& row : rows) {
        // The 0xAA fill has the top bit set, so format 7's expected word also shows that the old
        // bits are replaced, not merged.
        uint8_t bytes[2] = { 0xAA, 0xAA };
        PixelRowAccessor::create(row.format, bytes, 2, 1, 1, nullptr)->writeRow(0, 0, in, 1);
        uint16_t word;
        std::memcpy(&word, bytes, 2);
        EXPECT_EQ(word, row.word) << "format " << row.format;
    }
    const auto palette = greyPalette();
    for (int32_t format = 0; format < 4; ++format) {
        uint8_t bytes[4] = { 0x5A, 0x5A, 0x5A, 0x5A };
        // The palette is passed although nothing is written, since create would otherwise refuse
        // the format and there would be no accessor to call.
        PixelRowAccessor::create(format, bytes, 4, 1, 1, palette.data())->writeRow(0, 0, in, 1);
        EXPECT_EQ(bytes[0], 0x5A) << "format " << format;
    }
}

// Reading, writing into a fresh buffer of the same format and reading again
// gives the same pixels for every writable format but 4444 (whose writer
// dithers first).
TEST(PixelRowAccessor, RoundTripsOverEveryWritableFormat)
{
    constexpr int32_t kWidth = 37;
    // Four bytes a pixel is enough for the widest format; narrower ones use the front of the row.
    // The factor 73 is odd, so the 148 bytes are all different.
    std::vector<uint8_t> noise(kWidth * 4);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 73 + 11);
    for (int32_t format = 5; format < kPixelFormatCount; ++format) {
        auto source = PixelRowAccessor::createReader(format, noise.data(), kWidth * 4, kWidth, 1, nullptr);
        // The pixels are compared, not the raw bytes, because a format may skip bytes that a write
        // leaves alone: the fourth byte of format 9 stays 0 in the copy.
        const auto first = readPixels(*source, 0, 0, kWidth);
        std::vector<uint8_t> copy(kWidth * 4);
        auto target = PixelRowAccessor::create(format, copy.data(), kWidth * 4, kWidth, 1, nullptr);
        target->writeRow(0, 0, first.front().data(), kWidth);
        EXPECT_EQ(readPixels(*target, 0, 0, kWidth), first) << "format " << format;
    }
}

// Formats run from 0 to 15, so 16 and -1 are the nearest values outside. A negative width is
// refused, but a zero width or height is not: the scaling test below builds such accessors and
// dereferences them.
TEST(PixelRowAccessor, FactoryRefusals)
{
    uint8_t bytes[4] = {};
    EXPECT_FALSE(PixelRowAccessor::create(16, bytes, 4, 1, 1, nullptr));
    EXPECT_FALSE(PixelRowAccessor::create(-1, bytes, 4, 1, 1, nullptr));
    EXPECT_FALSE(PixelRowAccessor::create(3, bytes, 4, 1, 1, nullptr)) << "a palette format needs its palette";
    EXPECT_FALSE(PixelRowAccessor::create(15, bytes, 4, -1, 1, nullptr));
}

// The matrix is 4 by 4 and repeats, so x and y count modulo 4. One matrix value is added to all
// four channels of a pixel, alpha included: the third pixel gets 2 and goes from 1, 2, 3, 4 to 3,
// 4, 5, 6.
TEST(PixelConversion, DitherSaturatesAndFollowsTheMatrix)
{
    // Row 0 of the matrix adds 0, 8, 2, 10; row 1 adds 12, 4, 14, 6.
    uint8_t row0[4 * 4] = { 250, 250, 250, 250, 250, 250, 250, 250, 1, 2, 3, 4, 0, 0, 0, 0 };
    ditherRow(row0, 0, 0, 4);
    EXPECT_EQ(row0[0], 250);
    EXPECT_EQ(row0[4], 255) << "250 + 8 saturates";
    EXPECT_EQ((std::array<uint8_t, 4> { row0[8], row0[9], row0[10], row0[11] }), (std::array<uint8_t, 4> { 3, 4, 5, 6 }));
    EXPECT_EQ(row0[12], 10);
    uint8_t shifted[4] = { 0, 0, 0, 0 };
    ditherRow(shifted, 6, 5, 1);
    EXPECT_EQ(shifted[0], 14) << "(6, 5) reads the matrix at (2, 1)";
}

// Packing keeps the high nibble of each channel, so 0x1F gives 1 with no rounding. Dithering is
// added before that, by the pixel's place in the target and not in the input row.
TEST(PixelConversion, FourFourFourFourPacksAfterDithering)
{
    EXPECT_EQ(pack4444(std::array<uint8_t, 4> { 0x1F, 0x2E, 0x3D, 0x4C }.data()), 0x1234);
    // 0x72 at (2, 1) gets 14 and crosses into the next nibble; at (1, 1) it
    // gets 4 and does not.
    const uint8_t in[3 * 4] = { 0x72, 0x72, 0x72, 0x72, 0x72, 0x72, 0x72, 0x72, 250, 250, 250, 250 };
    // Two rows of three 16-bit pixels at 6 bytes a row. The write starts at (1, 1), which is word
    // 1 * 3 + 1 = 4: there 0x72 + 4 = 0x76 keeps nibble 7, and in word 5, 0x72 + 14 = 0x80 gives
    // 8.
    uint8_t out[12] = {};
    PixelRowAccessor::create(4, out, 6, 3, 2, nullptr)->writeRow(1, 1, in, 2);
    uint16_t words[6];
    std::memcpy(words, out, 12);
    EXPECT_EQ(words[4], 0x7777);
    EXPECT_EQ(words[5], 0x8888);
    EXPECT_EQ(words[3], 0) << "pixels before x stay unwritten";
    uint16_t white;
    // in + 8 is the third input pixel, left out of the write above. At (0, 0) the matrix adds 0,
    // so 250 >> 4 gives 15.
    PixelRowAccessor::create(4, reinterpret_cast<uint8_t*>(&white), 2, 1, 1, nullptr)->writeRow(0, 0, in + 8, 1);
    EXPECT_EQ(white, 0xFFFF) << "250 keeps nibble 15";
}

// A source of width w whose pixel (x, y) is R = x, G = y.
struct Ramp {
    // The accessor points into bytes, so bytes must be declared first, as members are built in
    // declaration order, and must not be resized afterwards. Filling the pixels after the accessor
    // is made is fine because it views the same storage.
    Ramp(int32_t w, int32_t h)
        : bytes(size_t(w) * size_t(h) * 4)
        , accessor(PixelRowAccessor::create(15, bytes.data(), w * 4, w, h, nullptr))
    {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint8_t* p = &bytes[(size_t(y) * w + x) * 4];
                p[0] = uint8_t(x);
                p[1] = uint8_t(y);
                // R wraps at 256, so blue carries the rest of x: column 300 is R 44, B 1, and no
                // two columns of a 600-pixel row look alike.
                p[2] = uint8_t(x >> 8);
                p[3] = 255;
            }
    }
    std::vector<uint8_t> bytes;
    std::unique_ptr<PixelRowAccessor> accessor;
};

// Scaling picks whole source pixels and never blends. From 8 by 6 to 4 by 3 the step is 2 both
// ways, so target (3, 2) takes source (6, 4).
TEST(PixelConversion, CopyScaledPicksTheNearestSourcePixel)
{
    Ramp source(8, 6);
    std::vector<uint8_t> out(4 * 3 * 4);
    auto half = PixelRowAccessor::create(15, out.data(), 16, 4, 3, nullptr);
    copyScaled(*source.accessor, *half);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(out[(y * 4 + x) * 4], 2 * x) << x << "," << y;
            EXPECT_EQ(out[(y * 4 + x) * 4 + 1], 2 * y) << x << "," << y;
        }
    // Upscaling 3 to 7 repeats pixels: steps of 109/256.
    Ramp narrow(3, 1);
    std::vector<uint8_t> wide(7 * 4);
    auto wideAccessor = PixelRowAccessor::create(15, wide.data(), 28, 7, 1, nullptr);
    copyScaled(*narrow.accessor, *wideAccessor);
    std::vector<int> columns;
    for (int32_t x = 0; x < 7; ++x)
        columns.push_back(wide[x * 4]);
    // Column 2 is at 218 / 256 and still takes pixel 0, column 3 at 327 / 256 takes 1 and column 5
    // at 545 / 256 takes 2. The last, 654 / 256, stays inside the source.
    EXPECT_EQ(columns, (std::vector<int> { 0, 0, 0, 1, 1, 2, 2 }));
}

// The equal-width copy is compared byte for byte. The output starts at zero while source alpha is
// 255, so a skipped pixel shows even where its colour is 0.
TEST(PixelConversion, EqualWidthsCopyInRunsAndEmptySidesCopyNothing)
{
    Ramp source(600, 2);
    std::vector<uint8_t> out(600 * 2 * 4, 0);
    auto same = PixelRowAccessor::create(15, out.data(), 2400, 600, 2, nullptr);
    copyScaled(*source.accessor, *same);
    EXPECT_EQ(out, source.bytes) << "rows longer than one run copy whole";

    // A 1-pixel rectangle scaled to width or height 0, and an empty source.
    uint8_t untouched[4] = { 7, 7, 7, 7 };
    // A target without columns and then one without rows. Both view the same four bytes, so a
    // stray write from either would remain for the check at the end.
    for (auto [tw, th] : { std::pair { 0, 1 }, std::pair { 1, 0 } }) {
        auto target = PixelRowAccessor::create(15, untouched, 4, tw, th, nullptr);
        copyScaled(*source.accessor, *target);
    }
    // With no source columns there is nothing to pick for the single target pixel, so it must keep
    // its old value.
    Ramp empty(0, 3);
    auto one = PixelRowAccessor::create(15, untouched, 4, 1, 1, nullptr);
    copyScaled(*empty.accessor, *one);
    EXPECT_EQ((std::array<uint8_t, 4> { untouched[0], untouched[1], untouched[2], untouched[3] }),
              (std::array<uint8_t, 4> { 7, 7, 7, 7 }));
}

} // namespace
} // namespace render
