// The TrueType set-up pieces: default stem widths by weight class, the
// darkening curve's bands, and the table access with its record list.

#include "text/engine/fonts/core/Tag.h"
#include "text/engine/fonts/truetype/TrueTypeSetup.h"
#include "tests/text/engine/fonts/FontTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace fontengine {
namespace {

using testing::parts;

constexpr int32_t kOne = 0x10000;

TEST(TrueTypeSetup, StemWidthsAndDarkening)
{
    struct Stem {
        int32_t weightClass, width;
    } stems[] = {{400, 75}, {300, 50}, {50, 50}, {350, 50}, {351, 75}, {700, 110}, {950, 110}, {1000, 75}, {-1, 75}};
    for (const Stem& s : stems)
        EXPECT_EQ(trueTypeDefaultStemWidth(s.weightClass), s.width << 16) << s.weightClass;

    // (ppem, stem width) -> thousandths of an em; x = width x ppem.
    struct Band {
        double ppem, width, expected;
    } bands[] = {
        {10, 49.9, 30},                       // x < 500: 300 / ppem
        {10, 50, 35 - 5},                     // 500 <= x < 1000: 350 / ppem - 0.1 w
        {10, 100, 25},                        // 1000 <= x < 1667: 250 / ppem
        {20, 100, 875.0 / 20 - 37.5},         // 1667 <= x < 2333: 875 / ppem - 0.375 w
        {23.33, 100, 0},                      // x = 2333.0 already gives 0
        {40, 100, 0},
    };
    for (const Band& b : bands) {
        int32_t ppem = int32_t(std::lround(b.ppem * 65536)), width = int32_t(std::lround(b.width * 65536));
        EXPECT_NEAR(trueTypeDarkeningAmount(ppem, width) / 65536.0, b.expected, 0.01) << b.ppem << " " << b.width;
    }
    // Exactly 2333.0 and one unit below it.
    EXPECT_EQ(trueTypeDarkeningAmount(kOne, 2333 * kOne), 0);
    EXPECT_NE(trueTypeDarkeningAmount(kOne, 2333 * kOne - 1), 0);
}

TEST(TrueTypeSetup, TableAccess)
{
    testing::OpenedFace dejaVu(testing::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    ASSERT_NE(dejaVu.face, nullptr);
    testing::FailingContext context;
    uint32_t error = 0;
    {
        TrueTypeTableAccess access(context.get(), &error, dejaVu.face);
        const uint8_t* maxp = access.map(makeTag("maxp"), 0, 32);
        ASSERT_NE(maxp, nullptr);
        EXPECT_EQ(maxp[0] << 8 | maxp[1], 1);  // version 1.0
        const uint8_t* glyf = access.map(makeTag("glyf"), 0, 10);
        ASSERT_NE(glyf, nullptr);
        EXPECT_EQ(access.recordCount(), 2u);
        EXPECT_EQ(access.activeCount(), 2u);
        // A released record is reused.
        access.release(maxp);
        EXPECT_NE(access.map(makeTag("loca"), 0, 4), nullptr);
        EXPECT_EQ(access.recordCount(), 2u);
        EXPECT_EQ(error, 0u);
        // A range past the table's end gives null without an error.
        EXPECT_EQ(access.map(makeTag("maxp"), 16, 32), nullptr);
        EXPECT_EQ(error, 0u);
        // Another tag: kind 3.
        EXPECT_EQ(access.map(makeTag("kern"), 0, 4), nullptr);
        EXPECT_EQ(parts(error).kind, 3u);
        // Releasing a pointer no record handed out: kind 1.
        error = 0;
        access.release(maxp + 1);
        EXPECT_EQ(parts(error).kind, 1u);
    }
    EXPECT_EQ(context.live, 0);  // every record freed, every mapping released
    EXPECT_EQ(dejaVu.face->table(FaceTable::Maxp)->activeMappings(), 0);

    // A table the face lacks (a CFF face has no glyf): kind 3.
    testing::OpenedFace cff("scaler-shapes");
    ASSERT_NE(cff.face, nullptr);
    error = 0;
    TrueTypeTableAccess access(systemHeapContext(), &error, cff.face);
    EXPECT_EQ(access.map(makeTag("glyf"), 0, 4), nullptr);
    EXPECT_EQ(parts(error).kind, 3u);
}

} // namespace
} // namespace fontengine
