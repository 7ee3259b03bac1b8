// A progressively loaded MP3: the ID3v2 hold-back, the definition following
// the growing buffer, the sample count of the frames that arrived, the
// length and the buffering window.

#include "gc/util/locks/PlatformCriticalSection.h"
#include "media/sound/SoundDef.h"
#include "media/sound/loading/Mp3LoadBuffer.h"
#include "tests/media/sound/MpegFixtures.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace media::test {
namespace {

// An ID3v2.3 tag of 'size' bytes: a title frame, then padding.
Bytes id3Tag(uint32_t size)
{
    Bytes t {'I', 'D', '3', 3, 0, 0};
    const uint32_t body = size - 10;
    for (int i = 3; i >= 0; --i)
        t.push_back(uint8_t((body >> (7 * i)) & 0x7F));
    const Bytes frame {'T', 'I', 'T', '2', 0, 0, 0, 3, 0, 0, 0, 'h', 'i'};
    t.insert(t.end(), frame.begin(), frame.end());
    t.resize(size, 0);
    return t;
}

// Three seconds of tones at 44100 Hz mono, 64 kbit/s (about 8000 bytes a second).
Bytes threeSeconds()
{
    const std::string wav = scratchPath("load.wav"), mp3 = scratchPath("load.mp3");
    writeToneWav(wav, 44100, 1, 3.0);
    Bytes bytes;
    if (qx::test::shell(("lame --quiet -t -b 64 " + wav + " " + mp3).c_str()) == 0)
        bytes = readBytes(mp3);
    std::remove(wav.c_str());
    std::remove(mp3.c_str());
    return bytes;
}

// The sample count of the whole file, as a movie's sound record gets it.
int32_t wholeFileSamples(const Bytes& mp3, uint32_t format)
{
    SoundDef def;
    def.format = format;
    def.data = mp3.data();
    def.dataLength = int32_t(mp3.size());
    def.sampleCount = INT32_MAX - 1;
    validateSampleCount(def);
    return def.sampleCount;
}

TEST(Mp3LoadBuffer, TheTagHoldsTheSearchBackAndTheDefinitionStartsAfterIt)
{
    const Bytes mp3 = threeSeconds();
    ASSERT_GT(mp3.size(), 20000u);
    Bytes file = id3Tag(4000);
    file.insert(file.end(), mp3.begin(), mp3.end());

    KKgc::PlatformCriticalSection lock;
    SoundDef def;
    Mp3LoadBuffer buffer(def, lock, 10);
    std::vector<bool> id3;
    std::vector<uint32_t> formats;
    for (size_t at = 0; at < file.size(); at += 1000) {
        const int32_t n = int32_t(std::min<size_t>(1000, file.size() - at));
        id3.push_back(buffer.append(file.data() + at, n));
        formats.push_back(def.format);
        // The definition follows the buffer as it grows.
        if (def.data) {
            ASSERT_EQ(def.data, buffer.data() + 4000);
        }
    }
    // Pieces 1-3 hold part of the tag; piece 4 completes it with no frame
    // header after it, so "id3" is due again with piece 5, which has one.
    const std::vector<bool> firstId3(id3.begin(), id3.begin() + 6);
    EXPECT_EQ(firstId3, (std::vector<bool> {false, false, false, true, true, false}));
    EXPECT_EQ(formats[3], 0u);
    EXPECT_EQ(formats[4], Mp3LoadBuffer::kMp3Format);
    EXPECT_EQ(buffer.audioStart(), 4000);
    EXPECT_EQ(buffer.mp3SampleRate(), 44100);
    EXPECT_EQ(def.dataLength, int32_t(mp3.size()));
    EXPECT_EQ(std::vector<uint8_t>(def.data, def.data + def.dataLength), mp3);

    buffer.finish();
    EXPECT_TRUE(def.loadedCompletely);
    EXPECT_EQ(def.sampleCount, wholeFileSamples(mp3, Mp3LoadBuffer::kMp3Format));
    EXPECT_DOUBLE_EQ(buffer.lengthMs(), def.sampleCount * 1000.0 / 44100.0);
}

TEST(Mp3LoadBuffer, BufferingEndsOnceTheBufferTimeHasArrived)
{
    const Bytes mp3 = threeSeconds();
    ASSERT_GT(mp3.size(), 20000u);
    KKgc::PlatformCriticalSection lock;
    SoundDef def;
    Mp3LoadBuffer buffer(def, lock, 10);
    EXPECT_TRUE(def.starved);
    bool cleared = false;
    // Buffering ends with the first piece after which a second of sound
    // (the buffer time) has arrived, and not before.
    for (size_t at = 0; at < mp3.size() && !cleared; at += 500) {
        buffer.append(mp3.data() + at, int32_t(std::min<size_t>(500, mp3.size() - at)));
        cleared = !def.starved;
        EXPECT_EQ(cleared, buffer.lengthMs() >= 1000.0) << "after " << at + 500 << " bytes";
    }
    EXPECT_TRUE(cleared);
    // The window then moves on: the next check wants another second.
    EXPECT_GE(buffer.bufferedUntil(), buffer.lengthMs() + 1000.0 - 1e-9);
}

TEST(Mp3LoadBuffer, AnMp3AtAnotherRateCountsIn44kFrames)
{
    const Bytes mp3 = lameEncode(22050, 1, "-b 32");
    KKgc::PlatformCriticalSection lock;
    SoundDef def;
    Mp3LoadBuffer buffer(def, lock, 10);
    buffer.append(mp3.data(), int32_t(mp3.size()));
    EXPECT_EQ(buffer.mp3SampleRate(), 22050);
    const int64_t counted = buffer.countMp3Samples();
    // Every frame header counts; at 22050 Hz each frame holds 576 samples.
    EXPECT_EQ(counted % 1152, 0);
    EXPECT_NEAR(buffer.lengthMs(), counted / 44.1, 1e-9);
    EXPECT_GT(buffer.lengthMs(), 0);
}

} // namespace
} // namespace media::test
