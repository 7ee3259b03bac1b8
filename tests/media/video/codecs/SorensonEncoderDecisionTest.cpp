// The H.263-style encoder's macroblock work: SAD limits and activity, the
// motion search over prepared references, the INTER, INTER4V and INTRA
// choice, the intra refresh, forward transform and quantisation, block
// coding and the scene score.

#include "media/video/codecs/sorenson/SorensonBlockCoder.h"
#include "media/video/codecs/sorenson/SorensonDequant.h"
#include "media/video/codecs/sorenson/SorensonEncoderCore.h"
#include "media/video/codecs/sorenson/SorensonModes.h"
#include "media/video/codecs/sorenson/SorensonMotionSearch.h"
#include "media/video/codecs/sorenson/SorensonQuant.h"
#include "media/video/codecs/sorenson/SorensonSceneScore.h"
#include "media/video/codecs/sorenson/SorensonTransform.h"
#include "media/video/codecs/sorenson/SorensonVectorPrediction.h"
#include "tests/media/video/codecs/EncoderFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace media::video {
namespace {

using test::Encoded;

struct CoreDeleter {
    void operator()(SorensonEncoderCore* c) const { destroyEncoderCore(c); }
};
using Core = std::unique_ptr<SorensonEncoderCore, CoreDeleter>;

// A core whose reference luma is 'reference' (w x h values), prepared for
// the search, and an input luma plane at the aligned size.
class Decisions : public testing::Test {
protected:
    void make(int32_t w, int32_t h)
    {
        SorensonEncoderCore* core = nullptr;
        ASSERT_EQ(createEncoderCore(w, h, core), kSorensonOk);
        m_core.reset(core);
        m_input.assign(size_t(core->picture.alignedWidth) * size_t(core->picture.alignedHeight), 0);
    }

    int32_t aw() const { return m_core->picture.alignedWidth; }

    void setReference(const std::function<uint8_t(int32_t, int32_t)>& value)
    {
        uint8_t* luma = referenceFrame(*m_core).luma[kFullPlane];
        for (int32_t y = 0; y < m_core->picture.alignedHeight; ++y)
            for (int32_t x = 0; x < aw(); ++x)
                luma[ptrdiff_t(y) * m_core->lumaStride + x] = value(x, y);
        prepareReference(*m_core);
    }

    void setInput(const std::function<uint8_t(int32_t, int32_t)>& value)
    {
        for (int32_t y = 0; y < m_core->picture.alignedHeight; ++y)
            for (int32_t x = 0; x < aw(); ++x)
                m_input[size_t(y) * size_t(aw()) + size_t(x)] = value(x, y);
    }

    // The counters held where the refresh cannot fire during the test.
    void holdRefresh()
    {
        for (int32_t i = 0; i < m_core->picture.mbCount; ++i)
            m_core->refreshCounters[i] = 1;
    }

    void decide() { decideMacroblocks(*m_core, m_input.data()); }

    int32_t modeAt(int32_t column, int32_t row) const { return m_core->mbModes[row * m_core->picture.mbColumns + column]; }
    SorensonVector vectorAt(int32_t column, int32_t row, int block = 0) const
    {
        return SorensonVectorField(m_core->mbVectors, m_core->picture.mbColumns).of(column, row, block);
    }

