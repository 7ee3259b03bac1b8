// The H.263-style encoder's entry points: parameters, the picture header's
// fields, picture types, rate control, the bit writer and the event and DC
// forms, with the pictures read back by the system's decoder.

#include "media/video/codecs/sorenson/SorensonBitBuffer.h"
#include "media/video/codecs/sorenson/SorensonBlockCoder.h"
#include "media/video/codecs/sorenson/SorensonCodeTables.h"
#include "media/video/codecs/sorenson/SorensonDecoderCore.h"
#include "media/video/codecs/sorenson/SorensonPictureWriter.h"
#include "media/video/codecs/sorenson/SorensonRateControl.h"
#include "tests/media/video/codecs/EncoderFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace media::video {
namespace {

using test::EncodeCall;
using test::Encoded;

// Parses the packet's own bits with the decoder's header reader, so the tests compare what a
// decoder would see and not the encoder's state. The check is an EXPECT because an ASSERT cannot
// be used in a function that returns a value. When reading fails, the test is marked failed and
// the caller still gets the header as far as it was filled.
SorensonPictureHeader headerOf(const Encoded& e)
{
    SorensonBitBuffer bits;
    attachForReading(bits, e.bytes.data(), uint32_t(e.bytes.size()));
    SorensonPictureHeader header;
    EXPECT_EQ(readPictureHeader(bits, header), kSorensonOk);
    return header;
}

// The start code and version take 22 bits, so the 8-bit reference lies in the low two bits of byte
// 2 and the high six of byte 3. With byte 2 ending in 01 and byte 3 being 000101xx it is 1 << 6 |
// 5 = 69. A packet under four bytes gives 999, which no 8-bit reference can equal, so a comparison
// fails instead of reading past the end.
uint32_t temporalReferenceOf(const Encoded& e) { return e.bytes.size() >= 4 ? uint32_t((e.bytes[2] & 3) << 6 | e.bytes[3] >> 2) : 999; }

TEST(SorensonEncoder, SizeCodesAndExplicitSizes)
{
    struct Case {
        int32_t width, height, code;
        const char* sizeFields;   // the bits after the size code, up to the picture type
    };
    // Code 0 carries both sides in 8 bits each: 200x100 is 11001000 01100100. One side above 255
    // moves both to 16 bits under code 1, so 300x100 spends 16 bits on the 100 as well. The
    // 352x200 case shows that a width shared with a fixed size is not enough to get its code; the
    // height must match too.
    const Case cases[] = {
        { 176, 144, 3, "" },
        { 200, 100, 0, "1100100001100100" },
        { 300, 100, 1, "00000001001011000000000001100100" },
        { 352, 200, 1, "00000001011000000000000011001000" },
        { 352, 288, 2, "" },
        { 128, 96, 4, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const test::Encoder e = test::makeEncoder(c.width, c.height);
        const Encoded picture = test::encode(e, test::flatTiles(c.width, c.height, 1), { .keyFrame = true });
        ASSERT_EQ(picture.result, kSorensonOk);
        // Ten bytes cover the longest form checked here: 33 bits up to and including the size
        // code, then 32 bits of explicit size.
        const std::string bits = test::bitString(picture.bytes.data(), 80);
        EXPECT_EQ(bits.substr(0, 22), "0000000000000000100001") << "start code and version 1";
        // The size code follows the 22 bits checked above and the 8 bits of temporal reference,
        // hence offset 30 and a length of three.
        EXPECT_EQ(std::stoi(bits.substr(30, 3), nullptr, 2), c.code);
        // For a fixed size the expected string is empty and this comparison holds trivially; there
        // the code above and the header read back below do the checking.
        EXPECT_EQ(bits.substr(33, std::string(c.sizeFields).size()), c.sizeFields);
        const SorensonPictureHeader header = headerOf(picture);
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, c.height);
        EXPECT_EQ(header.version, 1);
    }
}

TEST(SorensonEncoder, TemporalReferenceStartsAtZeroAndWrapsAt256)
{
    const test::Encoder e = test::makeEncoder(32, 32);
    const test::RgbPicture picture = test::flatTiles(32, 32, 2);
    std::vector<uint32_t> references;
    // Only the first picture is a key picture, so the counter is seen to advance over inter
    // pictures too. 258 pictures are the fewest that show both the wrap to 0 and the count going
    // on to 1 after it.
    for (int i = 0; i < 258; ++i) {
        const Encoded out = test::encode(e, picture, { .keyFrame = i == 0 });
        ASSERT_EQ(out.result, kSorensonOk);
        references.push_back(temporalReferenceOf(out));
    }
    EXPECT_EQ(references[0], 0u);
    EXPECT_EQ(references[1], 1u);
    EXPECT_EQ(references[255], 255u);
    EXPECT_EQ(references[256], 0u) << "the 257th coded picture";
    EXPECT_EQ(references[257], 1u);
}

TEST(SorensonEncoder, QualityGivesTheQuantiserWithTheRateControlOff)
{
    struct Case {
        int32_t quality, quantiser;
    };
    for (const Case c : { Case { 80, 7 }, Case { 100, 1 }, Case { 0, 31 }, Case { 50, 16 } }) {
        EXPECT_EQ(quantiserOfQuality(c.quality), c.quantiser);
        const test::Encoder e = test::makeEncoder(48, 32);
        const test::RgbPicture picture = test::cameraPicture(48, 32, 3);
        const Encoded intra = test::encode(e, picture, { .keyFrame = true, .quality = c.quality });
        ASSERT_EQ(intra.result, kSorensonOk);
        EXPECT_EQ(headerOf(intra).quantiser, c.quantiser) << "quality " << c.quality;
        const Encoded inter = test::encode(e, picture, { .quality = c.quality });
        EXPECT_EQ(headerOf(inter).quantiser, c.quantiser) << "quality " << c.quality;
    }
}

TEST(SorensonEncoder, ParameterRecords)
{
    const test::Encoder e = test::makeEncoder(32, 32);
    SorensonEncoderParams params;
    params.disposablePeriod = 3;
    params.zeroMotionOnly = 1;
    params.deblockingFlag = 1;
    params.keyQuantFromInter = 0;
    ASSERT_EQ(sorensonEncoderSetParams(e.get(), params), kSorensonOk);
    SorensonEncoderParams read;
    // A value the encoder was never given, so a getter that reports success without filling the
    // record would be noticed.
    read.disposablePeriod = -1;
    ASSERT_EQ(sorensonEncoderGetParams(e.get(), read), kSorensonOk);
    EXPECT_EQ(read.disposablePeriod, 3);
    EXPECT_EQ(read.zeroMotionOnly, 1);
    EXPECT_EQ(read.deblockingFlag, 1);
    EXPECT_EQ(read.keyQuantFromInter, 0);

    SorensonEncoderParams wrongSize;
    // The record's size field is checked before anything else is taken from it. The 9 set next
    // serves twice: it must not reach the encoder through the setter, and the refused getter must
    // not overwrite it.
    wrongSize.size = 24;
    wrongSize.disposablePeriod = 9;
    EXPECT_EQ(sorensonEncoderSetParams(e.get(), wrongSize), kSorensonBadOption);
    EXPECT_EQ(sorensonEncoderGetParams(e.get(), wrongSize), kSorensonBadOption);
    EXPECT_EQ(wrongSize.disposablePeriod, 9) << "a refused record is not filled";
    ASSERT_EQ(sorensonEncoderGetParams(e.get(), read), kSorensonOk);
    EXPECT_EQ(read.disposablePeriod, 3) << "a refused record changes nothing";

    // Skipping allowed: the quality caps the quantiser the rate control may use.
    SorensonEncoderParams skipping;
    skipping.allowFrameSkip = 1;
    skipping.quality = 80;
    ASSERT_EQ(sorensonEncoderSetParams(e.get(), skipping), kSorensonOk);
    // The cap is the quantiser that quality 80 maps to, 31 - 24 = 7.
    EXPECT_EQ(e->core->rateControl.maxQuantiser, 7);
    // Ten bytes are far too few for this picture, which drives the rate control towards coarse
    // quantisers; the header must still stay at or below the cap.
    const Encoded first = test::encode(e, test::cameraPicture(32, 32, 0), { .keyFrame = true, .targetBytes = 10 });
    ASSERT_EQ(first.result, kSorensonOk);
    EXPECT_LE(headerOf(first).quantiser, 7);
}

TEST(SorensonEncoder, DisposablePeriodSetsThePictureTypes)
{
    struct Case {
        int32_t period;
        std::vector<int32_t> types;   // after the intra picture
    };
    // The period is the number of disposable pictures (type 2) placed before each reference
    // picture (type 1). Period 2 gives 2, 2, 1 and then starts over; period 0 gives no disposable
    // pictures at all.
    const Case cases[] = { { 1, { 2, 1, 2, 1, 2 } }, { 0, { 1, 1, 1, 1, 1 } }, { 2, { 2, 2, 1, 2, 2 } } };
    for (const Case& c : cases) {
        SorensonEncoderParams params;
        params.disposablePeriod = c.period;
        const test::Encoder e = test::makeEncoder(32, 32, params);
        ASSERT_EQ(test::encode(e, test::cameraPicture(32, 32, 0), { .keyFrame = true }).pictureType, 0);
        std::vector<int32_t> types;
        for (size_t i = 0; i < c.types.size(); ++i) {
            const Encoded out = test::encode(e, test::cameraPicture(32, 32, uint32_t(i + 1)), {});
            types.push_back(out.pictureType);
            EXPECT_EQ(headerOf(out).pictureType, out.pictureType);
        }
        EXPECT_EQ(types, c.types) << "period " << c.period;
        EXPECT_EQ(test::encode(e, test::cameraPicture(32, 32, 9), { .keyFrame = true }).pictureType, 0);
        // For periods 1 and 2 the lists above end just where a type 1 would come next. Getting
        // type 2 here therefore shows that the key picture reset the count and did not merely pass
        // through it.
        EXPECT_EQ(test::encode(e, test::cameraPicture(32, 32, 9), {}).pictureType, c.period ? 2 : 1) << "an intra picture restarts the count";
    }
}

TEST(SorensonEncoder, RefusedPicturesAndCalls)
{
    const test::Encoder e = test::makeEncoder(64, 48);
    const test::RgbPicture picture = test::cameraPicture(64, 48, 0);
    std::vector<uint8_t> out(65536);
    int32_t type = -1;
    // The length is both input and output: it brings in the buffer's capacity and takes back the
    // packet's size, which is 0 after a refusal. That is why it is set again before each later
    // call; otherwise a call would start with no room and could fail for that reason instead.
    uint32_t length = uint32_t(out.size());

    // A picture of another size is refused before a pixel is read: its
    // buffer is smaller than the encoder's aligned size.
    const test::RgbPicture small = test::cameraPicture(32, 16, 0);
    EXPECT_EQ(sorensonEncodeFrame(e.get(), small.image(), 1, 0, 80, 15, out.data(), length, nullptr, type), kSorensonSizeMismatch);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(type, -1);

    PixelImage sixteenBit = picture.image();
    sixteenBit.format = kPixelFormat16x565;
    length = uint32_t(out.size());
    EXPECT_EQ(sorensonEncodeFrame(e.get(), sixteenBit, 1, 0, 80, 15, out.data(), length, nullptr, type), kSorensonBadInputFormat);

    PixelImage shortRows = picture.image();
    // The picture has four bytes a pixel, so a row of 64 needs 256 bytes. A stride of 192 would
    // make rows overlap, and it is reported as a size mismatch, as a null pixel pointer is below.
    shortRows.stride = 64 * 3;
    length = uint32_t(out.size());
    EXPECT_EQ(sorensonEncodeFrame(e.get(), shortRows, 1, 0, 80, 15, out.data(), length, nullptr, type), kSorensonSizeMismatch);

    PixelImage noPixels = picture.image();
    noPixels.pixels = nullptr;
    length = uint32_t(out.size());
    EXPECT_EQ(sorensonEncodeFrame(e.get(), noPixels, 1, 0, 80, 15, out.data(), length, nullptr, type), kSorensonSizeMismatch);
    EXPECT_EQ(e->core->framesCoded, 0);
    // The counter stands at -1 before the first coded picture, which then gets reference 0. A
    // refused picture that advanced it would leave a gap in the stream's numbering.
    EXPECT_EQ(e->core->picture.temporalReference, -1) << "refused pictures count nothing";

    length = uint32_t(out.size());
    EXPECT_EQ(sorensonEncodeFrame(nullptr, picture.image(), 1, 0, 80, 15, out.data(), length, nullptr, type), kSorensonNoCore);
    EXPECT_EQ(sorensonEncoderSetParams(nullptr, SorensonEncoderParams {}), kSorensonNoCore);

    // Sizes the buffers cannot hold make an encoder without a core.
    const test::Encoder huge = test::makeEncoder(65535, 65535);
    // The encoder object exists even when its buffers do not, so callers must test the core and
    // not just the pointer. The ASSERT keeps the next line from dereferencing null.
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->core, nullptr);
    length = uint32_t(out.size());
    // The 64x48 picture does not match this encoder's size either, so the result also shows that
    // the missing core is reported ahead of a size mismatch.
    EXPECT_EQ(sorensonEncodeFrame(huge.get(), picture.image(), 1, 0, 80, 15, out.data(), length, nullptr, type), kSorensonNoCore);
    EXPECT_EQ(test::makeEncoder(0, 10)->core, nullptr);
}

