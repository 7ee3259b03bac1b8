/*
 * Checks two texture helpers that change their arguments in place: one raises compressed sizes to
 * a minimum and reports block sizes, the other shifts points in a counted record. Expected values
 * sit in tables, with spare values that show what must stay untouched.
 */
#include "platform/textures/TextureSizing.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(TextureSizing, RaisesSizesAndReportsTheBlockFormats)
{
    // A value no case expects as a block size, so it survives only if the call leaves the block
    // argument alone.
    constexpr int32_t kUntouched = -7;
    struct Case {
        uint32_t format;
        int32_t width, height;
        uint32_t result;
        int32_t outWidth, outHeight, blockBytes;
    };
    // The two PVRTC 4-bit formats are raised to at least 2 per side, the others to 1, so -3 by 8
    // becomes 1 by 8.
    const Case cases[] = {
        { glformat::kPvrtcRgb4, 1, 1, glformat::kPvrtcRgb4, 2, 2, kUntouched },
        { glformat::kPvrtcRgba4, 0, 64, glformat::kPvrtcRgba4, 2, 64, kUntouched },
        { 0x83F1 /* DXT1 */, 0, 0, 0x83F1, 1, 1, kUntouched },
        { glformat::kDxt5, -3, 8, 16, 1, 8, 16 },
        { glformat::kEtc2EacRgba8, 1, 1, 16, 1, 1, 16 },
        { glformat::kEtc2EacSrgba8, 256, 128, 16, 256, 128, 16 },
        { 0x8C01 /* PVRTC 2-bit */, 1, 1, 0x8C01, 1, 1, kUntouched },
    };
    for (const Case& c : cases) {
        int32_t block = kUntouched, width = c.width, height = c.height;
        EXPECT_EQ(adjustCompressedTextureSize(c.format, block, width, height), c.result) << std::hex << c.format;
        EXPECT_EQ(width, c.outWidth) << std::hex << c.format;
        EXPECT_EQ(height, c.outHeight) << std::hex << c.format;
        EXPECT_EQ(block, c.blockBytes) << std::hex << c.format;
    }
}

TEST(TextureSizing, OffsetsTheFirstTwoFloatsOfExactlyTheCountedEntries)
{
    float entries[4][4] = { { 1, 2, 3, 4 }, { 5, 6, 7, 8 }, { 9, 10, 11, 12 }, { 13, 14, 15, 16 } };
    // Counts three of the four rows, so the last must keep 13 and 14.
    SurfaceRenderRecord record { 3, entries };
    EXPECT_EQ(&offsetRecordPoints(record, -5, 7), &record);
    const float expected[4][4] = { { -4, 9, 3, 4 }, { 0, 13, 7, 8 }, { 4, 17, 11, 12 }, { 13, 14, 15, 16 } };
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(entries[i][j], expected[i][j]) << i << "," << j;
    SurfaceRenderRecord empty { 0, nullptr };
    offsetRecordPoints(empty, 1, 1);   // touches nothing
}

} // namespace
} // namespace platform
