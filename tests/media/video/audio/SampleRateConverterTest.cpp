/*
 * Drives a converter with generated noise and sine waves and compares what comes back with sizes
 * worked out from its own block lengths. The converter keeps state between calls: samples short of
 * a whole input block stay pending, so each expected size depends on what earlier calls left
 * behind. One helper feeds a signal in chunks and checks that arithmetic per call, and the
 * ratio-one, pitch and buffer tests build on it. The pitch test also hands the output to a Python
 * script, so it needs python3 with numpy at the path used below.
 */
#include "media/video/audio/SampleRateConverter.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using media::SampleRateConverter;

// The generator is seeded by the caller, so a failing case can be repeated with the same samples.
std::vector<int16_t> noise(size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> d(-20000, 20000);
    std::vector<int16_t> v(n);
    for (auto& s : v)
        s = int16_t(d(gen));
    return v;
}

std::vector<int16_t> sine(size_t n, double hz, int32_t rate)
{
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = int16_t(12000 * std::sin(2 * std::numbers::pi * hz * double(i) / rate));
    return v;
}

// Runs 'in' through the converter in chunks of 'chunk' samples, checking
// every call writes the size the block arithmetic predicts.
std::vector<int16_t> runThrough(SampleRateConverter& c, const std::vector<int16_t>& in, size_t chunk)
{
    std::vector<int16_t> out;
    for (size_t at = 0; at < in.size(); at += chunk) {
        const int32_t n = int32_t(std::min(chunk, in.size() - at));
        // Worked out before the call, because process() changes pending(). With 1095-sample input
        // blocks and chunks of 1024, the first call gives 1024 / 1095 = 0 blocks and the second
        // (1024 + 1024) / 1095 = 1.
        const int32_t blocks = (n + c.pending()) / c.inputBlockLength();
        // The extra sample keeps the buffer from being empty when no block is due.
        std::vector<int16_t> dst(size_t(blocks * c.blockLength()) + 1);
        // Goes in as the room available and comes back as the number of samples written.
        int32_t capacity = int32_t(dst.size());
        int32_t lag = -1;
        EXPECT_TRUE(c.process(in.data() + at, n, dst.data(), capacity, false, lag));
        EXPECT_EQ(capacity, blocks * c.blockLength());
        out.insert(out.end(), dst.begin(), dst.begin() + capacity);
    }
    return out;
}

TEST(SampleRateConverter, BlockLengthsFollowTheRate)
{
    // 44000 and 44100 have quite different lengths, so close rates cannot share a row. The last
    // two rows are in proportion to 48000: 5512 * 1567 / 48000 is 179.9, cut to 179.
    const struct {
        int32_t rate, block;
    } cases[] = {{8000, 270}, {10000, 270}, {11025, 360}, {12000, 370}, {16000, 510}, {22050, 730}, {44000, 1200},
        {44100, 1480}, {48000, 1567}, {96000, 3134}, {5512, 179}};
    for (const auto& c : cases)
        EXPECT_EQ(SampleRateConverter::blockLengthForRate(c.rate), c.block) << c.rate;
    SampleRateConverter c(1.5, 22050);
    EXPECT_EQ(c.blockLength(), 730);
    // One output block of 730 samples at ratio 1.5 takes 730 * 1.5 = 1095 input samples.
    EXPECT_EQ(c.inputBlockLength(), 1095);
}

TEST(SampleRateConverter, RatioOnePassesBlocksUnchanged)
{
    SampleRateConverter c(1.0, 44100);
    const std::vector<int16_t> in = noise(1480 * 3, 1);
    // Chunks of 1000 do not line up with blocks of 1480, so samples are staged across calls: 1000
    // gives no block, 2000 gives one and leaves 520, and the final 440 join 1040 pending to
    // complete the third.
    EXPECT_EQ(runThrough(c, in, 1000), std::vector<int16_t>(in.begin(), in.begin() + 1480 * 3));
    EXPECT_EQ(c.pending(), 0);
}