TEST(SorensonEncoder, TwentyFourBitPicturesCodeAsTheirThirtyTwoBitForm)
{
    const test::RgbPicture picture = test::cameraPicture(40, 24, 5);
    // The colour bytes of each pixel are packed without the fourth one: pixel 1 moves from bytes 4
    // to 6 down to bytes 3 to 5. Rows follow each other without padding, which gives the stride of
    // 40 * 3 = 120 below.
    std::vector<uint8_t> packed(size_t(40) * 24 * 3 + 7);
    for (size_t i = 0; i < size_t(40) * 24; ++i)
        for (int c = 0; c < 3; ++c)
            packed[i * 3 + size_t(c)] = picture.bytes[i * 4 + size_t(c)];
    const PixelImage image { kPixelFormat24, 40, 24, 0, 40 * 3, packed.data() };
    // Two encoders are needed because each coded picture changes the encoder's state; a second
    // picture from the same one would carry another temporal reference and could not match byte
    // for byte.
    const test::Encoder a = test::makeEncoder(40, 24), b = test::makeEncoder(40, 24);
    std::vector<uint8_t> out(8192);
    uint32_t length = uint32_t(out.size());
    int32_t type = -1;
    ASSERT_EQ(sorensonEncodeFrame(a.get(), image, 1, 0, 80, 15, out.data(), length, nullptr, type), kSorensonOk);
    // Trims the buffer to the length the call returned. The comparison that follows holds only
    // while the fixture's default settings amount to the arguments written out above.
    out.resize(length);
    EXPECT_EQ(out, test::encode(b, picture, { .keyFrame = true }).bytes);
}

