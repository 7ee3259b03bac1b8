// The H.263-style codec's parts: code tables and the bit reader,
// dequantisation, the three inverse transform forms, half-pixel prediction
// in its word and pixel forms, chroma vectors and the border fill.

#include "media/video/codecs/sorenson/SorensonBitBuffer.h"
#include "media/video/codecs/sorenson/SorensonCodeTables.h"
#include "media/video/codecs/sorenson/SorensonDequant.h"
#include "media/video/codecs/sorenson/SorensonPrediction.h"
#include "media/video/codecs/sorenson/SorensonResults.h"
#include "media/video/codecs/sorenson/SorensonTransform.h"
#include "tests/media/video/codecs/BitWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace media::video {
namespace {

// Pits fast paths against slower ones that must give the same result: written codes are read back
// through a tree built from the same list, the dequantiser's table is compared with its formula,
// the short transforms with the full one, word prediction with pixelwise prediction. Literal
// values then pin the ends of the ranges, where two forms could agree and both be off. The random
// inputs come from fixed seeds, so a failure recurs on the next run. The state the tests touch in
// common is the reference-counted dequantiser table, which must be absent at the start of its test
// and be released as often as it is acquired.
TEST(SorensonCodes, EveryCodeOfEveryTableReadsBackAsItsSymbol)
{
    const SorensonCodeList lists[] = { mcbpcIntraCodes(), mcbpcInterCodes(), cbpyCodes(), mvdCodes(), tcoefCodes() };
    for (const SorensonCodeList& list : lists) {
        SorensonCodeTree tree;
        ASSERT_TRUE(buildCodeTree(list, tree));
        test::BitWriter w;
        for (int32_t i = 0; i < list.count; ++i)
            w.code(list, list.firstSymbol + i);
        SorensonBitBuffer bits;
        attachForReading(bits, w.bytes().data(), uint32_t(w.bytes().size()));
        for (int32_t i = 0; i < list.count; ++i) {
            // Reset before each read, so a symbol left over from the previous code cannot pass for
            // a result.
            int32_t symbol = -999;
            ASSERT_TRUE(readCode(bits, tree, symbol)) << "symbol " << list.firstSymbol + i;
            EXPECT_EQ(symbol, list.firstSymbol + i);
        }
        // Both sides count bits. Equality shows that the last code took no bits beyond its own.
        EXPECT_EQ(bits.position, w.bitLength());
        freeCodeTree(tree);
    }
}

TEST(SorensonCodes, MvdCodesAreTheMagnitudeThenTheSign)
{
    const SorensonCodeList mvd = mvdCodes();
    // Entry i stands for i - 32 half pixels: entry 32 is no motion, 33 is +1 and 0 is -32, which
    // is -16 pixels.
    const SorensonCode zero = mvd.codes[32], half = mvd.codes[33], minusHalf = mvd.codes[31], minus16 = mvd.codes[0];
    EXPECT_EQ(zero.length, 1);
    EXPECT_EQ(zero.code, 1);
    EXPECT_EQ(half.length, 3);
    // The last bit is the sign, 0 for plus and 1 for minus, after the shared magnitude bits 01.
    EXPECT_EQ(half.code, 0b010);
    EXPECT_EQ(minusHalf.code, 0b011);
    EXPECT_EQ(minus16.length, 13) << "the shared code of -16 and +16 pixels";
    EXPECT_EQ(minus16.code, 0b0000000000101);
}

TEST(SorensonCodes, UnknownCodesAndTheEndOfData)
{
    SorensonCodeTree tree;
    ASSERT_TRUE(buildCodeTree(mcbpcInterCodes(), tree));
    const uint8_t zeros[3] = { 0, 0, 0 };
    SorensonBitBuffer bits;
    attachForReading(bits, zeros, 3);
    int32_t symbol = 7;
    // 24 zero bits are long enough to rule out every code, so the result is invalid rather than
    // ended. A failed read leaves both the symbol and the position as they were.
    EXPECT_FALSE(readCode(bits, tree, symbol));
    EXPECT_EQ(takeStatus(bits), kSorensonInvalid);
    EXPECT_EQ(symbol, 7);
    EXPECT_EQ(bits.position, 0u);
    // Past the end the same zero bits say only that the data ended.
    attachForReading(bits, zeros, 1);
    EXPECT_FALSE(readCode(bits, tree, symbol));
    EXPECT_EQ(takeStatus(bits), kSorensonDataEnded);
    // A code longer than what is left.
    const uint8_t stuffingStart = 0x00;   // the stuffing code's first 8 bits
    attachForReading(bits, &stuffingStart, 1);
    EXPECT_FALSE(readCode(bits, tree, symbol));
    EXPECT_EQ(takeStatus(bits), kSorensonDataEnded);
    freeCodeTree(tree);

    // The bits are 101 00101. After the first three, five are left, so a read of six fails and
    // returns 0.
    const uint8_t byte = 0xA5;
    attachForReading(bits, &byte, 1);
    EXPECT_EQ(readBits(bits, 3), 0b101u);
    EXPECT_EQ(readBits(bits, 6), 0u);
    EXPECT_EQ(bits.status, kSorensonDataEnded);
    EXPECT_EQ(bits.position, 3u) << "a read past the end does not move";
    // The remaining five bits still read correctly although the status already records the failed
    // read.
    EXPECT_EQ(readBits(bits, 5), 0b00101u);
}

TEST(SorensonDequant, LevelsAndTheTable)
{
    // An odd quantiser gives q * (2 * |level| + 1), so 1 * 3 = 3. An even one takes 1 off: 2 * 3 -
    // 1 = 5. The sign is put back afterwards.
    EXPECT_EQ(dequantisedLevel(1, 1), 3);
    EXPECT_EQ(dequantisedLevel(2, 1), 5);
    EXPECT_EQ(dequantisedLevel(2, -1), -5);
    // The product, 31 * 2047 = 63457, is far outside the range and is clamped to -2048 or 2047 by
    // sign.
    EXPECT_EQ(dequantisedLevel(31, -1023), -2048);
    EXPECT_EQ(dequantisedLevel(31, 1023), 2047);
    EXPECT_EQ(dequantisedLevel(9, 0), 0);
    // There are no rows before the first acquire, so this fails if anything else in the process
    // still holds a reference.
    EXPECT_EQ(dequantRow(5), nullptr);
    sorensonAcquireDequantTable();
    sorensonAcquireDequantTable();
    // Level -1024 sits at index 0 of a row, hence the offset. The step of 7 samples the row from
    // -1024 up to 1020.
    for (int32_t q = 1; q <= 31; ++q)
        for (int32_t level = -1024; level < 1024; level += 7)
            ASSERT_EQ(dequantRow(q)[level + 1024], dequantisedLevel(q, level));
    sorensonReleaseDequantTable();
    EXPECT_TRUE(dequantTableExists()) << "one reference is still held";
    sorensonReleaseDequantTable();
    EXPECT_FALSE(dequantTableExists());
}

TEST(SorensonTransform, TheShortFormsGiveTheFullFormsValues)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> value(-2048, 2047);
    for (int round = 0; round < 2000; ++round) {
        int32_t dc[64] = {}, corner[64] = {};
        dc[0] = value(random);
        // The first ten zigzag positions form the top-left triangle, where row + column is at most
        // 3. About a third of them stay zero, so sparse corners occur too.
        for (int i = 0; i < 10; ++i)
            corner[kZigzag[i]] = random() % 3 ? value(random) : 0;
        int32_t full[64], quick[64];
        inverseTransformFull(dc, full);
        inverseTransformDc(dc, quick);
        ASSERT_EQ(std::vector<int32_t>(full, full + 64), std::vector<int32_t>(quick, quick + 64)) << "DC " << dc[0];
        inverseTransformFull(corner, full);
        inverseTransformCorner(corner, quick);
        ASSERT_EQ(std::vector<int32_t>(full, full + 64), std::vector<int32_t>(quick, quick + 64));
    }
}