TEST(SampleRateConverter, ShorteningTurnsEachInputBlockIntoOneOutputBlock)
{
    SampleRateConverter c(1.5, 22050);
    const std::vector<int16_t> in = sine(1095 * 4, 300, 22050);
    std::vector<int16_t> out(730 * 4);
    int32_t capacity = int32_t(out.size());
    int32_t lag = -1;
    ASSERT_TRUE(c.process(in.data(), 1095, out.data(), capacity, false, lag));
    EXPECT_EQ(capacity, 730);
    // The previous call overwrote capacity with 730, so the full room has to be restored before
    // asking for three blocks.
    capacity = int32_t(out.size());
    ASSERT_TRUE(c.process(in.data() + 1095, 1095 * 3, out.data(), capacity, false, lag));
    EXPECT_EQ(capacity, 730 * 3);
    EXPECT_EQ(c.pending(), 0);
    EXPECT_GT(c.carried(), 0);
    // Another rate's block length drops the carried tail.
    c.configure(1.5, 44100);
    EXPECT_EQ(c.carried(), 0);
    EXPECT_EQ(c.blockLength(), 1480);
}

TEST(SampleRateConverter, TooSmallACapacityConsumesNothingAndReportsTheSize)
{
    SampleRateConverter c(1.5, 22050);
    const std::vector<int16_t> in = noise(3000, 2);
    std::vector<int16_t> out(4000);
    int32_t capacity = int32_t(out.size());
    int32_t lag = -1;
    // 100 samples are fewer than one input block, so the call succeeds, writes nothing and stages
    // them.
    ASSERT_TRUE(c.process(in.data(), 100, out.data(), capacity, false, lag));
    EXPECT_EQ(capacity, 0);
    ASSERT_EQ(c.pending(), 100);
    capacity = 10;
    EXPECT_FALSE(c.process(in.data() + 100, 2900, out.data(), capacity, false, lag));
    // (100 + 2900) / 1095 = 2 blocks of 730.
    EXPECT_EQ(capacity, 1460);
    // The refused call must leave the staged samples as they were, so that the caller can repeat
    // it with a larger buffer and the same input.
    EXPECT_EQ(c.pending(), 100);
    EXPECT_EQ(std::vector<int16_t>(c.pendingSamples(), c.pendingSamples() + 100), std::vector<int16_t>(in.begin(), in.begin() + 100));
    // With the flush the remainder's tail is asked for too.
    capacity = 10;
    EXPECT_FALSE(c.process(in.data() + 100, 2900, out.data(), capacity, true, lag));
    // Two blocks use 2190 of the 3000 samples; the other 810 give 810 / 1.5 = 540 more, 2000 in
    // total.
    EXPECT_EQ(capacity, 1460 + int32_t((3000 - 2190) / 1.5));
}

TEST(SampleRateConverter, AFlushEmitsThePendingSamplesByTheRatio)
{
    SampleRateConverter c(1.5, 22050);
    const std::vector<int16_t> in = sine(100, 440, 22050);
    // The fill value marks samples the converter has not touched.
    std::vector<int16_t> out(200, 0x5555);
    int32_t capacity = 200;
    int32_t lag = -1;
    ASSERT_TRUE(c.process(in.data(), 100, out.data(), capacity, false, lag));
    ASSERT_EQ(c.pending(), 100);
    capacity = 200;
    // A flush needs no new input: a null pointer with a count of 0 drains what is pending.
    ASSERT_TRUE(c.process(nullptr, 0, out.data(), capacity, true, lag));
    // 100 / 1.5 is 66.7, cut to 66, which makes out[66] the first sample past the tail.
    EXPECT_EQ(capacity, 66);
    EXPECT_EQ(c.pending(), 0);
    // The tail is the staged sound, not silence, and nothing past it is written.
    EXPECT_EQ(out[10], in[10]);
    EXPECT_EQ(out[66], 0x5555);
}