TEST(SorensonEncoder, AFullOutputBufferReturns2AndKeepsTheReference)
{
    const test::Encoder e = test::makeEncoder(64, 48);
    test::Decoder d(sorensonCreate(64, 48));
    std::vector<std::vector<uint8_t>> stream;
    const Encoded intra = test::encode(e, test::cameraPicture(64, 48, 0), { .keyFrame = true });
    ASSERT_EQ(intra.result, kSorensonOk);
    // This keeps the address of the plane, not its pixels. Comparing it later shows whether the
    // encoder switched its reference buffers; the pixels themselves are covered by the decode at
    // the end of the test.
    const uint8_t* reference = test::lastReconstruction(e, 0).luma[0];

    // The writer holds back three bytes, so capacities 0, 2 and 3 leave no room for a single bit,
    // while 20 and half a packet run out after the picture has been started.
    for (const uint32_t capacity : { 0u, 2u, 3u, 20u, uint32_t(intra.bytes.size()) / 2 }) {
        const Encoded cut = test::encode(e, test::cameraPicture(64, 48, 1), { .keyFrame = true, .capacity = capacity });
        EXPECT_EQ(cut.result, kSorensonOutputFull) << "capacity " << capacity;
        EXPECT_TRUE(cut.bytes.empty());
        EXPECT_EQ(test::lastReconstruction(e, 0).luma[0], reference) << "the reference did not flip";
    }
    // The writer stops 24 bits short of the capacity and never passes it.
    std::vector<uint8_t> guarded(40, 0xA5);
    uint32_t length = 16;
    int32_t type = -1;
    const test::RgbPicture next = test::cameraPicture(64, 48, 1);
    EXPECT_EQ(sorensonEncodeFrame(e.get(), next.image(), 0, 0, 80, 15, guarded.data(), length, nullptr, type), kSorensonOutputFull);
    // A capacity of 16 bytes is 128 bits, less 24 is 104, or 13 bytes. Bytes 0 to 12 may have been
    // written; everything from byte 13 on must still hold the fill value, including the bytes past
    // the stated capacity.
    for (size_t i = 13; i < guarded.size(); ++i)
        EXPECT_EQ(guarded[i], 0xA5) << "byte " << i;

    // The next picture predicts from the intra picture, as a decoder that
    // never saw the refused ones does.
    const Encoded inter = test::encode(e, next, {});
    ASSERT_EQ(inter.result, kSorensonOk);
    // The decoder is fed only the two accepted packets. If a refused picture had altered the
    // reference, the inter picture would be predicted from something this decoder does not have
    // and the planes would differ.
    for (const Encoded* p : { &intra, &inter })
        ASSERT_EQ(sorensonDecodeFrame(d.get(), p->bytes.data(), uint32_t(p->bytes.size()), nullptr), kSorensonOk);
    EXPECT_EQ(test::firstDifference(*d, *e, test::lastReconstruction(e, inter.pictureType)), "");
}

