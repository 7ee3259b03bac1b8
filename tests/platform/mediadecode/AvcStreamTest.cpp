// H.264 streams that ffmpeg encodes with libx264 (into the test's folder),
// decoded through the decoder host's first table entry: the pictures must
// come out in presentation order with their times and hold the same planes
// as libavcodec decoding the same packets directly.

#include "media/stream/decode/MediaSample.h"
#include "media/stream/decode/PlanarVideoFrame.h"
#include "media/stream/decode/StreamFrameAllocator.h"
#include "media/stream/decode/VideoDecoderHost.h"
#include "media/stream/tags/KmxTag.h"
#include "platform/mediadecode/AvcDecoderComponent.h"
#include "tests/media/stream/decode/HostFixtures.h"
#include "tests/media/stream/decode/HostSetUp.h"
#include "tests/platform/mediadecode/AvcStreams.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <climits>
#include <mutex>

namespace platform {
namespace {

using namespace media::stream;
using test::Picture;
using test::VideoTag;

// A host decoding H.264 on the calling thread into planar frames.
struct AvcHost {
    std::recursive_mutex lock;
    StreamFrameAllocator allocator { lock, nullptr, nullptr, false };
    media::stream::test::Stream stream;
    media::stream::test::HostRef host;

    explicit AvcHost(VideoDecoderHost::Threading threading = VideoDecoderHost::Threading::Inline)
        : host(media::stream::test::makeHost(threading))
    {
        EXPECT_TRUE(host->configure(stream.description(kCodecAvc, kNoAudio, &allocator), nullptr));
        EXPECT_EQ(host->tableIndex(), 0);
    }
    // One pass of the video loop, then every picture it queued, taken and given back.
    template <class Take>
    void pass(Take&& take)
    {
        host->runVideoPass();
        takeAll(take);
    }
    template <class Take>
    void takeAll(Take&& take)
    {
        DecodedFrame frame;
        while (host->takeFrame(INT32_MAX, &frame)) {
            take(frame);
            host->releaseFrame(&frame);
        }
    }
};

// Every picture the host hands out, taken as soon as it is queued.
std::vector<Picture> decodeThroughHost(const std::vector<VideoTag>& tags, size_t expected)
{
    AvcHost avc;
    for (const VideoTag& tag : tags)
        EXPECT_TRUE(avc.host->submit(test::sampleOf(tag), false));
    avc.host->endOfStream();
    std::vector<Picture> pictures;
    for (int pass = 0; pass < 20000 && pictures.size() < expected; ++pass)
        avc.pass([&](const DecodedFrame& frame) {
            EXPECT_NE(frame.planar, nullptr);
            if (frame.planar)
                pictures.push_back(test::pictureOf(frame.timestamp, *frame.planar));
        });
    EXPECT_EQ(avc.stream.listener.failures, 0);
    EXPECT_EQ(avc.stream.listener.drainedVideo, 1);
    return pictures;
}

TEST(AvcStream, TheHostDecodesLikeLibavcodecInPresentationOrder)
{
    struct Case {
        const char* what;
        int width, height, frames, bFrames;
    };
    const Case cases[] = {
        { "with B-frames", 160, 120, 30, 2 },
        { "without, at another size", 98, 62, 12, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<VideoTag> tags = test::encodeAvcStream(c.width, c.height, c.frames, c.bFrames);
        ASSERT_GT(tags.size(), size_t(c.frames)) << "the configuration and one tag a picture";
        // With B-frames decoding order differs from presentation order.
        bool reordered = false;
        for (const VideoTag& tag : tags)
            reordered |= tag.payload.size() > 4 && (tag.payload[2] | tag.payload[3] | tag.payload[4]) != 0;
        EXPECT_EQ(reordered, c.bFrames > 0);
        const std::vector<Picture> direct = test::decodeDirectly(tags);
        ASSERT_EQ(direct.size(), size_t(c.frames));
        const std::vector<Picture> hosted = decodeThroughHost(tags, direct.size());
        ASSERT_EQ(hosted.size(), direct.size());
        for (size_t i = 0; i < hosted.size(); ++i) {
            // 25 pictures a second from 0: presentation times 40 ms apart.
            EXPECT_EQ(hosted[i].time - hosted[0].time, int32_t(i) * 40) << "picture " << i;
            EXPECT_EQ(hosted[i].time, direct[i].time) << "picture " << i;
            EXPECT_EQ(hosted[i].width, c.width);
            EXPECT_EQ(hosted[i].height, c.height);
            for (int plane = 0; plane < 3; ++plane)
                ASSERT_EQ(hosted[i].planes[plane], direct[i].planes[plane]) << "picture " << i << " plane " << plane;
        }
    }
}

// The configuration, then a flush to 400 ms, then the rest of 'tags' and
// the end of the stream.
void submitFlushedTo400(AvcHost& avc, const std::vector<VideoTag>& tags)
{
    ASSERT_TRUE(avc.host->submit(test::sampleOf(tags[0]), false));
    avc.host->runVideoPass();
    avc.host->resetOutput(400);
    for (size_t i = 1; i < tags.size(); ++i)
        ASSERT_TRUE(avc.host->submit(test::sampleOf(tags[i]), false));
    avc.host->endOfStream();
}

TEST(AvcStream, AFlushMovesTheDecoderAndDropsEarlierPictures)
{
    const std::vector<VideoTag> tags = test::encodeAvcStream(64, 48, 20, 0);
    ASSERT_GE(tags.size(), 21u);   // the configuration and a tag a picture
    AvcHost avc;
    // The whole stream decodes again from its keyframe, showing pictures
    // from 400 on.
    submitFlushedTo400(avc, tags);
    std::vector<int32_t> times;
    // Until the decoder drains, then the pictures it held.
    for (int pass = 0; pass < 5000 && avc.stream.listener.drainedVideo == 0; ++pass)
        avc.pass([&](const DecodedFrame& frame) { times.push_back(frame.timestamp); });
    for (int pass = 0; pass < 100; ++pass)
        avc.pass([&](const DecodedFrame& frame) { times.push_back(frame.timestamp); });
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times.front(), 400);
    EXPECT_EQ(times.back(), 19 * 40);
    EXPECT_EQ(times.size(), 10u);
}

// The first picture after a set-up or flush may lie ahead of the stream's
// time (a composition offset, a flush target): asked for as the first, it
// is taken before it is due; otherwise it waits.
TEST(AvcStream, TheFirstPictureIsTakenBeforeItIsDueOnlyWhenAskedFor)
{
    const std::vector<VideoTag> tags = test::encodeAvcStream(64, 48, 20, 0);
    ASSERT_GE(tags.size(), 21u);
    AvcHost avc;
    submitFlushedTo400(avc, tags);
    DecodedFrame frame;
    // Enough passes for the whole stream (the frame queue holds one picture).
    for (int pass = 0; pass < 200; ++pass) {
        avc.host->runVideoPass();
        ASSERT_FALSE(avc.host->takeFrame(100, &frame)) << "the picture at 400 is due from 200";
    }
    ASSERT_TRUE(avc.host->takeFrame(100, &frame, true));
    EXPECT_EQ(frame.timestamp, 400);
    avc.host->releaseFrame(&frame);
}

// Pictures the decoder makes but cannot hand out (4:4:4) refuse the
// stream as it is taken: no other entry decodes H.264, so the listener
// hears the failure once and no decoder is left.
TEST(AvcStream, PicturesOfAnotherChromaLayoutFailTheStream)
{
    const std::vector<VideoTag> tags = test::encodeAvcStream(64, 48, 10, 0, "yuv444p");
    ASSERT_GE(tags.size(), 11u);
    AvcHost avc;
    for (const VideoTag& tag : tags)
        ASSERT_TRUE(avc.host->submit(test::sampleOf(tag), false));
    avc.host->endOfStream();
    int shown = 0;
    for (int pass = 0; pass < 200 && avc.host->videoDecoder(); ++pass)
        avc.pass([&](const DecodedFrame&) { ++shown; });
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(avc.stream.listener.failures, 1);
    EXPECT_EQ(avc.host->videoDecoder(), nullptr);
}

TEST(AvcStream, TheVideoThreadDecodesWhileTheCallerTakesPictures)
{
    const std::vector<VideoTag> tags = test::encodeAvcStream(96, 64, 40, 2);
    const std::vector<Picture> direct = test::decodeDirectly(tags);
    ASSERT_EQ(direct.size(), 40u);
    AvcHost avc(VideoDecoderHost::Threading::Threads);
    ASSERT_TRUE(avc.host->videoLoopRunning());
    for (const VideoTag& tag : tags)
        ASSERT_TRUE(avc.host->submit(test::sampleOf(tag), false));
    avc.host->endOfStream();
    std::vector<Picture> pictures;
    EXPECT_TRUE(qx::test::waitFor(
        [&] {
            avc.takeAll([&](const DecodedFrame& frame) { pictures.push_back(test::pictureOf(frame.timestamp, *frame.planar)); });
            return pictures.size() >= direct.size();
        },
        std::chrono::milliseconds(20000), "every picture from the video thread"));
    ASSERT_EQ(pictures.size(), direct.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(pictures[i].time, direct[i].time) << "picture " << i;
        EXPECT_EQ(pictures[i].planes[0], direct[i].planes[0]) << "picture " << i;
    }
    EXPECT_EQ(avc.stream.listener.drainedVideo, 1);
}

}
}