    Core m_core;
    std::vector<uint8_t> m_input;
};

// Smooth texture without flat areas: every shift changes the SAD.
uint8_t texture(int32_t x, int32_t y) { return uint8_t(128 + 60 * std::sin(x * 0.37 + 0.5) + 50 * std::cos(y * 0.29 - x * 0.05)); }

TEST(SorensonEncoderMeasures, SadLimitsAndActivity)
{
    uint8_t a[16 * 16], b[16 * 16];
    for (int i = 0; i < 256; ++i) {
        a[i] = uint8_t(i % 200);
        b[i] = uint8_t(i % 200 + 3);   // 3 a pixel, 48 a row
    }
    EXPECT_EQ(sad16(a, 16, b, 16, 131072), 768);
    EXPECT_EQ(sad16(a, 16, b, 16, 100), 144) << "stops at the end of the row that reaches the limit";
    EXPECT_EQ(sad16(a, 16, b, 16, 96), 96);
    EXPECT_EQ(sad16(a, 16, b, 16, 0), 0) << "a limit of 0 or less returns 0 at once";
    EXPECT_EQ(sad16(a, 16, b, 16, -5), 0);
    EXPECT_EQ(sad8(a, 16, b, 16, 1000), 192);
    EXPECT_EQ(sad8(a, 16, b, 16, 25), 48);

    uint8_t flat[64];
    std::fill(flat, flat + 64, 77);
    EXPECT_EQ(blockActivity(flat, 8), 0);
    uint8_t halves[64];
    for (int i = 0; i < 64; ++i)
        halves[i] = i < 32 ? 10 : 21;   // mean (32 x 31 + 32) >> 6 = 16
    EXPECT_EQ(blockActivity(halves, 8), 32 * 6 + 32 * 5);
}

TEST_F(Decisions, TheSearchFindsFullAndHalfPixelShifts)
{
    make(96, 80);
    holdRefresh();
    setReference(texture);
    struct Case {
        const char* what;
        std::function<uint8_t(int32_t, int32_t)> input;
        SorensonVector expected;
    };
    const Case cases[] = {
        { "three right, two up", [](int32_t x, int32_t y) { return texture(x + 3, y - 2); }, { 6, -4 } },
        { "four left, four up", [](int32_t x, int32_t y) { return texture(x - 4, y - 4); }, { -8, -8 } },
        { "a horizontal half pixel", [](int32_t x, int32_t y) { return uint8_t((texture(x + 1, y) + texture(x + 2, y) + 1) >> 1); }, { 3, 0 } },
        { "a diagonal half pixel",
          [](int32_t x, int32_t y) { return uint8_t((texture(x, y - 2) + texture(x + 1, y - 2) + texture(x, y - 1) + texture(x + 1, y - 1) + 2) >> 2); },
          { 1, -3 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setInput(c.input);
        decide();
        // The macroblocks away from the edges, where the shifted texture is whole.
        for (int32_t row = 1; row + 1 < m_core->picture.mbRows; ++row)
            for (int32_t column = 1; column + 1 < m_core->picture.mbColumns; ++column) {
                EXPECT_EQ(modeAt(column, row), kInter) << column << ", " << row;
                for (int block = 0; block < 4; ++block)
                    EXPECT_EQ(vectorAt(column, row, block), c.expected) << column << ", " << row << " block " << block;
            }
    }
}

TEST_F(Decisions, FourBlocksMovingApartChooseFourVectors)
{
    make(64, 64);
    holdRefresh();
    setReference(texture);
    // Each 8x8 block of the input is the reference shifted by its own amount
    // within the 8x8 search's reach (a pixel up or left, or a half pixel).
    setInput([](int32_t x, int32_t y) {
        switch ((y / 8 % 2) * 2 + x / 8 % 2) {
        case 0: return texture(x - 1, y);
        case 1: return texture(x, y - 1);
        case 2: return texture(x, y);
        default: return uint8_t((texture(x, y - 1) + texture(x, y) + 1) >> 1);
        }
    });
    decide();
    const SorensonVector expected[4] = { { -2, 0 }, { 0, -2 }, { 0, 0 }, { 0, -1 } };
    for (int32_t row = 1; row < 3; ++row)
        for (int32_t column = 1; column < 3; ++column) {
            EXPECT_EQ(modeAt(column, row), kInter4V) << column << ", " << row;
            for (int block = 0; block < 4; ++block)
                EXPECT_EQ(vectorAt(column, row, block), expected[block]) << column << ", " << row << " block " << block;
        }
}

TEST_F(Decisions, ZeroMotionOnlyKeepsTheZeroVector)
{
    make(64, 48);
    holdRefresh();
    m_core->options.zeroMotionOnly = 1;
    setReference(texture);
    setInput([](int32_t x, int32_t y) { return texture(x + 2, y); });
    decide();
    for (int32_t i = 0; i < m_core->picture.mbCount; ++i) {
        EXPECT_NE(m_core->mbModes[i], kInter4V);
        for (int v = 0; v < 8; ++v)
            EXPECT_EQ(m_core->mbVectors[i * 8 + v], 0);
    }
}

TEST_F(Decisions, SmallDifferencesKeepTheZeroVectorAndFlatChangesGoIntra)
{
    make(64, 48);
    holdRefresh();
    setReference(texture);
    // One pixel of macroblock (1, 1) differs by 100: its best cost starts
    // at 0, which no candidate can beat.
    setInput([](int32_t x, int32_t y) {
        if (x == 20 && y == 20)
            return uint8_t(texture(x, y) > 127 ? texture(x, y) - 100 : texture(x, y) + 100);
        return texture(x, y);
    });
    decide();
    EXPECT_EQ(modeAt(1, 1), kInter);
    EXPECT_EQ(vectorAt(1, 1), (SorensonVector { 0, 0 }));

    // A flat picture over a flat reference of another level: no vector
    // helps, the blocks have no activity, and the inter cost is far above
    // 500, so every macroblock is intra.
    setReference([](int32_t, int32_t) { return uint8_t(100); });
    setInput([](int32_t, int32_t) { return uint8_t(160); });
    decide();
    for (int32_t i = 0; i < m_core->picture.mbCount; ++i)
        EXPECT_EQ(m_core->mbModes[i], kIntra);
    EXPECT_EQ(m_core->intraDecided, m_core->picture.mbCount);
    EXPECT_EQ(m_core->maxZeroSad, 256 * 60);
}

TEST_F(Decisions, TheRefreshCounterAt131MakesTheMacroblockIntra)
{
    make(48, 32);
    holdRefresh();
    setReference(texture);
    setInput(texture);
    m_core->refreshCounters[4] = 131;
    m_core->refreshCounters[5] = 130;
    decide();
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(m_core->mbModes[i], i == 4 ? kIntra : kInter) << i;
    EXPECT_EQ(m_core->refreshCounters[4], 0);
    EXPECT_EQ(m_core->refreshCounters[5], 131);
    EXPECT_EQ(m_core->refreshCounters[0], 2);
    EXPECT_EQ(m_core->intraDecided, 1);

    // Counters at 0 take values in 0..131 from the encoder's own sequence:
    // two cores give the same, and the process-wide rand is not touched.
    SorensonEncoderCore* other = nullptr;
    ASSERT_EQ(createEncoderCore(48, 32, other), kSorensonOk);
    const Core second(other);
    std::srand(1);
    const int before = std::rand();
    std::srand(1);
    spreadRefreshCounters(*m_core);   // only counter 4 stands at 0
    EXPECT_EQ(std::rand(), before);
    spreadRefreshCounters(*second);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_GE(second->refreshCounters[i], 0);
        EXPECT_LE(second->refreshCounters[i], 131);
    }
    EXPECT_EQ(m_core->refreshCounters[4], second->refreshCounters[0]) << "the first value of both sequences";
}

TEST(SorensonQuantisation, TheDeadZoneQuantiser)
{
    sorensonAcquireQuantTable();
    struct Case {
        int32_t quant, coefficient, level;
    };
    const Case cases[] = {
        { 31, 46, 0 }, { 31, 77, 1 }, { 31, -77, -1 }, { 31, 15, 0 }, { 31, 2047, 32 },
        { 1, 2, 1 }, { 1, -2047, -1023 }, { 1, 2047, 1023 }, { 2, 5, 1 }, { 2, 4, 0 }, { 7, 17, 1 }, { 7, -16, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quantisedLevel(c.quant, c.coefficient), c.level) << "QUANT " << c.quant << " coefficient " << c.coefficient;
        EXPECT_EQ(quantiseWith(quantRow(c.quant), c.coefficient), c.level);
    }
    EXPECT_EQ(quantiseWith(quantRow(5), 9000), quantisedLevel(5, 2047)) << "coefficients past the table are held to it";
    sorensonReleaseQuantTable();
    EXPECT_EQ(quantRow(5), nullptr);
}

TEST(SorensonForwardTransform, ScaleAndAgreementWithTheExactTransform)
{
    int32_t values[64], coefficients[64];
    std::fill(values, values + 64, 200);
    forwardTransform(values, coefficients);
    EXPECT_EQ(coefficients[0], 1600) << "8 x the mean";
    for (int i = 1; i < 64; ++i)
        EXPECT_EQ(coefficients[i], 0) << i;

    // The integer form agrees with the orthonormal transform (whose DC is
    // 8 x the mean) within a unit, for residuals of the whole -255..255
    // range.
    std::mt19937 random(11);
    for (int trial = 0; trial < 200; ++trial) {
        const int range = trial % 2 ? 255 : 40;
        for (int32_t& v : values)
            v = int32_t(random() % uint32_t(2 * range + 1)) - range;
        forwardTransform(values, coefficients);
        for (int u = 0; u < 8; ++u)
            for (int v = 0; v < 8; ++v) {
                double sum = 0;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        sum += values[y * 8 + x] * std::cos((2 * x + 1) * v * M_PI / 16) * std::cos((2 * y + 1) * u * M_PI / 16);
                const double cu = u ? 1.0 : std::sqrt(0.5), cv = v ? 1.0 : std::sqrt(0.5);
                const double exact = sum * cu * cv / 4;
                ASSERT_LE(std::abs(coefficients[u * 8 + v] - exact), 1.0) << "trial " << trial << " (" << u << ", " << v << ")";
            }
    }
}

TEST(SorensonBlockCoding, IntraAndInterBlocks)
{
    sorensonAcquireQuantTable();
    sorensonAcquireDequantTable();
    uint8_t input[64], recon[64];
    SorensonBlockLevels levels {};

    std::fill(input, input + 64, 200);
    codeIntraBlock(input, 8, 31, levels, recon, 8);
    EXPECT_EQ(levels.dcLevel, 200);
    EXPECT_FALSE(levels.coded);
    for (const uint8_t v : recon)
        ASSERT_EQ(v, 200);

    std::fill(input, input + 64, 0);
    codeIntraBlock(input, 8, 5, levels, recon, 8);
    EXPECT_EQ(levels.dcLevel, 1) << "DC levels stay within 1..254";
    std::fill(input, input + 64, 255);
    codeIntraBlock(input, 8, 5, levels, recon, 8);
    EXPECT_EQ(levels.dcLevel, 254);

    // A textured block at a fine quantiser comes back close.
    for (int i = 0; i < 64; ++i)
        input[i] = uint8_t(40 + (i % 8) * 20 + (i / 8) * 3);
    codeIntraBlock(input, 8, 1, levels, recon, 8);
    EXPECT_TRUE(levels.coded);
    for (int i = 0; i < 64; ++i)
        EXPECT_LE(std::abs(int(recon[i]) - int(input[i])), 2) << i;

    // Inter: a prediction that equals the input codes nothing and keeps it;
    // a residual is added back on top of the prediction.
    uint8_t prediction[64];
    std::copy(input, input + 64, prediction);
    codeInterBlock(input, 8, prediction, 4, levels, recon, 8);
    EXPECT_FALSE(levels.coded);
    EXPECT_TRUE(std::equal(recon, recon + 64, prediction));
    std::fill(prediction, prediction + 64, 100);
    codeInterBlock(input, 8, prediction, 2, levels, recon, 8);
    EXPECT_TRUE(levels.coded);
    for (int i = 0; i < 64; ++i)
        EXPECT_LE(std::abs(int(recon[i]) - int(input[i])), 6) << i;
    sorensonReleaseDequantTable();
    sorensonReleaseQuantTable();
}

TEST(SorensonSceneScore, ScoresFromTheLargestDifference)
{
    struct Case {
        int32_t maxSad;
        float frameRate;
        uint32_t score;
    };
    const Case cases[] = {
        { 0, 15, 100 }, { 0, 5, 100 }, { 56064, 5, 42 }, { 56064, 30, 14 }, { 28032, 10, 71 }, { 200000, 5, 42 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(interSceneScore(c.maxSad, c.frameRate), c.score) << c.maxSad << " at " << c.frameRate;
}

TEST(SorensonEncoderPictures, AStaticSceneCodesOnlyTheRefreshedMacroblocks)
{
    // Flat tiles reconstruct exactly from an intra picture, so an unchanged
    // input leaves nothing to code but the refresh, which is intra.
    const test::Encoder e = test::makeEncoder(176, 144);
    test::Decoder d(sorensonCreate(176, 144));
    const test::RgbPicture picture = test::flatTiles(176, 144, 7);
    const Encoded intra = test::encode(e, picture, { .keyFrame = true });
    ASSERT_EQ(intra.result, kSorensonOk);
    ASSERT_EQ(sorensonDecodeFrame(d.get(), intra.bytes.data(), uint32_t(intra.bytes.size()), nullptr), kSorensonOk);
    const int32_t count = e->core->picture.mbCount;
    std::set<int32_t> refreshed;
    int picturesWithoutRefresh = 0;
    for (int i = 0; i < 140; ++i) {
        std::vector<int32_t> due;
        for (int32_t m = 0; m < count; ++m)
            if (e->core->refreshCounters[m] == 131)
                due.push_back(m);
        const Encoded inter = test::encode(e, picture, {});
        ASSERT_EQ(inter.result, kSorensonOk);
        EXPECT_EQ(inter.score, 100u) << "an unchanged scene";
        for (int32_t m = 0; m < count; ++m) {
            const bool isDue = std::find(due.begin(), due.end(), m) != due.end();
            ASSERT_EQ(e->core->mbModes[m], isDue ? kIntra : kInter) << "picture " << i << " macroblock " << m;
            for (int v = 0; v < 8; ++v)
                ASSERT_EQ(e->core->mbVectors[m * 8 + v], 0);
        }
        refreshed.insert(due.begin(), due.end());
        if (due.empty()) {
            // 42 header bits and one COD bit a macroblock.
            EXPECT_EQ(inter.bytes.size(), size_t((42 + count + 7) / 8)) << "picture " << i;
            ++picturesWithoutRefresh;
        }
        ASSERT_EQ(sorensonDecodeFrame(d.get(), inter.bytes.data(), uint32_t(inter.bytes.size()), nullptr), kSorensonOk);
        ASSERT_EQ(test::firstDifference(*d, *e, test::lastReconstruction(e, inter.pictureType)), "") << "picture " << i;
    }
    EXPECT_EQ(int32_t(refreshed.size()), count) << "every macroblock is refreshed within 132 inter pictures";
    EXPECT_GT(picturesWithoutRefresh, 0);
}

TEST(SorensonEncoderPictures, IntraScoresCompareWithTheFrameTheyOverwrite)
{
    // White is luma 217 and grey 100 luma 101; flat pictures rebuild exactly.
    const test::Encoder e = test::makeEncoder(64, 48);
    const test::RgbPicture white = test::flatGrey(64, 48, 235);
    const Encoded first = test::encode(e, white, { .keyFrame = true });
    EXPECT_EQ(first.score, 1000u) << "no score for the encoder's first picture";
    // The second overwrites the zero-filled frame: SAD 217 x 256, A 14,
    // and 14 + 2580 x 0.14 / 10 at a frame rate raised to 10.
    EXPECT_EQ(test::encode(e, white, { .keyFrame = true, .frameRate = 5 }).score, 50u);
    // The third overwrites the first, equal to the input.
    EXPECT_EQ(test::encode(e, white, { .keyFrame = true }).score, 100u);
    // Grey over white: SAD 116 x 256, A 54, 54 + 1380 x 0.14 / 15.
    EXPECT_EQ(test::encode(e, test::flatGrey(64, 48, 100), { .keyFrame = true }).score, 66u);
}

TEST(SorensonEncoderPictures, SkippingAllowedAPictureOverBudgetIsSkipped)
{
    SorensonEncoderParams params;
    params.allowFrameSkip = 1;
    params.quality = 0;
    const test::Encoder e = test::makeEncoder(96, 64, params);
    int skipped = 0;
    int32_t lastType = -1;
    for (uint32_t i = 0; i < 12; ++i) {
        const int32_t referenceBefore = e->core->picture.temporalReference;
        const Encoded out = test::encode(e, test::movingTexture(96, 64, i), { .keyFrame = i == 0, .targetBytes = 60 });
        ASSERT_EQ(out.result, kSorensonOk);
        if (out.bytes.empty()) {
            ++skipped;
            EXPECT_EQ(out.pictureType, -1) << "the type is left as it was";
            EXPECT_EQ(e->core->picture.temporalReference, referenceBefore) << "a skipped picture takes no temporal reference";
        } else {
            lastType = out.pictureType;
        }
    }
    EXPECT_GT(skipped, 0) << "60 bytes cannot hold these pictures";
    EXPECT_EQ(lastType, 1);
}

}
}