TEST(SorensonBitWriter, BitsStatusesAndAlignment)
{
    // Filled with ones so that the zeros added by aligning show up in byte 0, and so that a stray
    // write to a later byte can be told from no write.
    uint8_t bytes[6] = { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    SorensonBitBuffer bits;
    attachForWriting(bits, bytes, 5);   // 40 bits less 24 held back
    EXPECT_EQ(bits.freeBits, 16);
    writeBits(bits, 0b101, 3);
    alignWriting(bits);
    EXPECT_EQ(bitsWritten(bits), 8u);
    EXPECT_EQ(bytes[0], 0b10100000);
    writeCode(bits, mvdCodes(), 40);
    EXPECT_EQ(bits.status, kSorensonNoSuchCode) << "no vector difference of 40";
    // A failure sticks to the buffer and stops later writes, so the status has to be taken before
    // writing can go on. The refused code left no bits behind: 8 bits before it plus 3 for the
    // next code make 11.
    takeStatus(bits);
    writeCode(bits, mvdCodes(), -1);   // 011
    EXPECT_EQ(bitsWritten(bits), 11u);
    writeBits(bits, 0xFF, 6);
    EXPECT_EQ(bits.status, kSorensonOutputFull) << "5 bits were free";
    // One bit would still fit into the 5 free ones. It is dropped because of the recorded failure,
    // so a packet cannot continue after a hole.
    writeBits(bits, 0, 1);
    EXPECT_EQ(bitsWritten(bits), 11u) << "nothing is written after a failure";
    EXPECT_EQ(bytes[1] >> 5, 0b011);
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[5], 0xFF);
}

