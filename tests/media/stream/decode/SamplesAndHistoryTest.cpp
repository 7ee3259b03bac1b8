// Media samples (their counts, owners and composition times) and the
// decode history's limits, trimming and replay.

#include "media/stream/decode/DecodeHistory.h"
#include "media/stream/decode/MediaSample.h"
#include "media/stream/tags/KmxTag.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace media::stream {
namespace {

// Gives the tag a capacity of exactly the payload's size, so the append fills it to the last byte.
// A failed append is reported without stopping the test.
std::unique_ptr<KmxTag> makeTag(uint8_t kind, std::vector<uint8_t> payload, uint32_t time)
{
    auto tag = std::make_unique<KmxTag>(uint32_t(payload.size()));
    tag->setKind(kind);
    EXPECT_TRUE(tag->append(payload.data(), uint32_t(payload.size())));
    tag->setTimestamp(time);
    return tag;
}

// A video sample of 'bytes' bytes of the given class at 'time'.
MediaSample* video(uint32_t sampleClass, uint32_t time, uint32_t bytes)
{
    std::vector<uint8_t> payload(bytes, 0);
    // Writes the first byte unconditionally, so 'bytes' must be at least 1. The byte stays 0x12
    // for every class: the class reaches the sample as its own argument and is not read back from
    // the payload here.
    payload[0] = 0x12;
    return MediaSample::fromTag(makeTag(KmxTag::kVideo, std::move(payload), time), sampleClass, 1);
}

MediaSample* audio(uint32_t time, uint32_t bytes)
{
    return MediaSample::fromTag(makeTag(KmxTag::kAudio, std::vector<uint8_t>(bytes, 0x2E), time), 0, 1);
}

TEST(MediaSample, TheLastReleaseDeletesTheOwnerOnce)
{
    // The live byte count is shared by all tags, so the test compares with this starting value
    // instead of with zero.
    const int64_t before = KmxTag::liveTagBytes();
    MediaSample* sample = MediaSample::fromTag(makeTag(KmxTag::kVideo, { 0x12, 1, 2, 3 }, 40), MediaSample::kKeyframe, 1);
    EXPECT_EQ(sample->kind, MediaSample::kVideo);
    EXPECT_EQ(sample->timestamp, 40u);
    EXPECT_EQ(sample->length, 4u);
    EXPECT_EQ(sample->data, sample->owner()->data());
    EXPECT_EQ(KmxTag::liveTagBytes(), before + 4);
    // The sample starts with one reference, so two retains make 3. Two releases bring it back to 1
    // with the 4 payload bytes still alive, and only the third frees the tag.
    sample->retain();
    sample->retain();
    EXPECT_EQ(sample->refCount(), 3);
    sample->release();
    sample->release();
    EXPECT_EQ(KmxTag::liveTagBytes(), before + 4);
    sample->release();
    EXPECT_EQ(KmxTag::liveTagBytes(), before);

    // Decoded audio owns its buffer; a format change owns nothing.
    auto bytes = std::make_unique<uint8_t[]>(16);
    // The buffer moves into the sample, which is why nothing here frees the 16 bytes after the
    // release.
    MediaSample* pcm = MediaSample::decodedAudio(7, std::move(bytes), 16, true);
    EXPECT_EQ(pcm->kind, MediaSample::kAudio);
    EXPECT_TRUE(pcm->pcm);
    EXPECT_NE(pcm->data, nullptr);
    pcm->release();
    MediaSample* change = MediaSample::marker(MediaSample::kVideoFormatChange, 9);
    change->videoCodecId = 4;
    EXPECT_EQ(change->data, nullptr);
    change->release();
}

// For AVC video, bytes 2 to 4 are a signed 24-bit big-endian offset added to the timestamp:
// 0x000028 is 40 and gives 1040, while 0xFFFFD8 is -40 and gives 960. Other codecs, audio, and
// payloads too short to hold the offset give the plain timestamp.
TEST(MediaSample, CompositionTimes)
{
    struct Case {
        uint8_t kind;
        std::vector<uint8_t> payload;
        int64_t expected;
    };
    const Case cases[] = {
        { KmxTag::kVideo, { 0x17, 1, 0x00, 0x00, 0x28 }, 1040 },   // AVC, +40
        { KmxTag::kVideo, { 0x17, 1, 0xFF, 0xFF, 0xD8 }, 960 },    // AVC, -40
        { KmxTag::kVideo, { 0x17, 1 }, 1000 },                     // 2 bytes: the zero word past them
        { KmxTag::kVideo, { 0x12, 1, 0x00, 0x00, 0x28 }, 1000 },   // not AVC
        { KmxTag::kAudio, { 0x17, 1, 0x00, 0x00, 0x28 }, 1000 },   // not video
    };
    for (const Case& c : cases) {
        MediaSample* s = MediaSample::fromTag(makeTag(c.kind, c.payload, 1000), 0, 1);
        EXPECT_EQ(s->compositionTime(), c.expected) << int(c.payload[0]) << " " << c.payload.size();
        s->release();
    }
    MediaSample* marker = MediaSample::marker(MediaSample::kEndOfAudio, 77);
    EXPECT_EQ(marker->compositionTime(), 77);
    marker->release();
}

// Records samples made by the caller and lets go of the caller's references.
void recordAll(DecodeHistory& h, std::initializer_list<MediaSample*> samples)
{
    for (MediaSample* s : samples) {
        // The history has to hold its own reference, because the caller's goes on the next line
        // and the tests still read the samples afterwards.
        h.record(s, false);
        s->release();
    }
}

TEST(DecodeHistory, AboveThreeMiBDisposableFramesGoFirstThenTheOldestGroup)
{
    constexpr uint32_t kQuarter = 0x40000;   // 256 KiB
    const int64_t before = KmxTag::liveTagBytes();
    {
        // Lives in an inner block so that its destructor has let go of the samples before the live
        // byte count is compared at the end.
        DecodeHistory h;
        // Three groups of pictures, 3.5 MiB, with disposable frames in the first two.
        std::vector<MediaSample*> samples;
        uint32_t time = 0;
        for (int group = 0; group < 3; ++group) {
            samples.push_back(video(MediaSample::kKeyframe, time += 40, kQuarter));
            samples.push_back(video(MediaSample::kInterFrame, time += 40, kQuarter));
            // The first two groups take 1 + 1 + 2 + 1 = 5 quarters and the third 3.5. With the
            // half quarter added after the loop that makes 14 quarters, in 13 samples.
            samples.push_back(video(MediaSample::kDisposableFrame, time += 40, group < 2 ? 2 * kQuarter : kQuarter / 2));
            samples.push_back(video(MediaSample::kInterFrame, time += 40, kQuarter));
        }
        samples.push_back(video(MediaSample::kInterFrame, time += 40, kQuarter / 2));
        for (MediaSample* s : samples) {
            // Recorded with true, the samples all stay although the total passes 3 MiB on the way.
            // The later records pass false, and those do trim.
            h.record(s, true);
            s->release();
        }
        ASSERT_EQ(h.bytes(), 14 * kQuarter);   // 3.5 MiB
        ASSERT_EQ(h.keyframes(), (std::vector<uint32_t> { 0, 4, 8 }));

        // The disposable frames (1.125 MiB) leave 2.375 MiB: nothing more goes.
        recordAll(h, { video(MediaSample::kInterFrame, time += 40, 16) });
        EXPECT_EQ(h.bytes(), 14 * kQuarter - 4 * kQuarter - kQuarter / 2 + 16);
        // Of 13 samples the three disposable ones went and one was added. The keyframe indices are
        // positions in this list, so they move from 4 and 8 to 3 and 6.
        EXPECT_EQ(h.video().size(), 11u);
        EXPECT_EQ(h.keyframes(), (std::vector<uint32_t> { 0, 3, 6 }));

        // Filled past 3 MiB again without disposable frames: the oldest group goes.
        recordAll(h, { video(MediaSample::kInterFrame, time += 40, 4 * kQuarter) });
        const uint32_t full = h.bytes();
        ASSERT_GT(full, DecodeHistory::kSoftLimit);
        recordAll(h, { video(MediaSample::kInterFrame, time += 40, 16) });
        // With its disposable frame already gone, the oldest group is one keyframe and two inter
        // frames, three quarters in all.
        EXPECT_EQ(h.bytes(), full - 3 * kQuarter + 16);
        EXPECT_EQ(h.keyframes(), (std::vector<uint32_t> { 0, 3 }));
        EXPECT_EQ(h.video().front()->sampleClass, MediaSample::kKeyframe);
        EXPECT_EQ(h.video().front()->timestamp, 4 * 40 + 40u);
    }
    EXPECT_EQ(KmxTag::liveTagBytes(), before);
}

TEST(DecodeHistory, WithOneKeyframeAboveTheLimitVideoIsRefusedAndAKeyframeStartsAgain)
{
    constexpr uint32_t kMiB = 0x100000;
    DecodeHistory h;
    // The second video sample finds 2 MiB held and is kept. The audio finds exactly 4 MiB, which
    // is not yet above the upper limit, and is kept too.
    recordAll(h, { video(MediaSample::kKeyframe, 0, 2 * kMiB), video(MediaSample::kInterFrame, 40, 2 * kMiB), audio(40, 100) });
    ASSERT_EQ(h.bytes(), 4 * kMiB + 100);
    recordAll(h, { video(MediaSample::kInterFrame, 80, 10) });   // video: not kept
    EXPECT_EQ(h.video().size(), 2u);
    recordAll(h, { audio(80, 10) });                             // above 4 MiB: not kept
    EXPECT_EQ(h.audio().size(), 1u);
    // What remains is the 100 bytes of audio and this 10-byte keyframe, hence 110 bytes. Clearing
    // the video side leaves audio alone.
    recordAll(h, { video(MediaSample::kKeyframe, 120, 10) });    // a keyframe clears the video side
    EXPECT_EQ(h.video().size(), 1u);
    EXPECT_EQ(h.keyframes(), (std::vector<uint32_t> { 0 }));
    EXPECT_EQ(h.bytes(), 110u);
    EXPECT_EQ(h.audio().size(), 1u);
}

TEST(DecodeHistory, TrimmingKeepsTheConfigurationAndReplayStartsWithIt)
{
    DecodeHistory h;
    recordAll(h, {
                     video(MediaSample::kConfiguration, 0, 8),
                     video(MediaSample::kKeyframe, 0, 100),
                     audio(0, 10),
                     video(MediaSample::kDisposableFrame, 40, 20),
                     audio(40, 10),
                     video(MediaSample::kKeyframe, 80, 100),
                     audio(80, 10),
                     video(MediaSample::kDisposableFrame, 120, 20),
                     audio(120, 10),
                 });
    // The cut falls back to the last keyframe at or before 90, the one at 80, because the later
    // pictures need it to decode. Audio has no such dependency and is cut at the time itself.
    h.trimTo(90);
    ASSERT_NE(h.savedConfig(), nullptr);
    EXPECT_EQ(h.savedConfig()->sampleClass, MediaSample::kConfiguration);
    EXPECT_EQ(h.video().size(), 2u);   // the second keyframe and the disposable frame after 90
    EXPECT_EQ(h.audio().size(), 1u);   // the audio at 80 and before is gone
    EXPECT_EQ(h.audio().front()->timestamp, 120u);
    // The saved configuration still counts towards the bytes, though it is no longer in the video
    // list.
    EXPECT_EQ(h.bytes(), 8u + 100 + 20 + 10);

    std::vector<MediaSample*> pending;
    h.replayInto(pending);
    ASSERT_EQ(pending.size(), 4u);
    EXPECT_EQ(pending[0]->sampleClass, MediaSample::kConfiguration);
    EXPECT_EQ(pending[1]->sampleClass, MediaSample::kKeyframe);
    EXPECT_EQ(pending[2]->sampleClass, MediaSample::kDisposableFrame);
    EXPECT_EQ(pending[3]->kind, MediaSample::kAudio);
    for (MediaSample* s : pending) {
        // One reference is the history's and one belongs to the pending list, whose holder must
        // release it.
        EXPECT_EQ(s->refCount(), 2);
        s->release();
    }
    h.trimTo(130);   // the disposable frame at 120 goes
    // The keyframe at 80 stays although it is older than 130, since decoding would have to start
    // from it.
    EXPECT_EQ(h.video().size(), 1u);
    h.clearAll();
    EXPECT_EQ(h.bytes(), 0u);
    EXPECT_TRUE(h.empty());
    EXPECT_EQ(h.savedConfig(), nullptr);
}

}
}
