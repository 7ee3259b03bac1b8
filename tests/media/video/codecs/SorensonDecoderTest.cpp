// The H.263-style decoder's entry points over hand-made pictures: the
// calling order and result codes, the reference frames, the header's
// fields, stuffing, escapes and vector prediction.

#include "media/video/codecs/sorenson/SorensonDecoderCore.h"
#include "media/video/codecs/sorenson/SorensonDequant.h"
#include "media/video/codecs/sorenson/SorensonTransform.h"
#include "media/video/codecs/sorenson/SorensonVideoDecoder.h"
#include "tests/media/video/codecs/BitWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace media::video {
namespace {

using test::BitWriter;
using test::HeaderFields;

// Releases through the decoder's own destroy call, so assigning a new decoder to a Decoder also
// frees the one it held.
struct DecoderDeleter {
    void operator()(SorensonVideoDecoder* d) const { sorensonDestroy(d); }
};
using Decoder = std::unique_ptr<SorensonVideoDecoder, DecoderDeleter>;

// Holds the dequantisation table for the length of each test. Acquire and release must stay
// paired, because the table test further down relies on nobody holding it.
class SorensonDecoder : public testing::Test {
protected:
    void SetUp() override { sorensonAcquireDequantTable(); }
    void TearDown() override { sorensonReleaseDequantTable(); }

    static Decoder make(int32_t w, int32_t h) { return Decoder(sorensonCreate(w, h)); }

    static int32_t decode(const Decoder& d, const std::vector<uint8_t>& picture)
    {
        return sorensonDecodeFrame(d.get(), picture.data(), uint32_t(picture.size()), nullptr);
    }

    // Reads through the decoder's current output plane, so a picture must have decoded first:
    // until then the plane is null. Rows are yStride apart, which is more than the width.
    static uint8_t lumaAt(const Decoder& d, int x, int y) { return d->planes[kPlaneY][y * d->yStride + x]; }
};

TEST_F(SorensonDecoder, APictureOfAnotherSizeIsRefusedUntilTheDecoderIsMadeAgain)
{
    const std::vector<uint8_t> picture = test::flatIntraPicture(176, 144, 90);
    Decoder d = make(320, 240);
    EXPECT_EQ(decode(d, picture), kSorensonSizeMismatch);
    // The refusal comes before any output is set. Probing still reports the size in the picture,
    // which is what a caller needs to make a fitting decoder.
    EXPECT_EQ(d->planes[kPlaneY], nullptr);
    EXPECT_EQ(d->yStride, 0);
    int32_t type = -1, w = 0, h = 0;
    EXPECT_EQ(sorensonProbeHeader(d.get(), picture.data(), uint32_t(picture.size()), &type, &w, &h), kSorensonOk);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(w, 176);
    EXPECT_EQ(h, 144);
    d = make(w, h);
    ASSERT_EQ(decode(d, picture), kSorensonOk);
    EXPECT_EQ(lumaAt(d, 175, 143), 90);
}

TEST_F(SorensonDecoder, ADisposablePictureIsNeverAReference)
{
    Decoder d = make(32, 32);
    ASSERT_EQ(decode(d, test::flatIntraPicture(32, 32, 200)), kSorensonOk);
    // The disposable picture is shown like any other and counts in picturesDecoded, but the
    // reference stays at 200. Had it been replaced, the copy below would show 50.
    ASSERT_EQ(decode(d, test::flatIntraPicture(32, 32, 50, kPictureDisposable)), kSorensonOk);
    EXPECT_EQ(lumaAt(d, 5, 5), 50);
    ASSERT_EQ(decode(d, test::copyPicture(32, 32)), kSorensonOk);
    EXPECT_EQ(lumaAt(d, 5, 5), 200) << "the P picture copies the I picture, not the disposable one";
    EXPECT_EQ(d->core->picturesDecoded, 3);
}

TEST_F(SorensonDecoder, ATruncatedPictureFailsAndTheLastGoodReferenceStays)
{
    Decoder d = make(64, 48);
    ASSERT_EQ(decode(d, test::flatIntraPicture(64, 48, 180)), kSorensonOk);
    uint8_t* const handedOut = d->planes[kPlaneY];
    std::vector<uint8_t> cut = test::flatIntraPicture(64, 48, 20, kPictureInter);
    // Losing the last four bytes makes the data run out inside the picture, not in its header, so
    // the decoder has already started work when it fails.
    cut.resize(cut.size() - 4);
    EXPECT_EQ(decode(d, cut), kSorensonDataEnded);
    EXPECT_EQ(d->planes[kPlaneY], handedOut) << "a failed picture keeps the previous planes";
    EXPECT_EQ(d->core->picturesDecoded, 1);
    // The copy shows whatever the reference holds: 180 proves that the failed picture, whose level
    // was 20, did not become it.
    ASSERT_EQ(decode(d, test::copyPicture(64, 48)), kSorensonOk);
    EXPECT_EQ(lumaAt(d, 63, 47), 180);
}

TEST_F(SorensonDecoder, EntryPointsOutsideTheDecodingPath)
{
    // Creation still returns an object when no core can be made, so callers see the failure
    // through the null core or through kSorensonNoCore at the first decode.
    Decoder noCore = make(16, 0);
    ASSERT_NE(noCore, nullptr);
    EXPECT_EQ(noCore->core, nullptr);
    EXPECT_EQ(decode(noCore, test::flatIntraPicture(16, 16, 1)), kSorensonNoCore);

    // 65535 x 65535 would ask for gigabytes: the core is not made.
    Decoder huge = make(65535, 65535);
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->core, nullptr);

