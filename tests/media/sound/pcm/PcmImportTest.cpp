// The converter of raw samples to 44100 Hz stereo: its filter table, the
// output of exact-rate input, an independent rewrite's samples, tones
// against sox's converter, the size limits, and decoded frames widened
// to stereo.

#include "media/sound/pcm/PcmImport.h"

#include "media/sound/SoundFormat.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace media {
namespace {

// Interleaved stereo floats in -1..1, read as the script layer reads them
// (× 32767).
class VectorSource final : public PcmFrameSource {
public:
    explicit VectorSource(const std::vector<float>& samples) : m_samples(samples) { }
    bool next(float& left, float& right) override
    {
        if (m_at + 1 >= m_samples.size())
            return false;
        left = m_samples[m_at++] * 32767.0f;
        right = m_samples[m_at++] * 32767.0f;
        return true;
    }

private:
    const std::vector<float>& m_samples;
    size_t m_at = 0;
};

std::vector<int16_t> convert(const std::vector<float>& samples, double rate, int64_t outFrames = -1)
{
    if (outFrames < 0)
        outFrames = pcmOutputFrames(uint32_t(samples.size() / 2), rate);
    std::vector<int16_t> out(size_t(outFrames) * 2, 0x5555);
    VectorSource source(samples);
    resamplePcm(source, rate, out.data(), outFrames);
    return out;
}

std::vector<float> sine(double rate, double frequency, double level, size_t frames)
{
    std::vector<float> s(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        s[2 * i] = float(level * std::sin(2 * M_PI * frequency * double(i) / rate));
        s[2 * i + 1] = float(level * std::cos(2 * M_PI * frequency * double(i) / rate));
    }
    return s;
}

std::string tempStem(const std::string& name) { return testing::TempDir() + "pcmimport-" + std::to_string(getpid()) + "-" + name; }

void writeFile(const std::string& path, const void* data, size_t bytes)
{
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), std::streamsize(bytes));
}