TEST(SorensonTransform, DcBlocks)
{
    int32_t block[64] = {};
    // A lone DC coefficient spreads as DC / 8 over the block: 1024 / 8 = 128.
    block[0] = 8 * 128;
    uint8_t pixels[64];
    inverseTransformIntra(block, pixels, 8);
    for (uint8_t p : pixels)
        ASSERT_EQ(p, 128);
    // -9 / 8 is -1.125 and must round to -1; a plain arithmetic shift would give -2.
    block[0] = -9;
    int16_t residual[64];
    inverseTransformResidual(block, 1, residual, 8);
    for (int16_t r : residual)
        ASSERT_EQ(r, -1);
}

TEST(SorensonPrediction, TheWordFormEqualsThePixelFormulas)
{
    std::mt19937 random(5);
    constexpr int32_t kStride = 40;
    std::vector<uint8_t> plane(kStride * 40);
    for (uint8_t& p : plane)
        p = uint8_t(random());
    for (int round = 0; round < 4000; ++round) {
        // Every alignment of the source and all four half-pixel cases.
        const int32_t x = 12 + int32_t(random() % 8), y = 12 + int32_t(random() % 8);
        // Vectors are in half pixels, so -8 to 8 moves the block by up to 4 pixels. With x and y
        // from 12 to 19, the pixels needed lie in 8 to 30, inside the 40x40 plane.
        const int32_t vx = int32_t(random() % 17) - 8, vy = int32_t(random() % 17) - 8;
        uint8_t words[64], pixels[64];
        predictBlock(plane.data() + y * kStride + x, kStride, vx, vy, words);
        predictBlockPixelwise(plane.data() + y * kStride + x, kStride, vx, vy, pixels);
        ASSERT_EQ(std::vector<uint8_t>(words, words + 64), std::vector<uint8_t>(pixels, pixels + 64)) << vx << "," << vy;
    }
}

