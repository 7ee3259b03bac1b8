// G.711 conversions against Python's audioop over every sample and code, and
// the loss concealment's delay, pitch repetition, fades and limits.

#include "media/sound/g711/G711.h"
#include "media/sound/g711/G711Concealment.h"
#include "tests/media/sound/MpegFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace media {
namespace {

using test::Bytes;

// audioop's answer for 'function' over 'input' (16-bit samples in or out).
Bytes audioop(const char* function, const Bytes& input)
{
    const std::string in = test::scratchPath("g711.in");
    const std::string out = test::scratchPath("g711.out");
    test::writeBytes(in, input);
    // 'function' is pasted into the script and called with width 2, the size of the 16-bit side:
    // lin2alaw turns 2 bytes into 1 and alaw2lin turns 1 into 2. The files carry samples in the
    // machine's byte order, as audioop expects.
    coreplayer::test::runCommand(std::string("/usr/bin/python3 -W ignore -c 'import audioop, sys; d = open(sys.argv[1], \"rb\").read(); "
                                 "open(sys.argv[2], \"wb\").write(audioop.")
                     + function + "(d, 2))' " + in + " " + out);
    Bytes result = test::readBytes(out);
    std::remove(in.c_str());
    std::remove(out.c_str());
    return result;
}

TEST(G711, EverySampleAndCodeMatchesAudioop)
{
    Bytes samples(65536 * 2);
    // Sample i - 32768 is stored at index i, so code i of audioop's answer belongs to it: entry
    // 32768 is the code of 0.
    for (int32_t i = 0; i < 65536; ++i) {
        const int16_t s = int16_t(i - 32768);
        std::memcpy(samples.data() + 2 * i, &s, 2);
    }
    Bytes codes(256);
    for (int32_t i = 0; i < 256; ++i)
        codes[size_t(i)] = uint8_t(i);

    const Bytes alaw = audioop("lin2alaw", samples);
    const Bytes ulaw = audioop("lin2ulaw", samples);
    ASSERT_EQ(alaw.size(), 65536u);
    ASSERT_EQ(ulaw.size(), 65536u);
    // Mismatches are counted, so a wrong conversion gives one failure with its number instead of
    // up to 65536.
    int32_t wrongA = 0, wrongU = 0;
    for (int32_t i = 0; i < 65536; ++i) {
        wrongA += g711LinearToAlaw(int16_t(i - 32768)) != alaw[size_t(i)];
        wrongU += g711LinearToUlaw(int16_t(i - 32768)) != ulaw[size_t(i)];
    }
    EXPECT_EQ(wrongA, 0);
    EXPECT_EQ(wrongU, 0);

    const Bytes alawLinear = audioop("alaw2lin", codes);
    const Bytes ulawLinear = audioop("ulaw2lin", codes);
    ASSERT_EQ(alawLinear.size(), 512u);
    ASSERT_EQ(ulawLinear.size(), 512u);
    for (int32_t c = 0; c < 256; ++c) {
        int16_t a, u;
        std::memcpy(&a, alawLinear.data() + 2 * c, 2);
        std::memcpy(&u, ulawLinear.data() + 2 * c, 2);
        EXPECT_EQ(g711AlawToLinear(uint8_t(c)), a) << c;
        EXPECT_EQ(g711UlawToLinear(uint8_t(c)), u) << c;
    }
    // Two fixed values that do not depend on audioop: the sample 0 in each law.
    EXPECT_EQ(g711LinearToAlaw(0), 0xD5);
    EXPECT_EQ(g711LinearToUlaw(0), 0xFF);
}

std::vector<int16_t> tone(int32_t length, int32_t period, double amplitude, int32_t phase = 0)
{
    std::vector<int16_t> out(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i)
        out[size_t(i)] = int16_t(std::lrint(amplitude * std::sin(2 * M_PI * (i + phase) / period)));
    return out;
}

// Feeds 'frames' good frames of a 40-sample period tone.
void feedTone(G711Concealment& plc, int32_t frames, std::vector<int16_t>* outputs = nullptr)
{
    // goodFrame() works in place: it takes the new frame and leaves the delayed output in the same
    // buffer, which is what 'outputs' collects. The phase f * size lets each frame go on where the
    // last ended; a second call of feedTone starts from phase 0 again.
    const int32_t size = plc.frameSize();
    for (int32_t f = 0; f < frames; ++f) {
        std::vector<int16_t> frame = tone(size, 40, 8000, f * size);
        plc.goodFrame(frame.data());
        if (outputs)
            outputs->insert(outputs->end(), frame.begin(), frame.end());
    }
}

TEST(G711Concealment, EveryOutputLagsItsInputBy30Samples)
{
    for (int32_t size : {80, 160, 961, 990}) {
        SCOPED_TRACE(size);
        G711Concealment plc;
        plc.init(size);
        std::vector<int16_t> input, output;
        for (int32_t f = 0; f < 4; ++f) {
            std::vector<int16_t> frame(static_cast<size_t>(size));
            // Values run from 1 to 30000, so none is mistaken for the zeros of the delay, and the
            // longest run, 4 * 990 = 3960 samples, repeats none.
            for (int32_t i = 0; i < size; ++i)
                frame[size_t(i)] = int16_t((f * size + i) % 30000 + 1);
            // Saved before goodFrame() overwrites the frame.
            input.insert(input.end(), frame.begin(), frame.end());
            plc.goodFrame(frame.data());
            output.insert(output.end(), frame.begin(), frame.end());
        }
        for (int32_t i = 0; i < 30; ++i)
            EXPECT_EQ(output[size_t(i)], 0);
        EXPECT_TRUE(std::equal(output.begin() + 30, output.end(), input.begin()));
    }
}

TEST(G711Concealment, LostFramesRepeatThePitchAndFadeToSilence)
{
    G711Concealment plc;
    plc.init(80);
    feedTone(plc, 12);
    std::vector<std::vector<int16_t>> lost;
    for (int32_t f = 0; f < 8; ++f) {
        std::vector<int16_t> out(80);
        plc.concealFrame(out.data());
        lost.push_back(out);
    }
    // The tone's period is found and repeated.
    EXPECT_EQ(plc.pitch(), 40);
    EXPECT_EQ(plc.overlap(), 10);
    // The first 30 samples of the frame are still delayed good ones. Of the 50 after them, 30 to
    // 39 can be compared with the samples one period later, 70 to 79.
    for (int32_t i = 30; i + 40 < 80; ++i)
        EXPECT_EQ(lost[0][size_t(i)], lost[0][size_t(i + 40)]) << i;
    auto peak = [](const std::vector<int16_t>& v, size_t from) {
        int32_t p = 0;
        for (size_t i = from; i < v.size(); ++i)
            p = std::max(p, std::abs(int32_t(v[i])));
        return p;
    };
    // Attenuated frame by frame from the second on; the seventh is silent
    // after the 30 delayed samples of the sixth, the eighth wholly.
    EXPECT_GT(peak(lost[0], 0), 7000);
    // Measured from sample 30, because the first 30 of each frame were made with the frame before
    // and carry its higher level.
    for (size_t f = 2; f < 6; ++f)
        EXPECT_LT(peak(lost[f], 30), peak(lost[f - 1], 30)) << f;
    EXPECT_GT(peak(lost[5], 30), 0);
    EXPECT_EQ(peak(lost[6], 30), 0);
    EXPECT_EQ(peak(lost[7], 0), 0);
    EXPECT_EQ(plc.eraseCount(), G711Concealment::kMaxErasures);
}

TEST(G711Concealment, AGoodFrameAfterTwoLossesIsCrossFadedOverOverlapPlus16)
{
    G711Concealment plc;
    plc.init(160);
    feedTone(plc, 6);
    std::vector<int16_t> out(160);
    plc.concealFrame(out.data());
    plc.concealFrame(out.data());
    const int32_t fade = plc.overlap() + G711Concealment::kOverlapIncrement;
    ASSERT_EQ(fade, 26);
    // A constant frame: the fade from the repeated tone shows before 'fade'.
    std::vector<int16_t> good(160, 12000);
    plc.goodFrame(good.data());
    std::vector<int16_t> next(160, 12000);
    plc.goodFrame(next.data());
    // Output 0 to 29 of the good frame still belongs to the second loss, so the frame's own 160
    // samples are output 30 to 159 and the first 30 of the next frame. With a fade of 26, sample
    // 24 is still mixed and samples from 25 on have their full value.
    std::vector<int16_t> seen(good.begin() + 30, good.end());
    seen.insert(seen.end(), next.begin(), next.begin() + 30);
    for (int32_t i = fade - 1; i < 160; ++i)
        EXPECT_EQ(seen[size_t(i)], 12000) << i;
    EXPECT_NE(seen[size_t(fade - 2)], 12000);
    EXPECT_EQ(plc.eraseCount(), 0);
}

TEST(G711Concealment, ASilentHistoryDividesByTheMinimumPower)
{
    for (int32_t size : {80, 990}) {
        G711Concealment plc;
        plc.init(size);
        // No good frame came before, so the history is silent. The filler 123 shows that
        // concealFrame() writes the whole frame.
        std::vector<int16_t> out(static_cast<size_t>(size), 123);
        plc.concealFrame(out.data());
        // Every candidate scores 0 / 250: the coarse search keeps the last
        // lag, the fine search the first around it.
        EXPECT_EQ(plc.pitch(), 21);
        for (int16_t s : out)
            EXPECT_EQ(s, 0);
    }
}

} // namespace
} // namespace media
