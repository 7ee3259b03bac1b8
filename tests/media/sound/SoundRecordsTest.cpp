// The sound records: the format word, transform composition, the sample
// count a definition's data holds, and the format bytes that are supported.

#include "media/sound/Mp3FrameHeader.h"
#include "media/sound/SoundDef.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/SoundXform.h"
#include "tests/media/sound/GuardedBytes.h"
#include "tests/media/sound/MpegFixtures.h"

#include <gtest/gtest.h>

namespace media {
namespace {

// Bit 0 of the word is stereo, bit 1 is 16-bit, bits 2 and 3 are the rate index, and the codec
// starts at bit 4. So 0x19 is codec 1, rate index 2, 8-bit stereo: 2 bytes a frame at 22050 Hz.
TEST(SoundFormat, FrameSizeRateAndCodecOfTheFormatWord)
{
    struct Row {
        uint32_t format;
        // rateShift is 3 minus the rate index, the number of halvings from 44100. The lowest rate
        // is cut to 5512, and 5512 * 8 = 44096 is 4 short of 44100, which sets the tolerance used
        // below.
        int32_t frameSize, rateShift, sampleRate;
        SoundCodec codec;
    } rows[] = {
        {0x00, 1, 3, 5512, SoundCodec::Pcm},
        {0x03, 4, 3, 5512, SoundCodec::Pcm},
        {0x0F, 4, 0, 44100, SoundCodec::Pcm},
        {0x3E, 2, 0, 44100, SoundCodec::PcmLittleEndian},
        {0x19, 2, 1, 22050, SoundCodec::Adpcm},
        {0x25, 2, 2, 11025, SoundCodec::Mp3},
        {0xB2, 2, 3, 5512, SoundCodec::Speex},
        {0x100, 1, 3, 5512, SoundCodec::ScriptSound},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(SoundFormat::frameSize(row.format), row.frameSize);
        EXPECT_EQ(SoundFormat::rateShift(row.format), row.rateShift);
        EXPECT_EQ(SoundFormat::sampleRate(row.format), row.sampleRate);
        EXPECT_EQ(SoundFormat::codec(row.format), row.codec);
        // A second at the format's rate is (nearly) a second of 44k frames.
        EXPECT_NEAR(double(SoundFormat::to44kFrames(row.format, row.sampleRate)), 44100.0, 4.0);
        // Taking the word apart and putting it together again must lose nothing. make wants the
        // rate index, not the shift, and the codec may exceed four bits, as in 0x100.
        EXPECT_EQ(SoundFormat::make(row.codec, SoundFormat::rateIndex(row.format), SoundFormat::is16Bit(row.format),
                                    SoundFormat::isStereo(row.format)),
                  row.format);
    }
}

TEST(SoundXform, CombinedTransformsApplyTheFirstThenTheSecond)
{
    // A default SoundXform has to be neutral on both sides, including for negative and over-100
    // percentages.
    const SoundXform identity;
    const SoundXform samples[] = {
        {80, 60, 40, 30, 70}, {0, 100, 0, 0, 100}, {100, 0, 100, 100, 0}, {250, -50, 20, 20, -50}, {100, 100, 100, 0, 0},
    };
    for (const SoundXform& x : samples) {
        SoundXform got;
        combineXform(got, identity, x);
        EXPECT_EQ(got, x);
        combineXform(got, x, identity);
        EXPECT_EQ(got, x);
    }

    // The five numbers are volume, left to left, right to left, left to right and right to right,
    // in percent. In the first row volume is 80 * 50 / 100 = 40, left to left is 60 + 30 * 50 /
    // 100 = 75, and right to left is 40 + 70 * 50 / 100 = 75. In the truncation row -7 * 50 / 100
    // = -3.5 becomes -3. In the last row the volume product is 10^12 before the division, beyond
    // 32 bits, and the quotient 10^10 is held at INT32_MAX.
    struct Row {
        const char* what;
        SoundXform first, second, combined;
    } rows[] = {
        // L1 = .6L + .4R, R1 = .3L + .7R; then L2 = L1 + .5 R1, R2 = .5 R1.
        {"mixes compose", {80, 60, 40, 30, 70}, {50, 100, 50, 0, 50}, {40, 75, 75, 15, 35}},
        {"swap twice is the identity", {100, 0, 100, 100, 0}, {100, 0, 100, 100, 0}, {100, 100, 0, 0, 100}},
        {"division truncates toward zero", {-7, -33, 0, 0, 100}, {50, 3, 0, 0, 100}, {-3, 0, 0, 0, 100}},
        {"large percentages saturate", {1000000, 100, 0, 0, 100}, {1000000, 100, 0, 0, 100}, {INT32_MAX, 100, 0, 0, 100}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SoundXform got;
        combineXform(got, row.first, row.second);
        EXPECT_EQ(got, row.combined);
        // The destination may be an input.
        SoundXform inPlace = row.first;
        // A result percentage can draw on several of the first transform's values, so storing
        // results one by one into an aliased destination could feed a changed value into a later
        // sum.
        combineXform(inPlace, inPlace, row.second);
        EXPECT_EQ(inPlace, row.combined);
    }
}

TEST(SoundDef, TheSampleCountIsLoweredToWhatTheDataHolds)
{
    using test::Bytes;
    // A 22.05 kHz mono MP3 after 3 stray bytes, declared at 44.1 kHz: each
    // 576-sample frame holds 1152 samples at the declared rate.
    Bytes mp3 = test::lameEncode(22050, 1, "-m m -b 32");
    ASSERT_FALSE(mp3.empty());
    int32_t mp3Frames = 0;
    Mp3FrameInfo info;
    // Counts frames independently of validateSampleCount by stepping from header to header. The at
    // + 4 test keeps parse from reading its four bytes past the end.
    for (size_t at = 0; at + 4 <= mp3.size() && Mp3FrameHeader::parse(mp3.data() + at, info); at += size_t(info.frameBytes()))
        ++mp3Frames;
    ASSERT_GT(mp3Frames, 10);
    // The 0xFF among the stray bytes looks like the start of a sync, but 0x12 lacks the remaining
    // sync bits, so the search has to go on to the real frame.
    mp3.insert(mp3.begin(), {0x00, 0xFF, 0x12});
    // At 32 kbit/s and 22050 Hz a frame is about 104 bytes, so dropping 10 damages the last frame
    // alone.
    const Bytes cutMp3(mp3.begin(), mp3.end() - 10);

    const Bytes bytes1000(1000, 0x80);
    const Bytes nelly(640, 0);
    const test::GuardedBytes noBytes(Bytes {});
    // Rate index 3 declares 44100 Hz although the stream runs at 22050, which doubles the count
    // per frame.
    const uint32_t mp3Format = SoundFormat::make(SoundCodec::Mp3, 3, true, false);
    // count is the smaller of the declared count and what the data holds, while duration follows
    // the data even when fewer samples are declared: 1000 bytes at 4 a frame give 250, though only
    // 100 are declared. ADPCM divides all bits by code size and channels: 8000 / (4 * 2) = 1000.
    // The MP3 rows declare 1 << 30 so that the data is the limit. Speex takes both values from the
    // declaration.
    struct Row {
        const char* what;
        uint32_t format;
        const uint8_t* data;
        int32_t length;
        int32_t declared;
        int32_t count;
        double duration;
    } rows[] = {
        {"PCM 16-bit stereo", SoundFormat::make(SoundCodec::Pcm, 3, true, true), bytes1000.data(), 1000, 300, 250, 250},
        {"PCM 8-bit mono", SoundFormat::make(SoundCodec::PcmLittleEndian, 1, false, false), bytes1000.data(), 1000, 5000, 1000, 1000},
        {"a declared count below the data stays", SoundFormat::make(SoundCodec::Pcm, 3, true, true), bytes1000.data(), 1000, 100, 100, 250},
        // First byte 0x80: code size 2 + 2 = 4 bits a sample.
        {"ADPCM stereo", SoundFormat::make(SoundCodec::Adpcm, 2, true, true), bytes1000.data(), 1000, 5000, 1000, 1000},
        {"ADPCM without data reads no byte", SoundFormat::make(SoundCodec::Adpcm, 2, true, true), noBytes.data(), 0, 5000, 0, 0},
        {"MP3 at another rate", mp3Format, mp3.data(), int32_t(mp3.size()), 1 << 30, mp3Frames * 1152, mp3Frames * 1152.0},
        {"MP3 with the last frame cut", mp3Format, cutMp3.data(), int32_t(cutMp3.size()), 1 << 30, (mp3Frames - 1) * 1152,
         (mp3Frames - 1) * 1152.0},
        {"MP3 without data", mp3Format, noBytes.data(), 0, 4000, 0, 0},
        {"Nellymoser", SoundFormat::make(SoundCodec::Nellymoser, 1, true, false), nelly.data(), 640, 9999, 2560, 2560},
        {"Speex keeps its count", SoundFormat::make(SoundCodec::Speex, 1, true, false), nelly.data(), 640, 9999, 9999, 9999},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SoundDef def;
        def.format = row.format;
        def.data = row.data;
        def.dataLength = row.length;
        def.sampleCount = row.declared;
        validateSampleCount(def);
        EXPECT_EQ(def.sampleCount, row.count);
        EXPECT_DOUBLE_EQ(def.durationSamples, row.duration);
    }
}

TEST(SoundDef, SupportedFormatBytes)
{
    // The codec is the upper four bits, and the lower four must not affect the answer. Codecs 9
    // and 12 to 15 are refused.
    for (uint32_t b = 0; b < 256; ++b) {
        const uint32_t codec = b >> 4;
        const bool supported = codec <= 8 || codec == 10 || codec == 11;
        EXPECT_EQ(isSupportedFormatByte(b), supported) << b;
    }
    // Literal edges of the accepted ranges, checked without the shift above: 143 is 0x8F, the last
    // byte of codec 8, and 160 to 191 spans codecs 10 and 11.
    for (uint32_t b : {0u, 127u, 128u, 143u, 160u, 191u})
        EXPECT_TRUE(isSupportedFormatByte(b)) << b;
    for (uint32_t b : {144u, 159u, 192u, 255u})
        EXPECT_FALSE(isSupportedFormatByte(b)) << b;
}

// DefineSound bodies: the header, the MP3 seek word, the data borrowed
// after them, and the bodies refused before anything is read past them.
TEST(SoundDef, DefinitionFromTheSoundTagBody)
{
    using test::Bytes;
    Bytes mp3 = test::lameEncode(44100, 1, "-m m -b 64");
    ASSERT_FALSE(mp3.empty());
    const uint8_t mp3Mono = 0x2e;   // MP3, 44100 Hz, 16-bit, mono
    // Both fields are little-endian: 00 10 00 00 is 0x1000 and 51 04 is 0x0451. The encoded tone
    // holds far more than 4096 samples, so this count is not lowered.
    Bytes mp3Body {mp3Mono, 0x00, 0x10, 0x00, 0x00, 0x51, 0x04};   // 4096 samples, seek 1105
    mp3Body.insert(mp3Body.end(), mp3.begin(), mp3.end());
    // The 8 bytes after the 5-byte header make two 4-byte frames, so the expected count is 2.
    const Bytes pcmBody {0x03, 0xff, 0xff, 0xff, 0xff, 1, 0, 2, 0, 3, 0, 4, 0};   // PCM 5512 Hz stereo 16-bit, count 2^32 - 1
    // One byte of the two-byte seek word is present, so the body ends inside it.
    const test::GuardedBytes shortMp3(Bytes {mp3Mono, 1, 0, 0, 0, 0});
    const test::GuardedBytes shortHeader(Bytes {0x03, 1, 0, 0});
    const test::GuardedBytes unsupported(Bytes {0x90, 1, 0, 0, 0, 0, 0});
    const test::GuardedBytes headerOnly(Bytes {0x03, 9, 0, 0, 0});
    struct Row {
        const char* what;
        const uint8_t* body;
        int32_t length;
        bool accepted;
        // 5 is the format byte plus the four count bytes; MP3 adds the two seek bytes, giving 7.
        int32_t dataOffset;
        int32_t seek;
        int32_t count;
    } rows[] = {
        {"MP3: the seek word, then the frames", mp3Body.data(), int32_t(mp3Body.size()), true, 7, 1105, 4096},
        // A count beyond the 31-bit range is lowered to the one frame the data holds.
        {"PCM: no seek word", pcmBody.data(), int32_t(pcmBody.size()), true, 5, 0, 2},
        {"PCM header alone", headerOnly.data(), 5, true, 5, 0, 0},
        {"MP3 without its seek word", shortMp3.data(), 6, false, 0, 0, 0},
        {"no room for the count", shortHeader.data(), 4, false, 0, 0, 0},
        {"codec 9", unsupported.data(), 7, false, 0, 0, 0},
        {"nothing", nullptr, 0, false, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SoundDef def;
        // An unlikely value that shows whether a refused body left the definition alone.
        def.sampleCount = -7;
        EXPECT_EQ(soundDefFromTagBody(row.body, row.length, def), row.accepted);
        if (!row.accepted) {
            EXPECT_EQ(def.sampleCount, -7);
            EXPECT_EQ(def.data, nullptr);
            // The checks below read row.body, which is null in the last row.
            continue;
        }
        EXPECT_EQ(def.format, row.body[0]);
        // Equal pointers prove that the data is not copied, so the body has to outlive the
        // definition.
        EXPECT_EQ(def.data, row.body + row.dataOffset);
        EXPECT_EQ(def.dataLength, row.length - row.dataOffset);
        EXPECT_EQ(def.latencySeek, row.seek);
        EXPECT_EQ(def.sampleCount, row.count);
        EXPECT_TRUE(def.loadedCompletely);
    }
}

} // namespace
} // namespace media
