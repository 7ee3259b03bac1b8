// Mip chains: which levels exist, 2 x 2 averaging against a reference
// built here level by level, partial rebuilds and their cache accounting.
#include "render/bitmaps/core/BitmapCache.h"
#include "render/bitmaps/core/BitmapCacheItem.h"
#include "render/bitmaps/core/MipLevels.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "tests/render/bitmaps/core/BitmapPixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace coreplayer {
namespace {

// Checks mip code against plain arithmetic: a bitmap's pixels are copied into an Image without row
// padding, halved here, and compared word for word with what the bitmap's own levels hold. The
// tests walk a chain by calling makeNextLevel on each level until it returns null, and call
// buildLevel to fill a level with pixels. Where a BitmapCache is used, it is declared before the
// bitmaps, so it outlives the levels made with it. Sources come from fixed seeds or formulas, so a
// failure repeats.
struct Image {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> argb;
    uint32_t at(int32_t x, int32_t y) const { return argb[size_t(y) * size_t(width) + size_t(x)]; }
};

// The reference halving: each channel the truncated mean of four words.
Image halve(const Image& in)
{
    // The division drops an odd last column or row, which keeps 2 * x + 1 and 2 * y + 1 inside the
    // input.
    Image out { in.width / 2, in.height / 2, {} };
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x) {
            uint32_t word = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                // The shift binds tighter than the &, so each term is one byte. Four of them sum
                // to at most 1020, and 1020 / 4 = 255 still fits its byte, so no channel spills
                // into the next.
                uint32_t sum = (in.at(2 * x, 2 * y) >> shift & 255) + (in.at(2 * x + 1, 2 * y) >> shift & 255)
                    + (in.at(2 * x, 2 * y + 1) >> shift & 255) + (in.at(2 * x + 1, 2 * y + 1) >> shift & 255);
                word |= (sum / 4) << shift;
            }
            out.argb.push_back(word);
        }
    return out;
}

Image pixelsOf(render::SBitmapCore& b)
{
    return Image { b.width(), b.height(), test::pixelsOf(b) };
}

// A premultiplied 32-bit bitmap of random pixels.
void fillRandom(render::SBitmapCore& b, uint32_t seed)
{
    std::mt19937 random(seed);
    b.lockBits(true);
    for (int32_t y = 0; y < b.height(); ++y)
        for (int32_t x = 0; x < b.width(); ++x) {
            // Colours are drawn from 0 to a, because a premultiplied channel cannot exceed its
            // alpha; with a = 0 the whole word is 0.
            uint32_t a = random() & 255, word = a << 24;
            for (int shift = 0; shift < 24; shift += 8)
                word |= (a ? random() % (a + 1) : 0) << shift;
            // Rows lie rowBytes apart, which can be more than width * 4, so the offset is taken
            // from rowBytes and not from the width.
            memcpy(b.getBits() + int64_t(y) * b.rowBytes() + x * 4, &word, 4);
        }
    b.unlockBits();
}

// A level exists only while both sides above it are even: 6 x 4 gives 3 x 2 and stops at the odd
// 3, 20 x 12 gives 10 x 6 and 5 x 3, and 64 x 64 halves six times down to 1 x 1.
TEST(MipLevels, ExistOnlyForEvenSidesOfAtLeastTwo)
{
    render::BitmapCache cache(2);
    struct Case {
        int32_t width, height;
        int levels;   // levels below the bitmap
    } cases[] = { { 6, 4, 1 }, { 5, 4, 0 }, { 8, 1, 0 }, { 64, 64, 6 }, { 20, 12, 2 } };
    for (const Case& c : cases) {
        render::SBitmapCore b;
        ASSERT_TRUE(b.setup(render::kBitmap32, c.width, c.height, nullptr, false, false));
        int levels = 0;
        // The condition steps down before the body runs, so the bitmap itself is not counted and a
        // null from the very first call leaves levels at 0.
        for (render::SBitmapCore* level = &b; (level = level->makeNextLevel(&cache)) != nullptr;)
            ++levels;
        EXPECT_EQ(levels, c.levels) << c.width << "x" << c.height;
        if (levels) {
            EXPECT_EQ(b.makeNextLevel(&cache), b.nextLevel());   // made once
            EXPECT_EQ(b.nextLevel()->width(), c.width / 2);
            EXPECT_EQ(b.nextLevel()->parentLevel(), &b);
            EXPECT_EQ(b.nextLevel()->format(), render::kBitmap32);
        }
    }
    // The last argument of setup switches mips off: with 8 x 8 pixels the sides alone would allow
    // three levels.
    render::SBitmapCore noMips;
    ASSERT_TRUE(noMips.setup(render::kBitmap32, 8, 8, nullptr, false, true));
    EXPECT_EQ(noMips.makeNextLevel(&cache), nullptr);
}