TEST(SorensonEventWriter, CodesSignsAndEscapes)
{
    struct Case {
        bool last;
        int32_t run, level;
        const char* bits;
    };
    // A short code ends in its sign bit. The escape form is 0000011, one bit for the level's
    // width, LAST, six bits of RUN and the level in two's complement. Levels from -64 to 63 take 7
    // bits and others 11: -65 is written as 2048 - 65 = 1983, or 11110111111. Level 12 at run 0
    // still has a short code and 13 does not, and -1024 is the lowest value 11 bits can hold.
    const Case cases[] = {
        { false, 0, 1, "100" },
        { false, 0, -1, "101" },   // the code of (0, 0, 1), then the sign
        { true, 0, 1, "01110" },
        { false, 26, 1, "0000010101110" },
        { false, 27, 1, "0000011" "0" "0" "011011" "0000001" },   // RUN 27 has no code
        { false, 0, 12, "000001000000" },
        { false, 0, 13, "0000011" "0" "0" "000000" "0001101" },
        { true, 0, 4, "0000011" "0" "1" "000000" "0000100" },
        { true, 41, 1, "0000011" "0" "1" "101001" "0000001" },
        { false, 0, 63, "0000011" "0" "0" "000000" "0111111" },
        { false, 0, -64, "0000011" "0" "0" "000000" "1000000" },
        { false, 0, 64, "0000011" "1" "0" "000000" "00001000000" },
        { false, 3, -65, "0000011" "1" "0" "000011" "11110111111" },
        { true, 63, -1024, "0000011" "1" "1" "111111" "10000000000" },
    };
    for (const Case& c : cases) {
        uint8_t bytes[16] = {};
        SorensonBitBuffer bits;
        // Sixteen bytes leave 104 writable bits after the held-back 24, well above the longest
        // event of 7 + 1 + 1 + 6 + 11 = 26 bits.
        attachForWriting(bits, bytes, sizeof bytes);
        writeEvent(bits, c.last, c.run, c.level);
        ASSERT_EQ(bits.status, 0);
        EXPECT_EQ(test::bitString(bytes, bitsWritten(bits)), c.bits) << "LAST " << c.last << " RUN " << c.run << " LEVEL " << c.level;
    }
}

