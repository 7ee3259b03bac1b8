// The mixer's kernels on small chunks whose results are worked out by hand.

#include "media/sound/SoundFormat.h"
#include "tests/media/sound/mixer/MixerTestSupport.h"
#include "media/sound/mixer/SoundSampleOps.h"

#include <gtest/gtest.h>

namespace media::test {
namespace {

// Feeds small hand-made buffers to the mixer's sample functions and compares the results with
// exact integers, so rounding and saturation count as much as the formulas. Conversion, envelope
// and transform work in place on the caller's buffer, while summing reads several chunks into a
// separate one. In the format codes bit 0 means stereo, bit 1 means 16-bit, and the two bits above
// give the rate: 1 for 11025, 2 for 22050 and 3 for 44100 Hz. The last test instead sets a
// channel's counters by hand and asks a real output for its stream position.
constexpr uint32_t kOut = 0xF; // 44100 Hz stereo 16-bit

TEST(SoundSampleOps, SampleSizeAndChannelConversions)
{
    // 8-bit mono 44100 → 16-bit stereo: (byte × 256) − 32768 in both channels.
    uint8_t data[16] = {0, 128, 255, 64};
    uint8_t prev[4] = {};
    bool have = false;
    // The result overwrites the input and the return value counts frames. Four mono bytes grow to
    // eight 16-bit samples, which is exactly the 16 bytes of data; a smaller array would be
    // overrun.
    EXPECT_EQ(convertChunk(data, 4, 0xC, kOut, prev, have), 4);
    const auto* s = reinterpret_cast<const int16_t*>(data);
    const int16_t expected[8] = {-32768, -32768, 0, 0, 32512, 32512, -16384, -16384};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(s[i], expected[i]) << i;

    // 16-bit stereo → 8-bit mono: the high byte made unsigned, then (L + R) >> 1.
    int16_t wide[4] = {-32768, 32767, 256, 512};
    have = false;
    EXPECT_EQ(convertChunk(reinterpret_cast<uint8_t*>(wide), 2, 0xF, 0xC, prev, have), 2);
    const auto* b = reinterpret_cast<const uint8_t*>(wide);
    // The high bytes of -32768 and 32767 become 0 and 255, giving 127. Those of 256 and 512 are 1
    // and 2, which become 129 and 130 and give 129.
    EXPECT_EQ(b[0], (0 + 255) >> 1);
    EXPECT_EQ(b[1], (129 + 130) >> 1);
}

TEST(SoundSampleOps, HalvingAveragesStereoPairsAndKeepsEveryOtherMonoSample)
{
    int16_t stereo[8] = {10, -10, 21, -21, 100, 7, -3, 8};
    uint8_t prev[4] = {};
    bool have = false;
    // 44100 stereo → 22050 stereo.
    EXPECT_EQ(convertChunk(reinterpret_cast<uint8_t*>(stereo), 4, 0xF, 0xB, prev, have), 2);
    EXPECT_EQ(stereo[0], 15);
    // The mean rounds toward zero: -31 / 2 is -15, where an arithmetic shift would give -16.
    EXPECT_EQ(stereo[1], -15);
    EXPECT_EQ(stereo[2], 48);
    EXPECT_EQ(stereo[3], 7);
    int16_t mono[4] = {1, 2, 3, 4};
    have = false;
    EXPECT_EQ(convertChunk(reinterpret_cast<uint8_t*>(mono), 4, 0xE, 0xA, prev, have), 2);
    EXPECT_EQ(mono[0], 1);
    EXPECT_EQ(mono[1], 3);
}

TEST(SoundSampleOps, EnvelopePointsCloserThanAFrameStepToTheLaterLevel)
{
    // At 11025 Hz a frame is four 44k frames: points 2 apart have no span.
    struct Case {
        const char* name;
        SoundEnvelopePoint points[3];
        uint32_t count;
        int16_t expected[4];
    };
    const Case cases[] = {
        {"step up", {{0, 0, 0}, {2, 32768, 32768}}, 2, {1000, 1000, 1000, 1000}},
        {"step down", {{8, 32768, 32768}, {9, 0, 0}}, 2, {1000, 1000, 0, 0}},
        {"ramp then step", {{0, 0, 0}, {8, 16384, 16384}, {10, 32768, 32768}}, 3, {0, 250, 1000, 1000}},
    };
    for (const Case& k : cases) {
        int16_t mono[4] = {1000, 1000, 1000, 1000};
        const SoundEnvelope envelope {k.count, k.points};
        // The 16 counts 44k frames, which is four samples at this rate. In the last case sample 1
        // sits at 44k frame 4, halfway to 16384, so its gain is 8192 and 1000 becomes 250. Points
        // 8 and 10 both fall on sample 2, which takes the later level, 32768.
        applyEnvelope(0x6, reinterpret_cast<uint8_t*>(mono), 16, 0, envelope);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(mono[i], k.expected[i]) << k.name << " frame " << i;
    }
}

TEST(SoundSampleOps, TransformsAndPeaksOnStereoChunks)
{
    int16_t chunk[4] = {20000, -20000, 30000, 10000};
    // The first number scales the whole result in percent. The next two weigh left and right into
    // the left output, the last two into the right output.
    SoundXform swap {100, 0, 100, 100, 0};
    applyXform(kOut, chunk, 2, swap);
    EXPECT_EQ(chunk[0], -20000);
    EXPECT_EQ(chunk[1], 20000);
    EXPECT_EQ(chunk[2], 10000);
    EXPECT_EQ(chunk[3], 30000);
    // Both inputs into the left: saturated.
    SoundXform both {200, 100, 100, 0, 100};
    applyXform(kOut, chunk, 2, both);
    // The input is the swapped chunk. Frame 0 gives 2 × (-20000 + 20000) = 0 and 2 × 20000 =
    // 40000, held to 32767; frame 1 gives 80000 and 60000, both held.
    const int16_t expected[4] = {0, 32767, 32767, 32767};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(chunk[i], expected[i]) << i;
    int32_t left = 0, right = 0;
    measurePeaks(kOut, chunk, 2, left, right);
    EXPECT_EQ(left, 32767);
    EXPECT_EQ(right, 0);
}

TEST(SoundSampleOps, ManyChannelsSumThroughTheAccumulatorWithSaturation)
{
    // Three chunks of 1500 samples: past one accumulator block.
    std::vector<int16_t> a(1500, 20000), b(1500, 20000), c(1500, -5000);
    c[1400] = 20000;
    const uint8_t* chunks[3] = {reinterpret_cast<uint8_t*>(a.data()), reinterpret_cast<uint8_t*>(b.data()),
        reinterpret_cast<uint8_t*>(c.data())};
    std::vector<int16_t> out(1500);
    // Left uninitialised and reused by the later calls, so sumChunks must not rely on what it
    // holds.
    int32_t accumulator[kSumBlock];
    sumChunks(kOut, reinterpret_cast<uint8_t*>(out.data()), 1500, chunks, 3, accumulator);
    // The limit applies to the full sum, 20000 + 20000 - 5000 = 35000. Saturating after each
    // addition would give 32767 - 5000 = 27767.
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1400], 32767);
    std::vector<int16_t> neg(1500, -20000);
    const uint8_t* low[3] = {reinterpret_cast<uint8_t*>(neg.data()), reinterpret_cast<uint8_t*>(neg.data()),
        reinterpret_cast<uint8_t*>(neg.data())};
    sumChunks(kOut, reinterpret_cast<uint8_t*>(out.data()), 1500, low, 3, accumulator);
    EXPECT_EQ(out[1499], -32768);
    // 8-bit: the offsets from 128 sum, held to 0..255.
    uint8_t x[2] = {250, 10}, y[2] = {250, 10}, o[2];
    const uint8_t* bytes[2] = {x, y};
    sumChunks(0xD, o, 2, bytes, 2, accumulator);
    // 250 is 122 above the middle, so two of them reach 128 + 244 = 372; 10 is 118 below it, and
    // two reach 128 - 236 = -108.
    EXPECT_EQ(o[0], 255);
    EXPECT_EQ(o[1], 0);
}

TEST(SoundSampleOps, StreamFramePositionOfBlocksWithNoSamplesIsZero)
{
    TestHost host;
    OutputRun run({platform::AudioBackEndKind::Null, {}});
    PcmSound sound(constantStereo(100, 1, 1), 3, true);
    struct Source {
        static int32_t pull(CSoundChannel* c)
        {
            // Announces a block of 100 without supplying any samples, so the channel can be
            // admitted without a decoder.
            c->blockRemaining = 100;
            return 1;
        }
    };
    for (int32_t samplesPerBlock : {0, 100}) {
        sound.def.samplesPerBlock = samplesPerBlock;
        CSoundChannel* c = eventChannel(host, sound);
        c->pull = &Source::pull;
        ASSERT_TRUE(run.output->addChannel(c, 10)) << samplesPerBlock;
        c->playedFrames = 1000;
        c->sourceDry = true;
        // (1000 + 50) / 100 timeline frames heard with blocks of 100.
        EXPECT_EQ(run.output->streamFramePosition(c), samplesPerBlock ? 10 : 0) << samplesPerBlock;
        // The run outlives this loop pass, so the channel is stopped before the next pass changes
        // the definition it shares.
        c->stop();
        c->release();
    }
}

} // namespace
} // namespace media::test
