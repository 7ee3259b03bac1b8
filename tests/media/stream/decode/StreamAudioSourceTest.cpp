/*
 * Checks that an audio source moves decoded PCM from a component into the mixer's buffer and
 * reports the amount to the clock. The first test feeds an audio component directly, and the
 * second goes through a decoder host whose passes are run by hand. In both, the component is
 * configured and given a sample before the source pulls. The clock counts in 44100 Hz units, so
 * 1000 frames at 22050 Hz count as 2000 and 441 frames at 44100 Hz as 441.
 */
#include "media/stream/buffer/StreamAudioClock.h"
#include "media/stream/decode/AudioMediaComponent.h"
#include "media/stream/decode/MediaFormat.h"
#include "media/stream/decode/MediaSample.h"
#include "media/stream/decode/StreamAudioSource.h"
#include "tests/media/stream/decode/HostFixtures.h"
#include "tests/media/stream/decode/HostSetUp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace media::stream {
namespace {


// Puts the flags byte in front of the PCM and counts it in the length, so 4000 bytes of PCM make a
// sample of 4001.
MediaSample* pcmPacket(uint8_t flags, const std::vector<uint8_t>& pcm, uint32_t time)
{
    auto bytes = std::make_unique<uint8_t[]>(pcm.size() + 1);
    bytes[0] = flags;
    std::memcpy(bytes.get() + 1, pcm.data(), pcm.size());
    return MediaSample::decodedAudio(time, std::move(bytes), uint32_t(pcm.size() + 1), false);
}

// 1000 frames of 22050 Hz stereo pulled through the channel's source hand
// the clock 2000 units; paused or awaiting a resync it pulls nothing.
TEST(StreamAudioSource, PullsTheComponentsPcmIntoTheClock)
{
    std::unique_ptr<AudioMediaComponent, test::ComponentRelease> c(new AudioMediaComponent);
    MediaFormat input;
    input.codecId = kNoVideo;
    input.outputKind = 0;
    input.mediaKind = 2;
    MediaFormat out;
    out.sampleRate = 22050;
    out.channelCount = 2;
    out.bytesPerSample = 2;
    ASSERT_TRUE(c->configure(input, &out));
    std::vector<uint8_t> pcm(4000);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = uint8_t(i * 7);
    ASSERT_TRUE(c->submit(pcmPacket(0x3B, pcm, 2000), false));

    StreamAudioClock clock;
    clock.restart(0, 0);
    uint32_t played = 0;
    // 0xB is the low four bits of the packet's 0x3B. The source is declared after the component
    // and the clock, so it is destroyed before them.
    StreamAudioSource source(c.get(), &clock, 0xB, &played);
    std::vector<int16_t> buffer(2 * 1200);
    source.setPaused(true);
    EXPECT_EQ(source.decode(buffer.data(), 1200, 0), 0);
    source.setPaused(false);
    source.setResyncPending(true);
    EXPECT_EQ(source.decode(buffer.data(), 1200, 0), 0);
    source.setResyncPending(false);
    ASSERT_EQ(source.decode(buffer.data(), 1200, 0), 1000);
    EXPECT_EQ(std::memcmp(buffer.data(), pcm.data(), pcm.size()), 0);
    EXPECT_EQ(clock.samplesHanded(), 2000u);
    EXPECT_EQ(source.newestAudioDecoded(), 2000);
    // The first pull stamped 2000 ms against a clock at 0: pulled to it.
    EXPECT_EQ(clock.offset(), 2000);
    // The PCM is used up, so this pull counts as starved. The paused pull and the one awaiting a
    // resync did not count, which is why the total is 1.
    EXPECT_EQ(source.decode(buffer.data(), 1200, 0), 0);
    EXPECT_EQ(source.starvedPulls(), 1);
}

// Through a decoder host decoding with the stream's audio component.
TEST(StreamAudioSource, PullsFromADecoderHost)
{
    test::HostRef host = test::makeStreamAudioHost(VideoDecoderHost::Threading::Inline);
    test::RecordingSink listener;
    ASSERT_TRUE(host->configure(test::hostDescription(kNoVideo, 48, &listener, nullptr), nullptr));
    ASSERT_TRUE(host->submit(test::pcmSample(0, 1764, 3), false));
    for (int pass = 0; pass < 4; ++pass)
        host->runAudioPass();
    StreamAudioClock clock;
    clock.restart(0, 0);
    uint32_t played = 0;
    StreamAudioSource source(host.get(), &clock, 0xF, &played);
    std::vector<int16_t> buffer(2 * 1024);
    int32_t total = 0;
    // Every pull writes to the start of the buffer. The 1764 bytes are 441 frames of 4 bytes: four
    // pulls of 100, one of 41, then nothing.
    for (int pull = 0; pull < 8; ++pull)
        total += source.decode(buffer.data(), 100, 0);
    EXPECT_EQ(total, 441);
    EXPECT_EQ(clock.samplesHanded(), 441u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(buffer.data())[0], 3);
}

} // namespace
} // namespace media::stream