TEST(SorensonEventWriter, IntraDcAndTheBlocksEvents)
{
    SorensonBlockLevels block {};
    struct Case {
        int32_t dc;
        const char* bits;
    };
    // An intra DC is a plain 8-bit number except for 128, whose pattern 10000000 H.263 does not
    // allow and which is sent as 11111111.
    for (const Case c : { Case { 128, "11111111" }, Case { 127, "01111111" }, Case { 1, "00000001" }, Case { 254, "11111110" } }) {
        // Four bytes less the 24 held-back bits leave exactly 8, the size of the DC. The block is
        // not marked coded yet, so nothing but the DC is written.
        uint8_t bytes[4] = {};
        SorensonBitBuffer bits;
        attachForWriting(bits, bytes, sizeof bytes);
        block.dcLevel = c.dc;
        writeBlock(bits, block, true);
        EXPECT_EQ(test::bitString(bytes, bitsWritten(bits)), c.bits) << "DC " << c.dc;
    }
    // Events in zig-zag order: raster 1 is scan position 1, raster 8 scan
    // position 2, raster 9 position 4 (a run of one over position 3).
    block.coded = true;
    block.levels[1] = 2;
    block.levels[8] = -1;
    block.levels[9] = 1;
    uint8_t bytes[8] = {};
    SorensonBitBuffer bits;
    attachForWriting(bits, bytes, sizeof bytes);
    // Written as an inter block, so the DC level left over from the loop stays out of the bits.
    // Position 0 has no level and counts as a zero, which is why the first event has a run of 1.
    writeBlock(bits, block, false);
    EXPECT_EQ(test::bitString(bytes, bitsWritten(bits)), "0101000" "101" "0011110") << "inter: (0, 1, 2), (0, 0, -1), (1, 1, 1); the DC "
                                                                                      "position is part of the first run";
}