TEST(MipLevels, DownsampleAveragesEachChannelTruncated)
{
    // Alphas 255, 255, 0, 0 and reds 255, 255, 0, 0 average to 127.
    const uint32_t source[4] = { 0xffff0000, 0xffff0000, 0, 0 };
    uint32_t out = 0;
    // The source stride of 8 bytes is two 32-bit pixels. The rectangle is half-open and counts
    // destination pixels, so { 0, 1, 0, 1 } writes one pixel from one 2 x 2 block.
    render::downsample2x2(reinterpret_cast<const uint8_t*>(source), 8, render::kBitmap32, reinterpret_cast<uint8_t*>(&out), 4,
                  { 0, 1, 0, 1 }, nullptr);
    EXPECT_EQ(out, 0x7f7f0000u);
    // Formats 3 (palette) and 4 (5-5-5, alpha 255), and one that writes nothing.
    const uint32_t table[3] = { 2, 0xff0000ff, 0x80000080 };
    const uint8_t indices[8] = { 0, 1, 0, 0, 1, 1, 0, 0 };
    // With a stride of 4 the block is the first two bytes of each row, indices 0, 1 / 1, 1: one
    // pixel of the first entry and three of the second. The table's leading 2 is its entry count,
    // not a colour.
    render::downsample2x2(indices, 4, render::kBitmap8, reinterpret_cast<uint8_t*>(&out), 4, { 0, 1, 0, 1 }, table);
    EXPECT_EQ(out, 0x9f00009fu);   // (255 + 3 * 128) / 4 = 159 for alpha and blue
    // Two red pixels above two blue ones: each 5-bit 31 widens to 255, so red and blue both come
    // to 510 / 4 = 127, while alpha stays 255.
    const uint16_t rgb555[4] = { 0x7c00, 0x7c00, 0x001f, 0x001f };
    render::downsample2x2(reinterpret_cast<const uint8_t*>(rgb555), 4, render::kBitmap16, reinterpret_cast<uint8_t*>(&out), 4,
                  { 0, 1, 0, 1 }, nullptr);
    EXPECT_EQ(out, 0xff7f007fu);
    // A marker value, since a result of 0 could not be told from a pixel that was written as
    // clear.
    out = 0x12345678;
    render::downsample2x2(indices, 4, render::kBitmap1, reinterpret_cast<uint8_t*>(&out), 4, { 0, 1, 0, 1 }, table);
    EXPECT_EQ(out, 0x12345678u);
}

TEST(MipLevels, EveryLevelEqualsTheAveragingReference)
{
    render::BitmapCache cache(2);
    render::SBitmapCore b;
    ASSERT_TRUE(b.setup(render::kBitmap32, 96, 64, nullptr, false, false));
    fillRandom(b, 7);
    std::vector<render::SBitmapCore*> levels;
    for (render::SBitmapCore* level = &b; (level = level->makeNextLevel(&cache)) != nullptr;)
        levels.push_back(level);
    ASSERT_EQ(levels.size(), 5u);   // 48x32 down to 3x2, whose odd width ends the chain
    // The deepest level first: it is built from the full bitmap in one pass
    // through the scratch band (and the level three steps down).
    levels.back()->buildLevel(nullptr);
    // Halving repeatedly matters because truncation happens at every level. Four blocks with sums
    // 3, 3, 3 and 7 give 0, 0, 0, 1 and then 0, whereas a single mean of the 16 values would give
    // 16 / 16 = 1.
    Image reference = pixelsOf(b);
    std::vector<Image> expected;
    for (size_t i = 0; i < levels.size(); ++i)
        expected.push_back(reference = halve(reference));
    // Compared before the loop below builds the other levels, so the one-pass result is judged on
    // its own.
    EXPECT_EQ(pixelsOf(*levels.back()).argb, expected.back().argb);
    for (size_t i = 0; i < levels.size(); ++i) {
        levels[i]->buildLevel(nullptr);
        EXPECT_EQ(pixelsOf(*levels[i]).argb, expected[i].argb) << "level " << i + 1;
        EXPECT_TRUE(levels[i]->cacheItem()->isLinked());
    }
    EXPECT_EQ(cache.countOf(render::kCacheMipLevel), uint32_t(levels.size()));
    // Freeing the chain must also take its levels out of the cache's accounts. The pointers in
    // levels are not used after this call.
    b.freeMipChain();
    EXPECT_EQ(b.nextLevel(), nullptr);
    EXPECT_EQ(cache.countOf(render::kCacheMipLevel), 0u);
    EXPECT_EQ(cache.bytesOf(render::kCacheMipLevel), 0u);
}

