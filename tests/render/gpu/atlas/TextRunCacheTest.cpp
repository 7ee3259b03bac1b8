// The text-run texture cache: keys of byte and wide runs (two-byte codes
// with a low byte of 0 included), one upload for a run drawn again, runs
// cut by their clip drawn from the cached texture, and eviction within the
// scratch store's pixel budget. Drawn on Mesa's software rasteriser.

#include "render/gpu/atlas/TextRunTextureCache.h"
#include "tests/render/gpu/renderer/RendererStage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace render::gpu {
namespace {

constexpr int32_t kSize = 64;
constexpr uint32_t kBackground = 0xff000000u;
constexpr uint32_t kInk = 0xff40c0ffu;
const SRECT kEverywhere {-1000, 1000, -1000, 1000};

TEST(TextRunKey, BytesOrUnitsWithEveryByteKept)
{
    struct Case {
        std::u16string text;
        int32_t fontKind;
        bool wide;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {u"Ab", 1, false, {'A', 'b'}},
        {u"\u0100b", 1, false, {0x01, 0x00, 'b'}},
        {u"\u00e9", 1, false, {0xe9}},
        // A wide font kind keeps bytes while every code is below 128.
        {u"Ab", 7, false, {'A', 'b'}},
        {u"\u00e9b", 7, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        const auto* codes = reinterpret_cast<const uint16_t*>(c.text.data());
        const TextRunKey key = TextRunKey::of(codes, int32_t(c.text.size()), c.fontKind);
        EXPECT_EQ(key.wide, c.wide);
        EXPECT_EQ(key.bytes, c.bytes);
        EXPECT_EQ(key.units, c.wide ? c.text : std::u16string());
    }
    const std::u16string b = u"\u0100b", c = u"\u0100c", longer = u"\u0100bb";
    auto keyOf = [](const std::u16string& s) {
        return TextRunKey::of(reinterpret_cast<const uint16_t*>(s.data()), int32_t(s.size()), 1);
    };
    EXPECT_NE(keyOf(b), keyOf(c));
    EXPECT_NE(keyOf(b), keyOf(longer));
}

TEST(TextRunTextureCache, ClippedQuadsCutTheirTextureCoordinates)
{
    float positions[8], texCoords[8];
    ASSERT_TRUE(TextRunTextureCache::clippedQuad({10, 30, 10, 20}, {15, 25, 0, 100}, positions, texCoords));
    EXPECT_EQ(std::vector<float>(positions, positions + 8), (std::vector<float> {15, 10, 25, 10, 25, 20, 15, 20}));
    EXPECT_EQ(std::vector<float>(texCoords, texCoords + 8),
        (std::vector<float> {0.25f, 0, 0.75f, 0, 0.75f, 1, 0.25f, 1}));
    EXPECT_FALSE(TextRunTextureCache::clippedQuad({10, 30, 10, 20}, {30, 40, 0, 100}, positions, texCoords));
}

// A run renders each character as a box 6 pixels wide and 8 high over the
// origin, filled by the character's code modulo 2 (odd codes full, even
// codes their left half): runs of different text render differently.
struct Boxes {
    int32_t renders = 0;
    std::u16string text;
    bool operator()(uint8_t* coverage, int32_t w, int32_t h, int32_t x, int32_t y)
    {
        ++renders;
        for (size_t i = 0; i < text.size(); ++i) {
            const int32_t wide = (text[i] & 1) ? 6 : 3;
            for (int32_t row = y - 8; row < y; ++row)
                for (int32_t col = x + int32_t(i) * 6; col < x + int32_t(i) * 6 + wide; ++col)
                    if (row >= 0 && row < h && col >= 0 && col < w)
                        coverage[size_t(row) * size_t(w) + size_t(col)] = 255;
        }
        return true;
    }
};

struct CacheStage {
    explicit CacheStage(int32_t storeWidth = 256, int32_t storeHeight = 64)
        : s(kSize, kSize)
    {
        if (!s.renderer)
            return;
        cache = std::make_unique<TextRunTextureCache>(*s.renderer, storeWidth, storeHeight);
        cache->setFont({"Serif", 0, 3, 4, 12});
    }
    bool begin()
    {
        const SRECT bounds {0, kSize, 0, kSize};
        return s.renderer->beginFrameRects(*s.screen, std::span<const SRECT>(&bounds, 1), kBackground);
    }
    bool draw(Boxes& boxes, const std::u16string& text, int32_t x, int32_t y, const SRECT& clip = kEverywhere)
    {
        boxes.text = text;
        TextRun run {reinterpret_cast<const uint16_t*>(text.data()), int32_t(text.size()), 1, float(6 * text.size())};
        return cache->drawRun(run, x, y, kInk, clip, kEverywhere, std::ref(boxes));
    }
    std::vector<uint32_t> finish()
    {
        s.renderer->endFrame();
        return s.pixels();
    }
    testing::RendererStage s;
    std::unique_ptr<TextRunTextureCache> cache;
};

TEST(TextRunTextureCache, TheSameRunTwiceUploadsOnce)
{
    CacheStage c;
    ASSERT_TRUE(c.cache) << "no GL renderer";
    ASSERT_TRUE(c.begin());
    Boxes boxes;
    EXPECT_TRUE(c.draw(boxes, u"ab", 4, 20));
    EXPECT_TRUE(c.draw(boxes, u"ab", 4, 40));
    EXPECT_EQ(boxes.renders, 1);
    EXPECT_EQ(c.cache->uploads(), 1u);
    EXPECT_EQ(c.cache->entryCount(), 1u);
    const std::vector<uint32_t> px = c.finish();
    ASSERT_EQ(px.size(), size_t(kSize * kSize));
    for (int32_t y : {16, 36}) {
        SCOPED_TRACE(y);
        // 'a' (odd) is a full box, 'b' (even) its left half.
        EXPECT_EQ(px[size_t(y * kSize + 6)], kInk);
        EXPECT_EQ(px[size_t(y * kSize + 11)], kInk);
        EXPECT_EQ(px[size_t(y * kSize + 15)], kBackground);
        EXPECT_EQ(px[size_t((y + 6) * kSize + 6)], kBackground);
    }
}

TEST(TextRunTextureCache, RunsDifferingAfterAZeroLowByteDrawTheirOwnTextures)
{
    CacheStage c;
    ASSERT_TRUE(c.cache) << "no GL renderer";
    ASSERT_TRUE(c.begin());
    Boxes boxes;
    // U+0101 is odd (a full box); 'b' is even and 'c' odd.
    EXPECT_TRUE(c.draw(boxes, u"\u0101b", 4, 20));
    EXPECT_TRUE(c.draw(boxes, u"\u0101c", 4, 40));
    EXPECT_EQ(c.cache->uploads(), 2u);
    const std::vector<uint32_t> px = c.finish();
    ASSERT_EQ(px.size(), size_t(kSize * kSize));
    EXPECT_EQ(px[size_t(16 * kSize + 15)], kBackground);
    EXPECT_EQ(px[size_t(36 * kSize + 15)], kInk);
}

TEST(TextRunTextureCache, ARunCutByItsClipDrawsTheVisiblePartFromTheTexture)
{
    CacheStage c;
    ASSERT_TRUE(c.cache) << "no GL renderer";
    ASSERT_TRUE(c.begin());
    Boxes boxes;
    // "aa": two full boxes from x = 4 to 16; the clip keeps x 10 to 30.
    EXPECT_TRUE(c.draw(boxes, u"aa", 4, 20, {10, 30, 0, kSize}));
    EXPECT_TRUE(c.draw(boxes, u"aa", 4, 40));
    EXPECT_EQ(boxes.renders, 1);
    const std::vector<uint32_t> px = c.finish();
    ASSERT_EQ(px.size(), size_t(kSize * kSize));
    EXPECT_EQ(px[size_t(16 * kSize + 6)], kBackground);
    EXPECT_EQ(px[size_t(16 * kSize + 9)], kBackground);
    EXPECT_EQ(px[size_t(16 * kSize + 10)], kInk);
    EXPECT_EQ(px[size_t(16 * kSize + 15)], kInk);
    EXPECT_EQ(px[size_t(16 * kSize + 16)], kBackground);
    EXPECT_EQ(px[size_t(36 * kSize + 6)], kInk);
}

TEST(TextRunTextureCache, OldestRunsLeaveForANewOneBeyondTheBudget)
{
    // A 30 x 30 store: 900 pixels; each run below takes 16 x 24 = 384
    // (its advance and a quarter line wide, the line and 8 high).
    CacheStage c(30, 30);
    ASSERT_TRUE(c.cache) << "no GL renderer";
    ASSERT_TRUE(c.begin());
    Boxes boxes;
    EXPECT_TRUE(c.draw(boxes, u"ab", 4, 20));
    EXPECT_TRUE(c.draw(boxes, u"cd", 4, 40));
    EXPECT_EQ(c.cache->entryCount(), 2u);
    EXPECT_TRUE(c.draw(boxes, u"ab", 30, 20));
    EXPECT_TRUE(c.draw(boxes, u"ef", 4, 56));
    // "cd" was the oldest.
    EXPECT_EQ(c.cache->entryCount(), 2u);
    EXPECT_LE(c.cache->totalPixels(), c.cache->budget());
    EXPECT_EQ(boxes.renders, 3);
    EXPECT_TRUE(c.draw(boxes, u"ab", 4, 20));
    EXPECT_EQ(boxes.renders, 3);
    EXPECT_TRUE(c.draw(boxes, u"cd", 4, 40));
    EXPECT_EQ(boxes.renders, 4);
    c.finish();
}

} // namespace
} // namespace render::gpu
