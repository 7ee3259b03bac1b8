// The direct queue of an unbuffered live stream: a tag older than its
// track's newest empties the track, the video track passes over disposable
// frames only while a later head is due, and the spans and byte counts.

#include "media/stream/buffer/DirectTagQueue.h"
#include "tests/media/stream/buffer/TestTags.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace media::stream {
namespace {

using test::tag;

// Video frame bytes: key (0x12), inter (0x22), disposable inter (0x32).
std::unique_ptr<KmxTag> video(uint32_t time, uint8_t first) { return tag(KmxTag::kVideo, time, {first, 0}); }

std::vector<uint32_t> popped(DirectTagQueue& q, int track, uint32_t until)
{
    std::vector<uint32_t> out;
    while (std::unique_ptr<KmxTag> t = q.pop(track, until))
        out.push_back(t->timestamp());
    return out;
}

TEST(DirectTagQueue, DisposableFramesArePassedOverOnlyWhileALaterOneIsDue)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint8_t>> frames;
        uint32_t until;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"a disposable frame before a due one goes", {{0, 0x12}, {40, 0x32}, {80, 0x22}}, 80, {0, 80}},
        {"the last due disposable frame is itself returned", {{0, 0x12}, {40, 0x32}, {80, 0x22}}, 40, {0, 40}},
        {"two in a row before a due frame", {{40, 0x32}, {80, 0x32}, {120, 0x22}}, DirectTagQueue::kEverything, {120}},
        {"nothing is due yet", {{40, 0x12}}, 39, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirectTagQueue q;
        for (const auto& [time, first] : c.frames)
            q.push(video(time, first), 1000);
        EXPECT_EQ(popped(q, KmxTag::kVideoTrack, c.until), c.expected);
    }
    // Other tracks take the due head whatever it holds.
    DirectTagQueue q;
    q.push(tag(KmxTag::kAudio, 0, {0x2A}), 0);
    q.push(tag(KmxTag::kAudio, 30, {0x2A}), 0);
    EXPECT_EQ(popped(q, KmxTag::kAudioTrack, 29), (std::vector<uint32_t> {0}));
}

TEST(DirectTagQueue, AnOlderTagEmptiesItsTrackAndTheFiguresFollow)
{
    DirectTagQueue q;
    EXPECT_EQ(q.span(), 0u);
    EXPECT_EQ(q.msSinceLastPush(5000), 0) << "nothing pushed";
    q.push(video(100, 0x12), 1000);
    EXPECT_EQ(q.span(), 1u) << "one tag";
    EXPECT_EQ(q.trackSpan(KmxTag::kVideoTrack), 1u);
    q.push(video(140, 0x22), 1000);
    q.push(tag(KmxTag::kAudio, 90, {0x2A, 1, 2}), 1010);
    q.push(tag(18, 200, {2, 0, 1, 'x'}), 1020);
    EXPECT_EQ(q.count(KmxTag::kDataTrack), 1u) << "a data message goes to the data track";
    EXPECT_EQ(q.span(), 110u) << "90 to 200 over every track";
    EXPECT_EQ(q.trackSpan(KmxTag::kVideoTrack), 40u);
    EXPECT_EQ(q.trackBytes(KmxTag::kVideoTrack), 4u);
    EXPECT_EQ(q.trackBytes(KmxTag::kAudioTrack), 3u);
    EXPECT_EQ(q.msSinceLastPush(1500), 480);

    // The source restarted: the older video tag replaces the video track,
    // and audio is untouched.
    q.push(video(20, 0x12), 1030);
    EXPECT_EQ(q.count(KmxTag::kVideoTrack), 1u);
    EXPECT_EQ(q.head(KmxTag::kVideoTrack)->timestamp(), 20u);
    EXPECT_EQ(q.count(KmxTag::kAudioTrack), 1u);
    // A tag of the same time as the tail is no restart.
    q.push(video(20, 0x22), 1030);
    EXPECT_EQ(q.count(KmxTag::kVideoTrack), 2u);

    q.clear();
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(q.msSinceLastPush(5000), 0);
}

} // namespace
} // namespace media::stream
