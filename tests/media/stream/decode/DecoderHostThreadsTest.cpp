// The decoder host on its own audio and video threads: what the loops do
// is observed from the test's thread with bounded waits (the thread
// checker build runs these too).

#include "media/stream/decode/MediaSample.h"
#include "media/stream/decode/VideoDecoderHost.h"
#include "media/stream/tags/KmxTag.h"
#include "platform/mediadecode/AvcDecoderComponent.h"
#include "tests/media/stream/decode/HostFixtures.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace media::stream {
namespace {

using qx::test::waitFor;
using test::PcmAudioComponent;
using test::RecordingSink;
using test::Stream;
using test::decoderText;
using namespace std::chrono_literals;

constexpr auto kBound = 10000ms;

using test::HostRef;


TEST(DecoderHostThreads, AudioAloneRunsNoVideoThread)
{
    Stream stream;
    HostRef host = test::makeStreamAudioHost(VideoDecoderHost::Threading::Threads);
    ASSERT_TRUE(host->configure(stream.description(kNoVideo, 48), nullptr));
    EXPECT_TRUE(host->audioLoopRunning());
    EXPECT_FALSE(host->videoLoopRunning());
    // PCM flows through the audio thread.
    ASSERT_TRUE(host->submit(test::pcmSample(0, 1000, 5), false));
    uint8_t buffer[4096];
    uint32_t got = 0;
    EXPECT_TRUE(waitFor(
        [&] {
            PcmRequest request { buffer, sizeof buffer, 0, 0 };
            host->pullSamples(&request);
            got += request.written;
            return got >= 1000;
        },
        kBound, "the PCM of one sample"));
    EXPECT_EQ(got, 1000u);
    EXPECT_EQ(buffer[0], 5);
}

TEST(DecoderHostThreads, ACodecChangeSwapsToTheSorensonComponent)
{
    Stream stream;
    HostRef host = test::makeHost(VideoDecoderHost::Threading::Threads);
    ASSERT_TRUE(host->configure(stream.description(kCodecScreenVideo, 48), nullptr));
    ASSERT_TRUE(host->videoLoopRunning());
    ASSERT_TRUE(host->submit(test::videoCodecChange(0, kCodecSorenson), false));
    EXPECT_TRUE(waitFor([&] { return decoderText(*host) == "Software,Sorenson,Sorenson,,"; }, kBound, "the Sorenson component"));
    EXPECT_EQ(host->tableIndex(), 3);
    EXPECT_TRUE(host->videoLoopRunning());
    // A flush stops and restarts both loops around the new decoder.
    host->resetOutput(2000);
    EXPECT_TRUE(host->audioLoopRunning());
    EXPECT_TRUE(host->videoLoopRunning());
    EXPECT_EQ(decoderText(*host), "Software,Sorenson,Sorenson,,");
}

TEST(DecoderHostThreads, AnH264FailureWithCode3ReachesTheListener)
{
    Stream stream;
    HostRef host = test::makeHost(VideoDecoderHost::Threading::Threads);
    ASSERT_TRUE(host->configure(stream.description(kCodecAvc, kNoAudio), nullptr));
    ASSERT_TRUE(host->submit(test::tagSample(KmxTag::kVideo, 0, MediaSample::kConfiguration, { 0x17, 0, 0, 0, 0, 0, 0x64 }, 5), false));
    EXPECT_TRUE(waitFor([&] { return stream.listener.failures == 1; }, kBound, "the listener's error"));
    EXPECT_EQ(stream.listener.lastFailure, VideoDecoderHost::kCannotHandleStream);
    // With no decoder left the video loop ends by itself.
    EXPECT_TRUE(waitFor([&] { return !host->videoLoopRunning(); }, kBound, "the end of the video loop"));
    EXPECT_EQ(stream.listener.decoderChanges, 0);
}

TEST(DecoderHostThreads, EachDecoderDrainsExactlyOnceAtTheEnd)
{
    Stream stream;
    HostRef host = test::makeHost(VideoDecoderHost::Threading::Threads);
    ASSERT_TRUE(host->configure(stream.description(kCodecScreenVideo, 48), nullptr));
    PcmAudioComponent* audio = PcmAudioComponent::latest;
    ASSERT_NE(audio, nullptr);
    ASSERT_TRUE(host->submit(test::pcmSample(0, 100, 1), false));
    ASSERT_TRUE(host->submit(test::videoFrame(0, MediaSample::kKeyframe), false));
    host->endOfStream();
    EXPECT_TRUE(waitFor([&] { return stream.listener.drainedAudio == 1 && stream.listener.drainedVideo == 1; }, kBound, "both drains"));
    // More passes of both loops: a video message (its wake) and idle audio
    // passes, each of which looks at the end again.
    ASSERT_TRUE(host->submit(test::videoFrame(40, MediaSample::kKeyframe), false));
    EXPECT_TRUE(waitFor([&] { return host->videoQueue().empty(); }, kBound, "the video loop taking the message"));
    const int32_t pulls = audio->pulls;
    EXPECT_TRUE(waitFor([&] { return audio->pulls >= pulls + 5; }, kBound, "more audio passes"));
    EXPECT_EQ(audio->drains.load(), 1);
    host->stopAll(true);   // waits for both loops to end
    EXPECT_EQ(stream.listener.drainedAudio, 1);
    EXPECT_EQ(stream.listener.drainedVideo, 1);
}

}
}
