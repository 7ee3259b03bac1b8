// The decoder host driven pass by pass on the test's thread: its factory
// table and the options that steer it, the queue limits, the control
// operations, and what its audio and video loops make of each message.

#include "media/stream/decode/MediaSample.h"
#include "media/stream/decode/VideoDecoderHost.h"
#include "media/stream/decode/VideoMediaComponent.h"
#include "media/stream/tags/KmxTag.h"
#include "platform/mediadecode/AvcDecoderComponent.h"
#include "tests/media/stream/decode/HostFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace media::stream {
namespace {

using test::PcmAudioComponent;
using test::RecordingSink;
using test::Stream;
using test::decoderText;

using test::HostRef;

// Steps each host by hand: in inline mode a submitted message stays queued until the test runs an
// audio or video pass, so a check can sit between a submit and its effect. A Stream supplies the
// format description and the listener whose counters record failures, drains, rate changes and
// output reports. A host is configured before messages go to it, and results come back through
// pullSamples, takeFrame or the host's getters. takeFrame also moves the playback time, which the
// refusal of video and the skipping of late frames depend on.
HostRef inlineHost()
{
    return test::makeHost(VideoDecoderHost::Threading::Inline);
}


// A platform decoder that describes itself with a given text.
class NamedDecoder final : public MediaComponent {
public:
    explicit NamedDecoder(const char* text) : m_text(text) {}
    // Copies at most the capacity less one byte, so a longer text is cut and the last byte of the
    // description stays as the caller had it. The output must not be null.
    bool configure(const MediaFormat&, MediaFormat* output) override
    {
        std::strncpy(output->description, m_text, kDecoderDescriptionCapacity - 1);
        return true;
    }

private:
    // Borrowed, so the text must outlive the decoder; the texts used here are string literals.
    const char* m_text;
};
// Puts a NamedDecoder on the host's platform path. Any codec but AVC, or an output kind other than
// video, gets null instead of a decoder.
struct NamingProvider final : PlatformDecoderProvider {
    const char* text;
    explicit NamingProvider(const char* t) : text(t) {}
    MediaComponent* makeDecoder(int32_t codec, int32_t outputKind) override
    {
        return codec == kCodecAvc && outputKind == kOutputKindVideo ? new NamedDecoder(text) : nullptr;
    }
};

TEST(DecoderHost, TheFactoryTableAndItsOptionsPickTheVideoDecoder)
{
    struct Case {
        const char* what;
        int32_t codec;
        int32_t softwareOnly;
        uint32_t decoderOptions;
        const char* platformText;   // null: the libavcodec decoder
        bool configured;
        // Compared only for configured cases; the -1 of a refused one is never checked.
        int32_t tableIndex;
    };
    // The three refusal rows separate its two conditions: the option bit without a platform name
    // configures, the name without the bit configures, and both together fail. AVC has entry 0
    // until software only is asked for, while the H.263-style codec still finds entry 3 with that
    // flag set.
    const Case cases[] = {
        { "H.264 from the platform", kCodecAvc, 0, 0, nullptr, true, 0 },
        { "H.264 software only: no entry", kCodecAvc, 1, 0, nullptr, false, -1 },
        { "refusal by name leaves ours alone", kCodecAvc, 0, kRefuseDecoderByName, nullptr, true, 0 },
        { "a refused name", kCodecAvc, 0, kRefuseDecoderByName, "HW,H.264,Broadcom VideoCore,,", false, -1 },
        { "the name without the option bit", kCodecAvc, 0, 0, "HW,H.264,Broadcom VideoCore,,", true, 0 },
        { "H.263-style", kCodecSorenson, 1, 0, nullptr, true, 3 },
        { "screen video", kCodecScreenVideo, 0, 0, nullptr, true, 4 },
        { "screen video 2", kCodecScreenVideo2, 0, 0, nullptr, true, 5 },
        { "VP6 has no component", kCodecVp6, 0, 0, nullptr, false, -1 },
        { "an unknown codec", 9, 0, 0, nullptr, false, -1 },
    };
    for (const Case& c : cases) {
        Stream stream;
        // Declared before the host so that it is destroyed after it: the description carries its
        // address into the host.
        NamingProvider naming(c.platformText ? c.platformText : "");
        MediaFormat d = stream.description(c.codec, 32);
        d.softwareOnly = c.softwareOnly;
        d.decoderOptions = c.decoderOptions;
        if (c.platformText)
            d.decoderProvider = &naming;
        HostRef host = inlineHost();
        MediaFormat output;
        EXPECT_EQ(host->configure(d, &output), c.configured) << c.what;
        if (c.configured) {
            EXPECT_EQ(host->tableIndex(), c.tableIndex) << c.what;
            EXPECT_NE(host->videoDecoder(), nullptr) << c.what;
            EXPECT_EQ(host->outputDescription().reportWords[1], 1) << c.what;
        }
    }
    Stream stream;
    HostRef host = inlineHost();
    // The output pointer may be null when the caller does not want the format; the decoder's text
    // is then read from the host. With no provider set, the text is that of the AVC component
    // itself.
    ASSERT_TRUE(host->configure(stream.description(kCodecAvc, kNoAudio), nullptr));
    EXPECT_EQ(decoderText(*host), platform::AvcDecoderComponent::kDescription);
}

TEST(DecoderHost, ConfigureRefusesThePresentingModeAndCanDecodeAudioAlone)
{
    Stream stream;
    HostRef host = inlineHost();
    MediaFormat presenting = stream.description(kCodecSorenson, 32);
    presenting.mediaKind = 1;
    // The refusal leaves the host usable: the same object is configured successfully a few lines
    // further on.
    EXPECT_FALSE(host->configure(presenting, nullptr));
    MediaFormat output;
    ASSERT_TRUE(host->configure(stream.description(kNoVideo, 32), &output));
    // A missing video decoder is a valid result here, so configure's return value alone does not
    // tell whether there is one.
    EXPECT_EQ(host->videoDecoder(), nullptr);
    EXPECT_EQ(decoderText(*host), "none");
    // The audio decoder's output format reaches the caller and sets the PCM byte rate.
    EXPECT_EQ(output.sampleRate, 44100u);
    EXPECT_EQ(output.channelCount, 2);
    // Without an audio decoder component the host cannot configure.
    HostRef silent(new VideoDecoderHost(nullptr, nullptr, VideoDecoderHost::Threading::Inline));
    // The stream has no sound, so the failure comes from the missing component and not from an
    // audio format it could not handle.
    EXPECT_FALSE(silent->configure(stream.description(kCodecSorenson, kNoAudio), nullptr));
}

TEST(DecoderHost, SupportedFormatsFillTheListsUpToTheirCapacities)
{
    HostRef host = inlineHost();
    struct Case {
        uint32_t videoCapacity, audioCapacity;
        std::vector<int32_t> video, audio;
    };
    const Case cases[] = {
        { 2, 4, { 4, 5 }, { 32, 224, 160, 96 } },
        { 0, 0, {}, {} },
        { 16, 16, { 4, 5, 2, 2048, 3, 6 }, { 32, 224, 160, 96, 80, 64, 176, 16, 112, 128, 0, 48, 2048 } },
    };
    for (const Case& c : cases) {
        FormatLists lists;
        lists.videoCapacity = c.videoCapacity;
        lists.audioCapacity = c.audioCapacity;
        CapabilityRecord capabilities;
        // Works on a host that was never configured.
        EXPECT_TRUE(host->describeFormats(&lists, &capabilities));
        EXPECT_EQ(lists.videoCodecs, c.video);
        EXPECT_EQ(lists.audioFormats, c.audio);
        // The counts give the full number of formats whatever the capacity, so a caller can ask
        // with 0 and size its lists from the answer. With a capacity of 2 the video list holds 4
        // and 5, yet the count is still 6.
        EXPECT_EQ(lists.videoCount, 6u);
        EXPECT_EQ(lists.audioCount, 13u);
        EXPECT_EQ(capabilities.capabilities, 2);
    }
}

TEST(DecoderHost, SubmitQueuesByKindAndRefusesOnlyPastTheMaximumSpan)
{
    Stream stream;
    HostRef host = inlineHost();
    MediaFormat d = stream.description(kCodecScreenVideo, 32);
    // Milliseconds between the oldest and the newest queued message, applied to audio and video
    // separately.
    d.maxQueueSpan = 100;
    ASSERT_TRUE(host->configure(d, nullptr));
    // A data tag is taken and dropped.
    MediaSample* data = test::tagSample(KmxTag::kData, 0, 0, { 2, 0, 1, 'x' });
    // The extra reference keeps the sample alive after submit, so its count can still be read.
    // Back at 1, the host has let go of the reference it was handed.
    data->retain();
    EXPECT_TRUE(host->submit(data, false));
    EXPECT_EQ(data->refCount(), 1);
    data->release();
    // Audio spanning 100 to 200 is full at 100 ms.
    ASSERT_TRUE(host->submit(test::pcmSample(100, 4, 1), false));
    ASSERT_TRUE(host->submit(test::pcmSample(150, 4, 1), false));
    // The span grows from 50 to exactly 100 ms and the message is still taken. The next one, at
    // 250, is the first to be refused.
    ASSERT_TRUE(host->submit(test::audioGap(200), false));
    MediaSample* late = test::pcmSample(250, 4, 1);
    EXPECT_FALSE(host->submit(late, false));
    EXPECT_EQ(late->refCount(), 1);   // still the caller's
    EXPECT_EQ(host->audioQueue().count(), 3u);
    // Video is refused only when the message lies ahead of the playback time.
    ASSERT_TRUE(host->submit(test::videoFrame(100, MediaSample::kKeyframe), false));
    ASSERT_TRUE(host->submit(test::videoFrame(200, MediaSample::kInterFrame), false));
    MediaSample* ahead = test::videoFrame(240, MediaSample::kInterFrame);
    // The queue spans 100 to 200 and nothing has moved playback as far as 240, so this frame can
    // wait with the caller.
    EXPECT_FALSE(host->submit(ahead, false));
    DecodedFrame frame;
    host->takeFrame(300, &frame);   // playback is at 300 now
    // No video pass has run, so the queue still spans 100 ms. The frame is taken because 240 now
    // lies behind playback, and holding it back would only make the video later. The refused
    // sample could be submitted again because it had stayed the caller's.
    EXPECT_TRUE(host->submit(ahead, false));
    // With no limit nothing is refused.
    host->setMaxQueueSpan(0);
    // A limit of 0 switches the check off. This is the audio sample refused earlier, now handed
    // over for good.
    EXPECT_TRUE(host->submit(late, false));
    EXPECT_EQ(host->audioQueue().count(), 4u);
}

TEST(DecoderHost, ReconfigureRefusesAacAndStartsLateVideo)
{
    Stream stream;
    HostRef host = inlineHost();
    ASSERT_TRUE(host->configure(stream.description(kNoVideo, 32), nullptr));
    MediaFormat aac = stream.description(kCodecSorenson, kAacSoundWord);
    // The description names a video codec the host can decode, but the AAC sound makes the whole
    // request fail before a video decoder is started.
    EXPECT_FALSE(host->outputFormat(aac, nullptr));
    EXPECT_EQ(host->videoDecoder(), nullptr);
    EXPECT_TRUE(host->outputFormat(stream.description(kNoVideo, 32), nullptr));
    EXPECT_EQ(host->videoDecoder(), nullptr);
    EXPECT_TRUE(host->outputFormat(stream.description(kCodecSorenson, 32), nullptr));
    ASSERT_NE(host->videoDecoder(), nullptr);
    EXPECT_EQ(host->tableIndex(), 3);
    // With a decoder in place nothing changes.
    MediaComponent* decoder = host->videoDecoder();
    // Returns true although the codec differs from the running one. A running decoder is replaced
    // through a codec change message in the video queue instead, as the next test shows.
    EXPECT_TRUE(host->outputFormat(stream.description(kCodecScreenVideo, 32), nullptr));
    EXPECT_EQ(host->videoDecoder(), decoder);
}

TEST(DecoderHost, ACodecChangeSwapsTheDecoderOnTheNextPassAndKeepsTheFlushTime)
{
    Stream stream;
    HostRef host = inlineHost();
    ASSERT_TRUE(host->configure(stream.description(kCodecScreenVideo, kNoAudio), nullptr));
    EXPECT_EQ(decoderText(*host), "none");   // the screen-video component has no text
    host->resetOutput(5000);
    EXPECT_EQ(host->startTime(), 5000);
    // Taken as a baseline because configuring may already have reported; the checks below look at
    // the difference.
    const int32_t reportsBefore = stream.listener.outputReports;
    // The same codec is passed to the decoder and changes nothing.
    ASSERT_TRUE(host->submit(test::videoCodecChange(5000, kCodecScreenVideo), false));
    MediaComponent* screen = host->videoDecoder();
    host->runVideoPass();
    EXPECT_EQ(host->videoDecoder(), screen);
    EXPECT_EQ(stream.listener.outputReports, reportsBefore);
    // The change travels in the queue with the pictures, so it takes effect in stream order and on
    // the pass that runs the decoder.
    ASSERT_TRUE(host->submit(test::videoCodecChange(5000, kCodecSorenson), false));
    EXPECT_EQ(host->videoDecoder(), screen);   // nothing happens until the loop runs
    host->runVideoPass();
    EXPECT_EQ(host->tableIndex(), 3);
    EXPECT_EQ(decoderText(*host), "Software,Sorenson,Sorenson,,");
    EXPECT_EQ(stream.listener.outputReports, reportsBefore + 1);
    // The new decoder starts where the flush left playback.
    auto* sorenson = static_cast<VideoMediaComponent*>(host->videoDecoder());
    // The cast above is unchecked and rests on the swap having worked. The start time was given to
    // the host before this component existed, so the host must hand it on to the replacement.
    EXPECT_EQ(sorenson->outputStart(), 5000);
    // A change to a codec nothing decodes leaves no decoder, and the loop stops.
    ASSERT_TRUE(host->submit(test::videoCodecChange(5040, kCodecVp6), false));
    host->runVideoPass();
    EXPECT_EQ(host->videoDecoder(), nullptr);
}

// A sequence header the H.264 decoder cannot open: configuration record version 0.
MediaSample* brokenAvcConfiguration(uint32_t time)
{
    return test::tagSample(KmxTag::kVideo, time, MediaSample::kConfiguration, { 0x17, 0, 0, 0, 0, 0, 0x64, 0, 0x1f, 0xff, 0xe1, 0 }, 5);
}

TEST(DecoderHost, AnH264DecoderThatCannotHandleTheStreamFailsToTheListener)
{
    Stream stream;
    HostRef host = inlineHost();
    ASSERT_TRUE(host->configure(stream.description(kCodecAvc, kNoAudio), nullptr));
    ASSERT_TRUE(host->submit(brokenAvcConfiguration(0), false));
    // Configure succeeded because the bad record arrives only as a message; the failure shows when
    // the pass gives it to the decoder.
    host->runVideoPass();
    // No other entry decodes codec 7: the error reaches the listener and no decoder is left.
    EXPECT_EQ(stream.listener.failures, 1);
    EXPECT_EQ(stream.listener.lastFailure, VideoDecoderHost::kCannotHandleStream);
    // Stays 0 because no replacement decoder was found to change to.
    EXPECT_EQ(stream.listener.decoderChanges, 0);
    EXPECT_EQ(host->videoDecoder(), nullptr);
    // Pictures before any configuration are refused the same way.
    HostRef second = inlineHost();
    ASSERT_TRUE(second->configure(stream.description(kCodecAvc, kNoAudio), nullptr));
    ASSERT_TRUE(second->submit(test::tagSample(KmxTag::kVideo, 0, MediaSample::kKeyframe, { 0x17, 1, 0, 0, 0, 0, 0, 0, 1, 0x65 }, 5), false));
    second->runVideoPass();
    // Both hosts report to the one listener in the stream, so the second failure brings the count
    // to 2.
    EXPECT_EQ(stream.listener.failures, 2);
}

TEST(DecoderHost, LateVideoIsSkippedToTheKeyframeAndCounted)
{
    Stream stream;
    HostRef host = inlineHost();
    ASSERT_TRUE(host->configure(stream.description(kCodecScreenVideo, kNoAudio), nullptr));
    for (auto [time, sampleClass] : { std::pair { 0u, MediaSample::kKeyframe }, { 40u, MediaSample::kInterFrame },
             { 80u, MediaSample::kKeyframe }, { 120u, MediaSample::kInterFrame } })
        ASSERT_TRUE(host->submit(test::videoFrame(time, sampleClass), false));
    DecodedFrame frame;
    // No frame has been decoded yet, but the call still sets the playback time to 100.
    EXPECT_FALSE(host->takeFrame(100, &frame));
    host->runVideoPass();
    // The last keyframe not later than 100 is the one at 80, so the messages at 0 and 40 are
    // dropped. The frames at 80 and 120 are decoded in the same pass, which leaves the queue
    // empty.
    EXPECT_EQ(host->droppedMessages(), 2);
    EXPECT_TRUE(host->videoQueue().empty());
    ComponentStatistics statistics;
    host->queryStatistics(&statistics);
    EXPECT_EQ(statistics.droppedFrames, 2);
}

TEST(DecoderHost, TheAudioLoopQueuesPcmGapsAndFormatChangesInOrder)
{
    Stream stream;
    HostRef host = inlineHost();
    ASSERT_TRUE(host->configure(stream.description(kNoVideo, 48), nullptr));
    // 1764 bytes are 10 ms at 176400 bytes a second (44100 x 2 channels x 2 bytes), so the gap at
    // 10 follows without a hole.
    ASSERT_TRUE(host->submit(test::pcmSample(0, 1764, 1), false));
    ASSERT_TRUE(host->submit(test::audioGap(10), false));
    ASSERT_TRUE(host->submit(test::pcmSample(1000, 4, 2), false));
    ASSERT_TRUE(host->submit(test::audioFormatChange(1010, 48, 22050, 1, 2), false));
    // Twice as many passes as messages, so the queue is empty whether or not a pass takes one at a
    // time.
    for (int pass = 0; pass < 8; ++pass)
        host->runAudioPass();
    EXPECT_TRUE(host->audioQueue().empty());
    EXPECT_EQ(PcmAudioComponent::latest.load()->reconfigures, 1);
    // The host's description changes as soon as the loop handles the message, before the reader
    // has reached the format in the PCM queue.
    EXPECT_EQ(host->outputDescription().sampleRate, 22050u);
    // 1764 bytes of 1, silence from 10 to 1000 ms, 4 bytes of 2, then the format.
    std::vector<uint8_t> all;
    std::vector<uint8_t> buffer(4096);
    // A bound against a hang: the 176404 bytes expected need at least 44 reads of 4096.
    for (int read = 0; read < 1000; ++read) {
        PcmRequest request { buffer.data(), uint32_t(buffer.size()), 0, 0 };
        // An empty pull alone does not prove the end. The loop stops once the listener has also
        // heard the new rate, which happens when the reader gets to the format entry behind the
        // last data.
        if (!host->pullSamples(&request) && stream.listener.lastAudioRate == 22050)
            break;
        all.insert(all.end(), buffer.begin(), buffer.begin() + request.written);
    }
    // 174636 bytes. The gap is measured at the old rate, since the format change comes after it in
    // the queue.
    const size_t silence = 990 * 176400 / 1000;
    ASSERT_EQ(all.size(), 1764 + silence + 4);
    // The first and last byte of each stretch are checked, which catches silence that starts or
    // ends one byte off.
    EXPECT_EQ(all[0], 1);
    EXPECT_EQ(all[1763], 1);
    EXPECT_EQ(all[1764], 0);
    EXPECT_EQ(all[1764 + silence - 1], 0);
    EXPECT_EQ(all[1764 + silence], 2);
    EXPECT_EQ(stream.listener.lastAudioRate, 22050);
}

TEST(DecoderHost, EachDecoderDrainsOnceAtTheEndOfTheStream)
{
    Stream stream;
    HostRef host = inlineHost();
    ASSERT_TRUE(host->configure(stream.description(kCodecScreenVideo, 48), nullptr));
    ASSERT_TRUE(host->submit(test::pcmSample(0, 100, 1), false));
    ASSERT_TRUE(host->submit(test::videoFrame(0, MediaSample::kKeyframe), false));
    // Nothing drains before the end is announced.
    for (int pass = 0; pass < 5; ++pass) {
        host->runAudioPass();
        host->runVideoPass();
    }
    EXPECT_EQ(stream.listener.drainedAudio + stream.listener.drainedVideo, 0);
    host->endOfStream();
    // Far more passes than the drain needs, so a second drain would show in the counts.
    for (int pass = 0; pass < 20; ++pass) {
        host->runAudioPass();
        host->runVideoPass();
    }
    EXPECT_EQ(stream.listener.drainedAudio, 1);
    EXPECT_EQ(stream.listener.drainedVideo, 1);
    EXPECT_EQ(PcmAudioComponent::latest.load()->drains, 1);
    // A flush starts a new stream: its end drains once more.
    host->resetOutput(0);
    host->endOfStream();
    for (int pass = 0; pass < 20; ++pass) {
        host->runAudioPass();
        host->runVideoPass();
    }
    EXPECT_EQ(stream.listener.drainedAudio, 2);
    EXPECT_EQ(stream.listener.drainedVideo, 2);
}

}
}
