// Decoding checked against outside decoders: the synthesis output of every
// fixture matches mpg123's float output within the limits of the MPEG audio
// compliance test (RMS error at most 2^-15/sqrt(12) of full scale, no sample
// off by more than 2^-14), and ffmpeg's where it decodes the same frames.

#include "media/sound/Mp3WholeDecode.h"
#include "tests/media/sound/Layer1Writer.h"
#include "tests/media/sound/MpegFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace media {
namespace {

using test::Bytes;

// Both fields are in the units of the samples compared. While differenceOf runs, rms holds the
// plain sum of squared errors and becomes a root mean square only at the end.
struct Difference {
    double rms = 0;
    double peak = 0;
};

// Compares only the length both inputs share, so a missing tail goes unnoticed here; the callers
// assert equal sizes first. Two empty inputs give zero for both figures, which would pass either
// limit.
Difference differenceOf(const std::vector<float>& ours, const std::vector<float>& theirs)
{
    Difference d;
    const size_t n = std::min(ours.size(), theirs.size());
    for (size_t i = 0; i < n; ++i) {
        const double e = double(ours[i]) - double(theirs[i]);
        d.rms += e * e;
        // A NaN error leaves peak as it was, since std::max keeps its first argument when the
        // comparison is false. It still turns rms into NaN, and that fails the caller's EXPECT_LE.
        d.peak = std::max(d.peak, std::fabs(e));
    }
    d.rms = n ? std::sqrt(d.rms / double(n)) : 0;
    return d;
}

// About 8.8e-6: the RMS of an error spread evenly over one rounding step of 2^-15.
const double kRmsLimit = std::ldexp(1.0, -15) / std::sqrt(12.0);
// About 6.1e-5, or two steps of 2^-15.
const double kPeakLimit = std::ldexp(1.0, -14);

// One row of the table: 'make' runs the encoder only when the test reaches the row, while rate and
// channels are what the decoder must report for the result.
struct Fixture {
    const char* what;
    std::function<Bytes()> make;
    int32_t rate;
    int32_t channels;
    // ffmpeg decodes every frame of it to full precision; it refuses free
    // format and its layer I and II decoders round to 16 bits.
    enum class Oracle { None, Full, Rounded } ffmpeg;
};

Bytes lame(int32_t rate, int32_t channels, const char* options)
{
    return test::lameEncode(rate, channels, options);
}

// Fields a row leaves out keep the Layer1Stream defaults, among them 60 frames. The 48 kHz stereo
// row takes bit-rate index 14, 448 kbit/s, so each frame is 12 * 448000 / 48000 * 4 = 448 bytes
// and the file 26880.
Bytes layer1(test::Layer1Stream stream)
{
    return test::writeLayer1(stream);
}

const Fixture kFixtures[] = {
    {"lame 8 kHz (MPEG-2.5)", [] { return lame(8000, 2, "-b 32"); }, 8000, 2, Fixture::Oracle::Full},
    {"lame 11.025 kHz (MPEG-2.5)", [] { return lame(11025, 2, "-b 64"); }, 11025, 2, Fixture::Oracle::Full},
    {"lame 12 kHz mono", [] { return lame(12000, 1, "-m m -b 64"); }, 12000, 1, Fixture::Oracle::Full},
    {"lame 16 kHz (MPEG-2)", [] { return lame(16000, 2, "-b 64"); }, 16000, 2, Fixture::Oracle::Full},
    {"lame 22.05 kHz stereo", [] { return lame(22050, 2, "-m s -b 64"); }, 22050, 2, Fixture::Oracle::Full},
    {"lame 24 kHz dual channel", [] { return lame(24000, 2, "-m d -b 64"); }, 24000, 2, Fixture::Oracle::Full},
    {"lame 32 kHz joint stereo", [] { return lame(32000, 2, "-m j -b 128"); }, 32000, 2, Fixture::Oracle::Full},
    {"lame 44.1 kHz CBR", [] { return lame(44100, 2, "--cbr -b 128"); }, 44100, 2, Fixture::Oracle::Full},
    {"lame 44.1 kHz VBR", [] { return lame(44100, 2, "-V 2"); }, 44100, 2, Fixture::Oracle::Full},
    {"lame 44.1 kHz mono", [] { return lame(44100, 1, "-m m -b 96"); }, 44100, 1, Fixture::Oracle::Full},
    {"lame 48 kHz dual channel", [] { return lame(48000, 2, "-m d -b 192"); }, 48000, 2, Fixture::Oracle::Full},
    {"lame 48 kHz free format", [] { return lame(48000, 2, "--freeformat -b 256"); }, 48000, 2, Fixture::Oracle::None},
    {"lame 44.1 kHz mono free format", [] { return lame(44100, 1, "--freeformat -b 96"); }, 44100, 1, Fixture::Oracle::None},
    {"twolame layer II 48 kHz", [] { return test::twolameEncode(48000, 2, "-b 192"); }, 48000, 2, Fixture::Oracle::Rounded},
    {"twolame layer II mono", [] { return test::twolameEncode(44100, 1, "-m m -b 96"); }, 44100, 1, Fixture::Oracle::Rounded},
    {"twolame layer II joint", [] { return test::twolameEncode(32000, 2, "-m j -b 128"); }, 32000, 2, Fixture::Oracle::None},
    {"twolame layer II 22.05 kHz with CRC", [] { return test::twolameEncode(22050, 2, "-p -b 96"); }, 22050, 2, Fixture::Oracle::Rounded},
    {"layer I 48 kHz stereo", [] { return layer1({.sampleRateIndex = 1, .bitrateIndex = 14, .mode = 0}); }, 48000, 2, Fixture::Oracle::Rounded},
    {"layer I 44.1 kHz joint with CRC",
     [] { return layer1({.sampleRateIndex = 0, .bitrateIndex = 12, .mode = 1, .modeExtension = 2, .crc = true}); }, 44100, 2, Fixture::Oracle::Rounded},
    {"layer I 32 kHz mono", [] { return layer1({.sampleRateIndex = 2, .bitrateIndex = 6, .mode = 3}); }, 32000, 1, Fixture::Oracle::Rounded},
    {"layer I dual channel", [] { return layer1({.sampleRateIndex = 1, .bitrateIndex = 10, .mode = 2}); }, 48000, 2, Fixture::Oracle::Rounded},
    {"layer I MPEG-2 24 kHz", [] { return layer1({.version = 1, .sampleRateIndex = 1, .bitrateIndex = 11, .mode = 0}); }, 24000, 2,
     Fixture::Oracle::Rounded},
};

// A failed ASSERT leaves the whole test, so later fixtures are not tried; a failed EXPECT lets the
// loop go on.
TEST(Mp3DecoderOracle, EveryFixtureMatchesTheOutsideDecoders)
{
    for (const Fixture& fixture : kFixtures) {
        SCOPED_TRACE(fixture.what);
        const Bytes file = fixture.make();
        ASSERT_GT(file.size(), 1000u) << "the encoder made no file";
        // The 0 feeds the file whole instead of in pieces.
        const Mp3WholeDecode ours = decodeWholeMp3(file.data(), file.size(), 0, true);
        EXPECT_EQ(ours.sampleRate, fixture.rate);
        EXPECT_EQ(ours.channels, fixture.channels);
        // The counters are summed, so a failure shows that something went wrong but not which of
        // the three it was.
        EXPECT_EQ(ours.lostSync + ours.errors + ours.noSamples, 0);
        // Keeps the comparisons below from passing on next to no samples.
        ASSERT_GT(ours.frames, 10);
        EXPECT_EQ(ours.fixed.size(), ours.pcm.size());

        const std::vector<float> reference = test::mpg123Floats(file);
        // Has to come before differenceOf, which would otherwise ignore extra or missing samples
        // at the end.
        ASSERT_EQ(ours.fixed.size(), reference.size()) << "mpg123 decoded another number of samples";
        const Difference d = differenceOf(ours.fixed, reference);
        EXPECT_LE(d.rms, kRmsLimit);
        EXPECT_LE(d.peak, kPeakLimit);

        // Placed after the mpg123 checks, so rows marked None still get those.
        if (fixture.ffmpeg == Fixture::Oracle::None)
            continue;
        const std::vector<float> second = test::ffmpegFloats(file);
        ASSERT_EQ(ours.fixed.size(), second.size()) << "ffmpeg decoded another number of samples";
        const Difference e = differenceOf(ours.fixed, second);
        EXPECT_LE(e.peak, kPeakLimit);
        // Rounding to 16 bits alone brings an RMS error of about 2^-15/sqrt(12), the whole of
        // kRmsLimit, so Rounded rows are allowed 2^-15, some 3.5 times more. The peak limit can
        // stay: rounding adds at most 2^-16, a quarter of it.
        EXPECT_LE(e.rms, fixture.ffmpeg == Fixture::Oracle::Full ? kRmsLimit : std::ldexp(1.0, -15));
    }
}

} // namespace
} // namespace media