TEST(MipLevels, PalettedAndRgb555SourcesHalveThroughTheirColours)
{
    render::BitmapCache cache(2);
    std::vector<uint32_t> table { 4, 0xff102030, 0x80404040, 0x00000000, 0xfffefdfc };
    render::SBitmapCore paletted;
    ASSERT_TRUE(paletted.setup(render::kBitmap8, 8, 4, table.data(), false, false));
    paletted.lockBits(true);
    // The indices cycle through 0, 2, 4, 1, 3. The table has four entries, so index 4 lies one
    // past its end and brings clear pixels into the averages.
    for (int32_t i = 0; i < 8 * 4; ++i)
        paletted.getBits()[(i / 8) * paletted.rowBytes() + i % 8] = uint8_t(i * 7 % 5);   // index 4 reads clear
    paletted.unlockBits();
    render::SBitmapCore rgb;
    ASSERT_TRUE(rgb.setup(render::kBitmap16, 6, 2, nullptr, false, false));
    rgb.lockBits(true);
    for (int32_t i = 0; i < 12; ++i) {
        // The largest value is 11 * 2741 = 30151, below 0x8000, so bit 15 stays clear while the
        // three colour fields vary.
        uint16_t v = uint16_t(i * 2741);
        memcpy(rgb.getBits() + (i / 6) * rgb.rowBytes() + (i % 6) * 2, &v, 2);
    }
    rgb.unlockBits();
    for (render::SBitmapCore* b : { &paletted, &rgb }) {
        render::SBitmapCore* level = b->makeNextLevel(&cache);
        ASSERT_NE(level, nullptr);
        level->buildLevel(nullptr);
        EXPECT_EQ(pixelsOf(*level).argb, halve(pixelsOf(*b)).argb) << b->format();
    }
}

TEST(MipLevels, InvalidateRecomputesTheHalvedRectangleOfEachLevel)
{
    render::BitmapCache cache(2);
    render::SBitmapCore b;
    ASSERT_TRUE(b.setup(render::kBitmap32, 64, 64, nullptr, false, false));
    fillRandom(b, 3);
    std::vector<render::SBitmapCore*> levels;
    for (render::SBitmapCore* level = &b; (level = level->makeNextLevel(&cache)) != nullptr;) {
        level->buildLevel(nullptr);
        levels.push_back(level);
    }
    ASSERT_EQ(levels.size(), 6u);
    // Pixels (5 ... 6, 5 ... 6) of the full bitmap change.
    b.lockBits(true);
    // The white block spans 4 to 7 on both axes, exactly the pixels that level 1 averages into 2
    // and 3. Invalidating 5 to 6 therefore reaches every level 1 pixel that the write affects.
    for (int32_t y = 4; y < 8; ++y)
        for (int32_t x = 4; x < 8; ++x)
            memset(b.getBits() + y * b.rowBytes() + x * 4, 0xff, 4);
    b.unlockBits();
    std::vector<Image> before;
    for (render::SBitmapCore* level : levels)
        before.push_back(pixelsOf(*level));
    // The bounds here include their last pixel, unlike the half-open PixelRect below: 5 / 2 = 2
    // and 6 / 2 = 3 become { 2, 4 }, then 2 / 2 = 1 and 3 / 2 = 1 become { 1, 2 }.
    b.invalidateMips(5, 6, 5, 6);
    // Recomputed: 2-3 x 2-3 of level 1, (1, 1) of level 2, (0, 0) below.
    const render::PixelRect changed[6] = { { 2, 4, 2, 4 }, { 1, 2, 1, 2 }, { 0, 1, 0, 1 }, { 0, 1, 0, 1 }, { 0, 1, 0, 1 },
                                   { 0, 1, 0, 1 } };
    Image reference = pixelsOf(b);
    for (size_t i = 0; i < levels.size(); ++i) {
        reference = halve(reference);
        Image now = pixelsOf(*levels[i]);
        for (int32_t y = 0; y < now.height; ++y)
            for (int32_t x = 0; x < now.width; ++x) {
                const render::PixelRect& r = changed[i];
                bool inside = x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
                // Inside: the new average; outside: untouched.
                EXPECT_EQ(now.at(x, y), inside ? reference.at(x, y) : before[i].at(x, y))
                    << "level " << i + 1 << " (" << x << ", " << y << ")";
            }
    }
}

TEST(MipLevels, PurgedLevelsAreRebuiltOnTheirNextLock)
{
    render::BitmapCache cache(2);
    render::SBitmapCore b;
    ASSERT_TRUE(b.setup(render::kBitmap32, 16, 16, nullptr, false, false));
    fillRandom(b, 11);
    render::SBitmapCore* level = b.makeNextLevel(&cache);
    level->buildLevel(nullptr);
    Image first = pixelsOf(*level);
    EXPECT_EQ(cache.bytesOf(render::kCacheMipLevel), 8u * 8u * 4u);
    EXPECT_TRUE(level->cacheItem()->canPurge());
    // The purge returns the bytes it freed, here the whole 8 x 8 level. The level object stays in
    // the chain without bits, so the same pointer is usable below.
    EXPECT_EQ(cache.purgeOlderThan(render::BitmapCache::kPurgeAll), 8u * 8u * 4u);
    EXPECT_FALSE(level->hasBits());
    EXPECT_EQ(pixelsOf(*level).argb, first.argb);   // lockBits rebuilds from the parent
    EXPECT_TRUE(level->hasBits());
}

} // namespace
} // namespace coreplayer