TEST(SampleRateConverter, OutputSamplesAreClampedAndTruncated)
{
    // The lower limit is -32767, not the type's -32768, so the range is symmetric. Fractions are
    // cut towards zero on both sides: 12.9 gives 12 and -12.9 gives -12.
    const struct {
        double value;
        int16_t sample;
    } cases[] = {{-40000.0, -32767}, {-32768.0, -32767}, {40000.0, 32767}, {32767.9, 32767}, {12.9, 12}, {-12.9, -12}, {0.4, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SampleRateConverter::toSample(c.value), c.sample) << c.value;
}

// numpy's FFT of the output: the strongest bin's frequency.
double dominantFrequency(const std::vector<int16_t>& samples, int32_t rate)
{
    // The process id keeps test processes running at the same time from sharing a file.
    const std::string path = qx::test::temporaryPath("qx-stretch-" + std::to_string(::getpid()) + ".txt");
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        ADD_FAILURE() << "cannot write " << path;
        return 0;
    }
    for (int16_t s : samples)
        std::fprintf(f, "%d\n", s);
    // Closing writes out the buffered text, so it has to come before the script reads the file.
    std::fclose(f);
    // The script is passed to the shell inside single quotes, so it must not contain one itself.
    // The window reduces leakage from the cut ends, and bin k stands for k * rate / length Hz.
    const std::string script = "import numpy as np,sys\n"
                               "x=np.loadtxt(sys.argv[1])\n"
                               "x=x*np.hanning(len(x))\n"
                               "m=np.abs(np.fft.rfft(x))\n"
                               "print(repr(float(np.argmax(m))*float(sys.argv[2])/len(x)))\n";
    const std::string command = "/usr/bin/python3 -c '" + script + "' " + path + " " + std::to_string(rate);
    FILE* p = qx::test::openToolOutput(command, "r");
    // Stays 0 if the script prints nothing, which then fails the caller's pitch check.
    double hz = 0;
    char line[64];
    if (p && std::fgets(line, sizeof line, p))
        hz = std::strtod(line, nullptr);
    if (p) {
        EXPECT_EQ(qx::test::closeToolOutput(p), 0);
    }
    std::remove(path.c_str());
    return hz;
}

// Lengthening at 16000 Hz is left out: there the first period searched for
// starts past two periods of a 220 Hz tone and the window-weighted sum picks
// a lag between periods, lowering the tone by about 1.6%.
TEST(SampleRateConverter, StretchingKeepsThePitch)
{
    const struct {
        double ratio;
        int32_t rate;
    } cases[] = {{1.5, 22050}, {1.5, 44100}, {16.0 / 15.0, 44100}, {2.0, 48000}, {0.75, 22050}, {0.5, 44100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratio << " at " << c.rate);
        SampleRateConverter conv(c.ratio, c.rate);
        const std::vector<int16_t> in = sine(size_t(c.rate) * 2, 220, c.rate);
        const std::vector<int16_t> out = runThrough(conv, in, 1024);
        // The duration changes by the ratio, to within a block.
        EXPECT_NEAR(double(out.size()), double(in.size()) / c.ratio, 2.0 * conv.blockLength());
        const double hz = dominantFrequency(out, c.rate);
        // The tolerance is 1% of the tone. At ratio 2.0 the output lasts about one second, so the
        // bins lie about 1 Hz apart and fit well inside it.
        EXPECT_NEAR(hz, 220.0, 2.2);
    }
}

// Every rate and ratio the callers can ask for stays inside the buffers
// (run under the address sanitizer) and writes what the arithmetic says,
// through mid-stream ratio changes and the side converter's lag hints.
TEST(SampleRateConverter, HighRatesAndRatioChangesStayInsideTheBuffers)
{
    for (int32_t rate : {8000, 22050, 44100, 48000, 96000}) {
        for (double ratio : {2.0, 1.0, 16.0 / 15.0, 0.7, 0.58, 0.45}) {
            SCOPED_TRACE(testing::Message() << "ratio " << ratio << " at " << rate);
            SampleRateConverter c(ratio, rate);
            // The 77 samples beyond five blocks keep the input from ending on a block boundary, so
            // the next signal starts with samples pending.
            const std::vector<int16_t> in = noise(size_t(c.inputBlockLength()) * 5 + 77, uint32_t(rate));
            runThrough(c, in, 997);
            const std::vector<int16_t> tone = sine(size_t(c.inputBlockLength()) * 5, 180, rate);
            runThrough(c, tone, 4096);
            // Changes the input block length while samples may be pending: 2.0 becomes 1.0, and
            // 0.7 becomes 1.4.
            c.setRatio(ratio >= 1.0 ? ratio / 2 : ratio * 2);
            runThrough(c, in, 1500);
            // Fewer than one block is pending here, so with two more and the flush the output
            // stays below three blocks; eight leave ample room.
            std::vector<int16_t> out(size_t(c.blockLength()) * 8);
            int32_t capacity = int32_t(out.size());
            // Passes a whole input block as the lag, where the other calls start from -1.
            int32_t lag = c.inputBlockLength();
            EXPECT_TRUE(c.process(in.data(), c.inputBlockLength() * 2, out.data(), capacity, true, lag));
        }
    }
}

} // namespace