TEST(SorensonRateControl, BudgetsSteerTheCodedSize)
{
    // A moving texture over 40 pictures at two budgets: the smaller budget
    // ends with larger quantisers and fewer bytes, and both land near their
    // budgets over the run.
    struct Run {
        int32_t bytesPerPicture;
        size_t total = 0;
        int32_t lastQuantiser = 0;
        int32_t stepped = 0;
    };
    // Only the budget is given; the other members keep their zero initialisers and are filled by
    // the loop.
    Run runs[] = { { 600 }, { 3000 } };
    for (Run& run : runs) {
        const test::Encoder e = test::makeEncoder(176, 144);
        for (uint32_t i = 0; i < 40; ++i) {
            const Encoded out = test::encode(e, test::movingTexture(176, 144, i), { .keyFrame = i % 20 == 0, .targetBytes = run.bytesPerPicture });
            ASSERT_EQ(out.result, kSorensonOk);
            run.total += out.bytes.size();
            // Compares the quantiser after the picture's last macroblock with the one in its
            // header, and so counts pictures that ended away from where they started. One that
            // stepped away and came back is not counted.
            run.stepped += e->core->rateControl.quantiser != headerOf(out).quantiser;
        }
        run.lastQuantiser = e->core->rateControl.keyQuantiser;
        const double average = double(run.total) / 40;
        // The limits are wide, 240 to 960 bytes for the budget of 600 and 1200 to 4800 for 3000,
        // as the average includes two intra pictures and the time the control needs to settle.
        EXPECT_GT(average, run.bytesPerPicture * 0.4) << run.bytesPerPicture;
        EXPECT_LT(average, run.bytesPerPicture * 1.6) << run.bytesPerPicture;
    }
    EXPECT_LT(runs[0].total, runs[1].total);
    EXPECT_GT(runs[0].lastQuantiser, runs[1].lastQuantiser);
    // The two runs are added, so it is enough that one of them stepped.
    EXPECT_GT(runs[0].stepped + runs[1].stepped, 0) << "the quantiser moved inside pictures";
}

TEST(SorensonRateControl, QuantiserStepsAndTheirTakeBack)
{
    EncoderRateControl rc;
    startRatePicture(rc, false, 8000, 0, 10, 1);
    EXPECT_EQ(rc.quantiser, 5) << "the first picture starts from 5";
    // The target is set by hand to test the stepping alone. From 5 to 9 is a difference of 4, cut
    // to 2, so the quantiser becomes 7 and mode 0 turns into mode 1, the form that carries a
    // quantiser step.
    rc.targetQuantiser = 9;
    int32_t mode = 0;
    beforeRateMacroblock(rc, mode);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(rc.quantiser, 7) << "at most two a macroblock";
    EXPECT_EQ(rc.lastStep, 2);
    // Subtracts the last step again, 7 - 2 = 5, so the quantiser returns to what it was before the
    // macroblock.
    takeRateStepBack(rc);
    EXPECT_EQ(rc.quantiser, 5);
    // The target is still 9, so a step is wanted here; it is withheld because this mode has no
    // form with a quantiser step.
    mode = 2;
    beforeRateMacroblock(rc, mode);
    EXPECT_EQ(mode, 2) << "INTER4V keeps the quantiser";
    EXPECT_EQ(rc.quantiser, 5);
    // Now the target lies below the quantiser: 4 - 5 is a step of -1, inside the limit, and intra
    // mode 3 becomes its stepping form, mode 4.
    rc.targetQuantiser = 4;
    mode = 3;
    beforeRateMacroblock(rc, mode);
    EXPECT_EQ(mode, 4);
    EXPECT_EQ(rc.lastStep, -1);

    uint8_t bytes[8] = {};
    SorensonBitBuffer bits;
    attachForWriting(bits, bytes, sizeof bytes);
    // A mode that carries a step can only express -2, -1, 1 and 2. Both 0 and 3 are refused, so
    // the caller has to choose the mode and the step together, as beforeRateMacroblock does.
    EXPECT_EQ(writeMacroblockHeader(bits, true, 1, 0, 0), kSorensonBadQuantStep);
    EXPECT_EQ(writeMacroblockHeader(bits, true, 1, 0, 3), kSorensonBadQuantStep);
    // A difference outside the coded range of -32 to 31 is moved by 64 once. 50 - (-50) = 100
    // becomes 36, still outside, and has no code; 31 - (-31) = 62 becomes -2, which has one.
    EXPECT_EQ(writeVectorDifference(bits, { 50, 0 }, { -50, 0 }), kSorensonBadVector) << "100 wraps to 36";
    EXPECT_EQ(writeVectorDifference(bits, { 31, 0 }, { -31, 0 }), kSorensonOk) << "62 wraps to -2";
}

}
}