    Decoder d = make(100, 50);
    ASSERT_EQ(decode(d, test::flatIntraPicture(100, 50, 77)), kSorensonOk);
    // Strides are wider than the picture: 100 rounds up to 112 in whole macroblocks and 112 + 32 =
    // 144, while the chroma half gives 56 + 32 = 88.
    EXPECT_EQ(d->yStride, 144);
    EXPECT_EQ(d->uvStride, 88);
    EXPECT_EQ(d->alphaStride, 0);
    EXPECT_EQ(d->planes[kPlaneAlpha], nullptr);

    EXPECT_EQ(sorensonSetOption(d.get(), { 8, 2 }), kSorensonOk);
    EXPECT_EQ(d->core->deblockingChoice, 2);
    EXPECT_EQ(sorensonSetOption(d.get(), { 7, 0 }), kSorensonBadOption);
    ASSERT_EQ(decode(d, test::flatIntraPicture(100, 50, 77)), kSorensonOk);
    EXPECT_EQ(lumaAt(d, 99, 49), 77) << "the deblocking choice changes no pixel";

    uint8_t* planes[4];
    // The alpha stride starts at -1 so that the 0 expected below can only come from the call.
    int32_t ys = 0, uvs = 0, as = -1;
    sorensonGetPlanes(d.get(), planes, &ys, &uvs, &as);
    EXPECT_EQ(planes[0], d->planes[0]);
    EXPECT_EQ(ys, 144);
    EXPECT_EQ(uvs, 88);
    EXPECT_EQ(as, 0);
    EXPECT_EQ(sorensonDestroy(nullptr), kSorensonOk);
}

// Uses TEST instead of the fixture, whose SetUp would acquire the table. The decoder has its core
// here, so the failure is kSorensonInvalid, not kSorensonNoCore.
TEST(SorensonDecoderTables, WithoutTheDequantisationTableNothingDecodes)
{
    SorensonVideoDecoder* d = sorensonCreate(16, 16);
    const std::vector<uint8_t> picture = test::flatIntraPicture(16, 16, 1);
    EXPECT_EQ(sorensonDecodeFrame(d, picture.data(), uint32_t(picture.size()), nullptr), kSorensonInvalid);
    sorensonDestroy(d);
}

// The width and height set the size the decoder is made with, and for pictures that decode they
// also locate the last pixel to check.
struct HeaderCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t result;
    int32_t width, height;
};

// Follows the header with flat intra macroblocks: no coded coefficients, just six 8-bit DC values
// (four luma, two chroma) of 128. There is no COD bit, so this fits intra pictures only. The count
// must cover the picture for it to decode; 0 leaves the bare header.
std::vector<uint8_t> headerOnly(const HeaderFields& h, int macroblocks)
{
    BitWriter w;
    test::writeHeader(w, h);
    for (int i = 0; i < macroblocks; ++i) {
        w.code(mcbpcIntraCodes(), 0);
        w.code(cbpyCodes(), 0);
        for (int b = 0; b < 6; ++b)
            w.bits(128, 8);
    }
    return w.bytes();
}

