// Frame headers of every MPEG version and layer, and the headers that are refused.

#include "media/sound/Mp3FrameHeader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace media {
namespace {

using Header = std::array<uint8_t, 4>;

TEST(Mp3FrameHeader, ReadsEachVersionAndLayer)
{
    struct Row {
        const char* what;
        Header bytes;
        // version is 0 for MPEG-1, 1 for MPEG-2 and 2 for MPEG-2.5. rateIndex is the raw header
        // field, so 0 means 44100, 22050 or 11025 depending on the version.
        int32_t frameBits, samples, version, rateIndex, rate, channels;
        // Samples over rate in milliseconds, e.g. 1152 / 44100 * 1000 = 26.12245. Padding changes
        // frameBits but not this.
        float durationMs;
    } rows[] = {
        {"MPEG-1 layer III 128k 44.1k joint stereo", {0xFF, 0xFB, 0x90, 0x64}, 417 * 8, 1152, 0, 0, 44100, 2, 26.12245f},
        {"with padding", {0xFF, 0xFB, 0x92, 0x64}, 418 * 8, 1152, 0, 0, 44100, 2, 26.12245f},
        {"at 48k", {0xFF, 0xFB, 0x94, 0x64}, 384 * 8, 1152, 0, 1, 48000, 2, 24.0f},
        {"at 32k mono", {0xFF, 0xFB, 0x98, 0xC4}, 576 * 8, 1152, 0, 2, 32000, 1, 36.0f},
        {"no CRC bit clear", {0xFF, 0xFA, 0x90, 0x00}, 417 * 8, 1152, 0, 0, 44100, 2, 26.12245f},
        {"MPEG-1 layer II 160k", {0xFF, 0xFD, 0x90, 0x00}, 522 * 8, 1152, 0, 0, 44100, 2, 26.12245f},
        {"MPEG-1 layer I 288k mono", {0xFF, 0xFF, 0x90, 0xC0}, 78 * 32, 384, 0, 0, 44100, 1, 8.707483f},
        {"MPEG-1 layer I padded", {0xFF, 0xFF, 0x92, 0x00}, 79 * 32, 384, 0, 0, 44100, 2, 8.707483f},
        {"MPEG-2 layer III 80k 22.05k", {0xFF, 0xF3, 0x90, 0x64}, 261 * 8, 576, 1, 0, 22050, 2, 26.12245f},
        {"MPEG-2 layer III 8k 16k", {0xFF, 0xF3, 0x18, 0x00}, 36 * 8, 576, 1, 2, 16000, 2, 36.0f},
        {"MPEG-2 layer II 80k", {0xFF, 0xF5, 0x90, 0x00}, 522 * 8, 1152, 1, 0, 22050, 2, 52.2449f},
        {"MPEG-2 layer I 144k", {0xFF, 0xF7, 0x90, 0x00}, 78 * 32, 384, 1, 0, 22050, 2, 17.41497f},
        {"MPEG-2.5 layer III 80k 11.025k", {0xFF, 0xE3, 0x90, 0x00}, 522 * 8, 576, 2, 0, 11025, 2, 52.2449f},
        {"MPEG-2.5 layer III 8k at 8k", {0xFF, 0xE3, 0x18, 0xC0}, 72 * 8, 576, 2, 2, 8000, 1, 72.0f},
        {"MPEG-2.5 layer I top rate", {0xFF, 0xE7, 0xE4, 0x00}, 256 * 32, 384, 2, 1, 12000, 2, 32.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Mp3FrameInfo info;
        // The assertion ends the whole test on a refusal, because the fields compared below mean
        // nothing without a parsed header.
        ASSERT_TRUE(Mp3FrameHeader::parse(row.bytes.data(), info));
        EXPECT_EQ(info.frameBits, row.frameBits);
        EXPECT_EQ(info.samplesPerFrame, row.samples);
        EXPECT_EQ(info.version, row.version);
        EXPECT_EQ(info.sampleRateIndex, row.rateIndex);
        EXPECT_EQ(info.sampleRate, row.rate);
        EXPECT_EQ(info.channels, row.channels);
        EXPECT_NEAR(info.durationMs, row.durationMs, 1e-4f);
    }
}

// All rows but the JPEG one change a single byte of the valid header FF FB 90 64, so a refusal can
// be traced to one field. For instance 0x9C keeps bit-rate index 9 and sets the two sample-rate
// bits to 3.
TEST(Mp3FrameHeader, RefusesUnusableHeadersAndClearsTheResult)
{
    struct Row {
        const char* what;
        Header bytes;
    } rows[] = {
        {"free format", {0xFF, 0xFB, 0x00, 0x64}},
        {"bit-rate index 15", {0xFF, 0xFB, 0xF0, 0x64}},
        {"sample-rate index 3", {0xFF, 0xFB, 0x9C, 0x64}},
        {"layer 0", {0xFF, 0xF9, 0x90, 0x64}},
        {"reserved version", {0xFF, 0xEB, 0x90, 0x64}},
        {"sync bits short", {0xFF, 0xDB, 0x90, 0x64}},
        {"first byte not FF", {0xFE, 0xFB, 0x90, 0x64}},
        {"a JPEG start", {0xFF, 0xD8, 0xFF, 0xE0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Mp3FrameInfo info;
        // Stale non-zero values go in first; otherwise the zero checks below could pass on a
        // result that parse never touched.
        info.frameBits = info.samplesPerFrame = info.sampleRate = info.channels = 7;
        info.durationMs = 1;
        EXPECT_FALSE(Mp3FrameHeader::parse(row.bytes.data(), info));
        EXPECT_EQ(info.frameBits, 0);
        EXPECT_EQ(info.samplesPerFrame, 0);
        EXPECT_EQ(info.sampleRate, 0);
        EXPECT_EQ(info.channels, 0);
        EXPECT_EQ(info.durationMs, 0.0f);
    }
}

} // namespace
} // namespace media