TEST(SorensonPrediction, ChromaVectorsClippingAndBorders)
{
    // Chroma has half the resolution, so the vector is halved and quarter positions go to the half
    // pixel: 1 and -3 become 1 and -1, and 31 becomes 15.
    const int32_t single[][2] = { { 1, 1 }, { 2, 1 }, { 4, 2 }, { -3, -1 }, { 0, 0 }, { 31, 15 }, { -32, -16 } };
    for (const auto& c : single)
        EXPECT_EQ(chromaVector(c[0]), c[1]) << c[0];
    // The sum of four luma vectors counts sixteenths of a chroma pixel. 16 is one pixel, or 2 half
    // pixels; 15 and 17 round to it, 3 rounds to a half and 2 to nothing.
    const int32_t summed[][2] = { { 15, 2 }, { 16, 2 }, { 17, 2 }, { 30, 4 }, { -30, -4 }, { 3, 1 }, { 2, 0 } };
    for (const auto& c : summed)
        EXPECT_EQ(chromaVectorOfSum(c[0]), c[1]) << c[0];

    uint8_t prediction[64];
    std::fill(prediction, prediction + 64, 250);
    int16_t residual[64];
    std::fill(residual, residual + 64, 10);
    uint8_t out[64];
    // 250 + 10 = 260 must saturate at 255 rather than wrap to 4; below, 3 - 10 = -7 must become 0.
    storePrediction(prediction, residual, 8, out, 8);
    EXPECT_EQ(out[0], 255);
    std::fill(prediction, prediction + 64, 3);
    std::fill(residual, residual + 64, -10);
    storePrediction(prediction, residual, 8, out, 8);
    EXPECT_EQ(out[63], 0);

    // A 16x16 plane with its border: (-32, -32) at the top-left block reads
    // only border pixels, all equal to the picture's top-left pixel.
    constexpr int32_t kSide = 16, kStride = kSide + 2 * kFrameBorder;
    std::vector<uint8_t> block(kStride * kStride, 0);
    uint8_t* origin = block.data() + kFrameBorder * kStride + kFrameBorder;
    // x + y * 16 runs from 0 to 255, so even after wrapping each pixel has its own value, and 10
    // occurs at the top left alone.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            origin[y * kStride + x] = uint8_t(10 + x + y * 16);
    fillBorders(origin, kStride, kSide, kSide);
    // -32 half pixels is 16 whole pixels, so the block covers rows and columns -16 to -9.
    predictBlock(origin, kStride, -32, -32, prediction);
    for (uint8_t p : prediction)
        ASSERT_EQ(p, 10);
    EXPECT_EQ(block[0], 10);
    EXPECT_EQ(block[kStride * kStride - 1], origin[15 * kStride + 15]);
    // Column 20 lies right of the 16-pixel picture, so this checks a corner area: it must repeat
    // the last pixel of row 0.
    EXPECT_EQ(origin[-kFrameBorder * kStride + 20], origin[15]) << "above the picture: its first row, border included";
}

}
}