TEST_F(SorensonDecoder, PictureHeaders)
{
    // The 99 macroblocks fill 176 x 144 (11 x 9) and the decoder is made at that size, which
    // leaves the version as the only reason to refuse the picture.
    HeaderFields v2;
    v2.version = 2;
    v2.sizeCode = 3;
    HeaderFields thin;
    thin.sizeCode = 0;
    thin.width = 255;
    // One row of pixels still takes a whole macroblock row: 255 pixels round up to 16 macroblocks,
    // the count passed below.
    thin.height = 1;
    HeaderFields zeroWidth;
    zeroWidth.sizeCode = 1;
    zeroWidth.width = 0;
    zeroWidth.height = 16;
    HeaderFields extra;
    extra.sizeCode = 0;
    extra.width = 16;
    extra.height = 16;
    // These bytes lie between the header fields and the first macroblock. A decoder that did not
    // skip them exactly would read the macroblock codes from the wrong bit.
    extra.extra = { 0xAB, 0x01 };
    HeaderFields sizeSeven;
    sizeSeven.sizeCode = 7;
    std::vector<uint8_t> sixteenBits = { 0x00, 0x00 };
    std::vector<uint8_t> badStart = headerOnly(extra, 1);
    badStart[2] = 0x00;   // the 17th bit of the start code cleared

    const HeaderCase cases[] = {
        { "16 bits", sixteenBits, kSorensonInvalid, 0, 0 },
        { "no start code", badStart, kSorensonInvalid, 0, 0 },
        { "version 2", headerOnly(v2, 99), kSorensonInvalid, 176, 144 },
        { "size code 7", headerOnly(sizeSeven, 0), kSorensonInvalid, 0, 0 },
        { "255 x 1", headerOnly(thin, 16), kSorensonOk, 255, 1 },
        { "width 0", headerOnly(zeroWidth, 1), kSorensonInvalid, 0, 16 },
        { "extra information", headerOnly(extra, 1), kSorensonOk, 16, 16 },
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A size of 0 is replaced by 16, since a decoder without a core would answer
        // kSorensonNoCore and hide the header's own result.
        Decoder d = make(c.width > 0 ? c.width : 16, c.height > 0 ? c.height : 16);
        EXPECT_EQ(decode(d, c.bytes), c.result);
        if (c.result == kSorensonOk) {
            EXPECT_EQ(lumaAt(d, c.width - 1, c.height - 1), 128);
        }
    }
}

TEST_F(SorensonDecoder, StuffingIsSkippedInBothPictureKinds)
{
    HeaderFields h;
    h.width = 16;
    h.height = 16;
    BitWriter intra;
    test::writeHeader(intra, h);
    // Stuffing stands where a macroblock type would and uses up no macroblock, so the single
    // macroblock of this picture is still to come after three of them.
    for (int i = 0; i < 3; ++i)
        intra.code(mcbpcIntraCodes(), kMcbpcIntraStuffing);
    intra.code(mcbpcIntraCodes(), 0);
    intra.code(cbpyCodes(), 0);
    for (int b = 0; b < 6; ++b)
        intra.bits(60, 8);
    Decoder d = make(16, 16);
    ASSERT_EQ(decode(d, intra.bytes()), kSorensonOk);
    EXPECT_EQ(lumaAt(d, 0, 0), 60);

    // P picture: stuffing, then COD is read again for the same macroblock.
    h.pictureType = kPictureInter;
    BitWriter inter;
    test::writeHeader(inter, h);
    inter.bits(0, 1);
    inter.code(mcbpcInterCodes(), kMcbpcInterStuffing);
    inter.bits(1, 1);   // not coded after all
    ASSERT_EQ(decode(d, inter.bytes()), kSorensonOk);
    EXPECT_EQ(lumaAt(d, 15, 15), 60);
    // The position must match the bits written, not the padded bytes. A decoder that kept the
    // first COD after the stuffing would take the last bit for the start of a macroblock type and
    // end elsewhere.
    EXPECT_EQ(d->core->bits.position, inter.bitLength());
}