std::vector<int16_t> readInt16(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

// The amplitude of the left channel at 'frequency' (a single-bin DFT over
// whole periods where possible), from 'from' to the end.
double amplitudeAt(const std::vector<int16_t>& stereo, double frequency, size_t from)
{
    double re = 0, im = 0;
    const size_t frames = stereo.size() / 2;
    for (size_t i = from; i < frames; ++i) {
        const double phase = 2 * M_PI * frequency * double(i) / 44100.0;
        re += stereo[2 * i] * std::cos(phase);
        im += stereo[2 * i] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / double(frames - from);
}

double rms(const std::vector<int16_t>& stereo, size_t from)
{
    double sum = 0;
    const size_t frames = stereo.size() / 2;
    for (size_t i = from; i < frames; ++i)
        sum += double(stereo[2 * i]) * stereo[2 * i];
    return std::sqrt(sum / double(frames - from));
}

TEST(PcmImport, BesselSeriesMatchesTheLibrary)
{
    for (double z : {0.0, 0.5, 1.0, 4.0, 10.0, 16.0})
        EXPECT_NEAR(besselI0(z) / std::cyl_bessel_i(0.0, z), 1.0, 1e-12) << z;
}

TEST(PcmImport, TablePhasesRowsAndNormalisation)
{
    struct Case {
        double rate;
        int32_t phases;
    };
    const Case cases[] = {{8000, 64}, {11025, 4}, {22050, 4}, {88200, 4}, {48000, 64}, {96000, 64}, {44100.4, 0}, {22050.3, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const PcmSincTable t = makePcmSincTable(c.rate);
        EXPECT_EQ(t.phases, c.phases);
        const int32_t rows = c.phases + 1;
        ASSERT_EQ(t.rows.size(), size_t(rows) * PcmSincTable::kTaps);
        for (int32_t k = 0; k < std::max(c.phases, 1); ++k) {
            double sum = 0;
            for (int32_t i = 0; i < PcmSincTable::kTaps; ++i)
                sum += t.row(k)[i];
            EXPECT_NEAR(sum, 1.0, 1e-6) << "row " << k;
        }
        if (c.phases) {
            EXPECT_EQ(std::memcmp(t.row(c.phases), t.row(0), sizeof(float) * PcmSincTable::kTaps), 0);
        }
    }
    // Upsampling (cutoff 1): the zero-delay row is nearly the unit tap at 15.
    const PcmSincTable up = makePcmSincTable(22050);
    EXPECT_NEAR(up.row(0)[15], 1.0f, 1e-6);
    EXPECT_NEAR(up.row(0)[14], 0.0f, 1e-6);
    // Half a frame of delay: taps 15 and 16 equal and the largest.
    EXPECT_NEAR(up.row(2)[15], up.row(2)[14 + 2], 1e-6);
    EXPECT_GT(up.row(2)[15], up.row(2)[14]);
}

// 44100 Hz in: the frames come out as they are read, 31 frames late;
// 1.0 becomes 32767; the frames after the input ends are zero.
TEST(PcmImport, ExactRateIsDelayedThirtyOneFrames)
{
    std::vector<float> in(44100 * 2);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = float(i % 200) / 200.0f - 0.5f;
    in[0] = 1.0f;
    in[1] = -1.0f;
    const std::vector<int16_t> out = convert(in, 44100);
    ASSERT_EQ(out.size(), 44100u * 2);
    for (size_t i = 0; i < 31 * 2; ++i)
        ASSERT_EQ(out[i], 0) << i;
    EXPECT_EQ(out[62], 32767);
    EXPECT_EQ(out[63], -32767);
    for (size_t i = 31; i < 44100; ++i) {
        ASSERT_EQ(out[2 * i], int16_t(std::nearbyint(in[2 * (i - 31)] * 32767.0f))) << i;
        ASSERT_EQ(out[2 * i + 1], int16_t(std::nearbyint(in[2 * (i - 31) + 1] * 32767.0f))) << i;
    }
    // Asked for more than the input holds: conversion stops when the input
    // ends (its last 31 frames never come out) and the rest is zero, not
    // what the buffer held.
    const std::vector<int16_t> longer = convert(std::vector<float>(80, 0.25f), 44100, 100);
    EXPECT_EQ(longer[2 * 30], 0);
    EXPECT_EQ(longer[2 * 31], 8192);
    EXPECT_EQ(longer[2 * 39 + 1], 8192);
    EXPECT_EQ(longer[2 * 40], 0);
    EXPECT_EQ(longer[2 * 99 + 1], 0);
}

TEST(PcmImport, SamplesEqualAnIndependentRewrite)
{
    const std::string script = std::string(PCM_REFERENCE);
    for (double rate : {8000.0, 22050.0, 48000.0, 44100.0, 32000.5}) {
        SCOPED_TRACE(rate);
        // A chirp with a step: every phase of the table is used.
        std::vector<float> in(3000 * 2);
        for (size_t i = 0; i < 3000; ++i) {
            const double t = double(i) / rate;
            in[2 * i] = float(0.8 * std::sin(2 * M_PI * (100 + 1500 * t) * t * rate / 8000));
            in[2 * i + 1] = i < 1500 ? 0.9f : -0.9f;
        }
        const int64_t frames = pcmOutputFrames(3000, rate);
        const std::string stem = tempStem(std::to_string(int(rate)));
        writeFile(stem + ".f32", in.data(), in.size() * 4);
        const std::string command = "/usr/bin/python3 " + script + " " + std::to_string(rate) + " " + stem + ".f32 " + stem + ".s16 " +
                                    std::to_string(frames);
        ASSERT_EQ(qx::test::shell(command.c_str()), 0) << command;
        const std::vector<int16_t> expected = readInt16(stem + ".s16");
        const std::vector<int16_t> got = convert(in, rate);
        ASSERT_EQ(got.size(), expected.size());
        int worst = 0;
        for (size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::abs(int(got[i]) - int(expected[i])));
        EXPECT_LE(worst, 1);
        std::remove((stem + ".f32").c_str());
        std::remove((stem + ".s16").c_str());
    }
}

// Tones up to half the lower Nyquist come out at the level sox's converter
// gives them, at their own frequency.
TEST(PcmImport, TonesMatchSoxRate)
{
    for (double rate : {8000.0, 11025.0, 22050.0, 48000.0, 96000.0}) {
        const double lower = std::min(rate, 44100.0);
        for (double fraction : {0.05, 0.17, 0.25}) {
            const double frequency = std::floor(lower * fraction);
            SCOPED_TRACE(std::to_string(rate) + " Hz in, tone " + std::to_string(frequency));
            const size_t frames = size_t(rate / 2);
            const std::vector<float> in = sine(rate, frequency, 0.5, frames);
            const std::vector<int16_t> ours = convert(in, rate);
            const std::string stem = tempStem("sox");
            writeFile(stem + ".f32", in.data(), in.size() * 4);
            const std::string command = "sox -t raw -e floating-point -b 32 -L -c 2 -r " + std::to_string(int(rate)) + " " + stem +
                                        ".f32 -t raw -e signed -b 16 -L -c 2 " + stem + ".s16 rate 44100";
            ASSERT_EQ(qx::test::shell(command.c_str()), 0) << command;
            const std::vector<int16_t> sox = readInt16(stem + ".s16");
            std::remove((stem + ".f32").c_str());
            std::remove((stem + ".s16").c_str());
            ASSERT_GT(sox.size(), 4000u);
            // Past both converters' lead-in, to the shorter output's end.
            const size_t n = std::min(sox.size(), ours.size());
            const std::vector<int16_t> a(ours.begin(), ours.begin() + long(n)), b(sox.begin(), sox.begin() + long(n));
            const size_t from = 1000;
            const double oursDb = 20 * std::log10(amplitudeAt(a, frequency, from));
            const double soxDb = 20 * std::log10(amplitudeAt(b, frequency, from));
            EXPECT_NEAR(oursDb, soxDb, 0.5);
            // The energy is at the tone: its amplitude accounts for the signal's RMS.
            EXPECT_NEAR(amplitudeAt(a, frequency, from) / std::sqrt(2.0), rms(a, from), rms(a, from) * 0.02);
        }
    }
}

TEST(PcmImport, SizeLimits)
{
    // 1800 s of output is 317520000 bytes: refused from there once long input is refused.
    EXPECT_TRUE(pcmOutputWithinLimit(79379999, true));
    EXPECT_FALSE(pcmOutputWithinLimit(79380000, true));
    EXPECT_TRUE(pcmOutputWithinLimit(79380000, false));
    EXPECT_TRUE(pcmOutputWithinLimit(134217727, false));
    EXPECT_FALSE(pcmOutputWithinLimit(134217728, false));
    EXPECT_FALSE(pcmOutputWithinLimit(int64_t(1) << 40, false));
    EXPECT_EQ(pcmOutputFrames(44100, 44100), 44100);
    EXPECT_EQ(pcmOutputFrames(22050, 22050), 44100);
    EXPECT_EQ(pcmOutputFrames(1000, 22050), 2000);
    EXPECT_EQ(pcmOutputFrames(96000, 96000), 44100);
    EXPECT_EQ(pcmOutputFrames(1000, 8000), 5512);
    EXPECT_EQ(pcmOutputFrames(1, 96000), 0);
    // About 2.9e8 stereo floats at 96 kHz pass the output limit, but their
    // bytes do not fit a signed 32-bit count; the count is exact.
    const uint32_t samples = 290000000;
    EXPECT_TRUE(pcmOutputWithinLimit(pcmOutputFrames(samples, 96000), false));
    EXPECT_EQ(pcmInputBytes(samples, true, true), 2320000000u);
    EXPECT_EQ(pcmInputBytes(UINT32_MAX, true, true), uint64_t(UINT32_MAX) * 8);
    EXPECT_EQ(pcmInputBytes(3, false, false), 6u);
}

// The only caller of the process-wide rule in this process: version-20
// content may import long input until version-21 content has imported.
TEST(PcmImport, LongInputRuleOnceVersion21HasCalled)
{
    EXPECT_FALSE(notePcmImportCaller(20));
    EXPECT_FALSE(notePcmImportCaller(9));
    EXPECT_TRUE(notePcmImportCaller(21));
    EXPECT_TRUE(notePcmImportCaller(20));
}

TEST(PcmImport, DecodedFramesAsStereo)
{
    const int16_t s16[] = {1000, -2000, 3000, -4000};
    const uint8_t u8[] = {0, 128, 255, 1};
    struct Case {
        uint32_t format;
        const void* data;
        int32_t index;
        int16_t left, right;
    };
    const Case cases[] = {
        {SoundFormat::make(SoundCodec::Pcm, 3, true, true), s16, 1, 3000, -4000},
        {SoundFormat::make(SoundCodec::Pcm, 1, true, false), s16, 1, -2000, -2000},
        {SoundFormat::make(SoundCodec::Pcm, 3, false, true), u8, 0, -32768, 0},
        {SoundFormat::make(SoundCodec::Pcm, 3, false, true), u8, 1, 32512, -32512},
        {SoundFormat::make(SoundCodec::Pcm, 0, false, false), u8, 2, 32512, 32512},
    };
    for (const Case& c : cases) {
        int16_t l = 1, r = 1;
        decodedFrameAsStereo(c.data, c.index, c.format, l, r);
        EXPECT_EQ(l, c.left) << c.format << " " << c.index;
        EXPECT_EQ(r, c.right) << c.format << " " << c.index;
    }
}

} // namespace
} // namespace media