// One intra block whose only AC coefficient is an escaped level at scan
// position 1, against the inverse transform of that block.
TEST_F(SorensonDecoder, EscapedLevelsInBothVersions)
{
    // longForm matters in version 1 only, where a flag bit picks 7 or 11 level bits; version 0 has
    // 8 and no flag.
    struct Case {
        uint32_t version;
        int32_t level;
        bool longForm;
    };
    // The levels sit at or inside the limits of their forms: -128 is the lowest in 8 bits and
    // -1024 in 11, -60 fits the 7-bit form, and 100 is past its maximum of 63.
    for (const Case c : { Case { 0, 100, false }, Case { 0, -128, false }, Case { 1, 100, true }, Case { 1, -60, false }, Case { 1, -1024, true } }) {
        SCOPED_TRACE(c.level);
        HeaderFields h;
        h.version = c.version;
        h.width = 16;
        h.height = 16;
        h.quantiser = 3;
        BitWriter w;
        test::writeHeader(w, h);
        w.code(mcbpcIntraCodes(), 0);
        w.code(cbpyCodes(), 8);   // luma block 0 coded
        w.bits(64, 8);            // INTRADC
        w.code(tcoefCodes(), kTcoefEscape);
        if (c.version == 1)
            w.bits(c.longForm ? 1 : 0, 1);
        const int levelBits = c.version == 0 ? 8 : c.longForm ? 11 : 7;
        w.bits(1, 1);   // LAST
        w.bits(0, 6);   // RUN
        // The mask keeps the two's complement bits of the level: -60 in 7 bits is written as 68.
        w.bits(uint32_t(c.level) & ((1u << levelBits) - 1), levelBits);
        for (int b = 1; b < 6; ++b)
            w.bits(64, 8);
        Decoder d = make(16, 16);
        ASSERT_EQ(decode(d, w.bytes()), kSorensonOk);
        int32_t coefficients[64] = {};
        // An intra DC value is scaled by 8 whatever the quantiser, so 64 becomes 512. The AC level
        // goes to index 1 because RUN 0 skips nothing after the DC.
        coefficients[0] = 8 * 64;
        coefficients[1] = dequantisedLevel(3, c.level);
        uint8_t expected[64];
        // The expected pixels come from the decoder's own dequantiser and transform, so this test
        // checks how the bits are read, not the arithmetic of those two.
        inverseTransformIntra(coefficients, expected, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(lumaAt(d, x, y), expected[y * 8 + x]) << x << "," << y;
    }
}

// P macroblocks of one vector each, all not coded in their blocks: the
// vectors are read and predicted, the wrap applies.
TEST_F(SorensonDecoder, VectorPredictionAndWrap)
{
    // Three macroblocks in a single row: none has a neighbour above, so prediction works from the
    // left or from within the macroblock.
    Decoder d = make(48, 16);
    ASSERT_EQ(decode(d, test::flatIntraPicture(48, 16, 100)), kSorensonOk);
    HeaderFields h;
    h.width = 48;
    h.height = 16;
    h.pictureType = kPictureInter;
    BitWriter w;
    test::writeHeader(w, h);
    auto interMacroblock = [&](int dx, int dy) {
        w.bits(0, 1);
        w.code(mcbpcInterCodes(), 0);   // INTER, CBPC 00
        w.code(cbpyCodes(), 15);        // inverted: no luma block coded
        w.code(mvdCodes(), dx);
        w.code(mvdCodes(), dy);
    };
    // With no neighbour on the left either, the prediction is zero and the differences are the
    // vector itself.
    interMacroblock(31, -5);
    // 31 + 2 = 33 lies outside -32..31, so 64 is taken off. The vertical part has difference 0 and
    // stays at -5.
    interMacroblock(2, 0);   // predicted from the left: 31 + 2 wraps to -31
    // INTER4V in the first row: block 0 predicts from the left macroblock's
    // vector 1 (a one-vector macroblock: its vector 0), block 1 from block 0.
    w.bits(0, 1);
    w.code(mcbpcInterCodes(), 8);   // INTER4V, CBPC 00
    w.code(cbpyCodes(), 15);
    const int differences[4][2] = { { 1, 1 }, { 3, 0 }, { -2, 4 }, { 0, -1 } };
    for (const auto& v : differences) {
        w.code(mvdCodes(), v[0]);
        w.code(mvdCodes(), v[1]);
    }
    ASSERT_EQ(decode(d, w.bytes()), kSorensonOk);
    // Each macroblock owns eight values, an x and y pair for each of its four blocks, so the
    // second starts at 8 and the third at 16.
    const int32_t* v = d->core->mbVectors;
    EXPECT_EQ(v[0], 31);
    EXPECT_EQ(v[1], -5);
    EXPECT_EQ(v[8], -31);
    EXPECT_EQ(v[9], -5);
    EXPECT_EQ(d->core->mbTypes[2], 2);
    EXPECT_EQ(v[16], -31 + 1);
    EXPECT_EQ(v[17], -5 + 1);
    EXPECT_EQ(v[18], -30 + 3) << "block 1 in the first row predicts from block 0";
    EXPECT_EQ(v[19], -4);
    // Blocks 2 and 3 take medians: block 2 of the left macroblock's vector
    // (-31, -5), block 0 and block 1; block 3 of blocks 2, 0 and 1.
    EXPECT_EQ(v[20], -30 - 2);
    // The medians are taken per component. Block 2 sees x of -31, -30, -27 and y of -5, -4, -4,
    // giving (-30, -4) and the vector (-32, 0). Block 3 sees x of -32, -30, -27 and y of 0, -4,
    // -4, again (-30, -4), and ends at (-30, -5).
    EXPECT_EQ(v[21], -4 + 4);
    EXPECT_EQ(v[22], -30 + 0);
    EXPECT_EQ(v[23], -4 - 1);
}

// An inter block whose events run past position 63 adds nothing, even when
// an earlier block left a residual in the buffer.
TEST_F(SorensonDecoder, AnAbandonedInterBlockLeavesNoStaleResidual)
{
    Decoder d = make(32, 16);
    ASSERT_EQ(decode(d, test::flatIntraPicture(32, 16, 100)), kSorensonOk);
    HeaderFields h;
    h.width = 32;
    h.height = 16;
    h.pictureType = kPictureInter;
    h.quantiser = 8;
    BitWriter w;
    test::writeHeader(w, h);
    // Both macroblocks have zero vectors and code only luma block 0, so any change from 100 comes
    // from the residual. The order matters: the good block must come first to leave something in
    // the buffer.
    for (int mb = 0; mb < 2; ++mb) {
        w.bits(0, 1);
        w.code(mcbpcInterCodes(), 0);
        w.code(cbpyCodes(), 15 ^ 8);   // inverted: luma block 0 coded
        w.code(mvdCodes(), 0);
        w.code(mvdCodes(), 0);
        if (mb == 0) {
            w.code(tcoefCodes(), 58);   // LAST, RUN 0, LEVEL 1: a DC residual
            w.bits(0, 1);
        } else {
            // Each event skips 26 positions and fills the next: the first lands at 26, the second
            // at 53, and the third passes 63. No event carries LAST, so the overrun itself ends
            // the block.
            w.code(tcoefCodes(), 57);   // RUN 26, LEVEL 1, not last
            w.bits(0, 1);
            w.code(tcoefCodes(), 57);
            w.bits(0, 1);
            w.code(tcoefCodes(), 57);   // position 81: abandoned
            w.bits(0, 1);
        }
    }
    // The overrun is not an error for the picture: the decoder drops the block, including the two
    // levels that did fit, and carries on.
    ASSERT_EQ(decode(d, w.bytes()), kSorensonOk);
    EXPECT_NE(lumaAt(d, 0, 0), 100) << "the first macroblock's residual shows";
    EXPECT_EQ(lumaAt(d, 16, 0), 100) << "the abandoned block adds nothing";
    // Luma block 0 of the second macroblock covers x 16 to 23 and y 0 to 7, so this and the check
    // above are its opposite corners.
    EXPECT_EQ(lumaAt(d, 23, 7), 100);
}

}
}
