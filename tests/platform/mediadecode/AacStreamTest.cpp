#include "media/stream/decode/AudioMediaComponent.h"
#include "media/stream/decode/MediaFormat.h"
#include "media/stream/decode/MediaSample.h"
#include "platform/mediadecode/AacSoundDecoder.h"
#include "media/sound/stream/AudioStreamPlayer.h"
#include "tests/media/sound/stream/StreamTestSupport.h"
#include "tests/media/stream/decode/HostSetUp.h"
#include "tests/platform/mediadecode/AvcReference.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

namespace platform::test {
namespace {

using media::stream::AudioMediaComponent;
using media::stream::MediaFormat;
using media::stream::PcmRequest;

// A second of two tones at 44100 Hz stereo through ffmpeg's own AAC
// encoder, as the audio tags of a stream file in the test's folder.
std::vector<VideoTag> encodeAacStream()
{
    const std::string path = qx::test::temporaryPath("aac.kmx");
    const qx::test::ToolRun run = qx::test::runTool({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
        "aevalsrc=0.4*sin(2*PI*440*t)|0.3*sin(2*PI*660*t):s=44100:d=1", "-c:a", "aac", "-b:a", "128k", "-f", "flv", path});
    EXPECT_TRUE(run.succeeded()) << run.output;
    if (!run.succeeded())
        return {};
    return readTags(path, 8);
}

// libavcodec decoding the raw packets after the configuration directly:
// interleaved stereo floats.
std::vector<float> decodeAacDirectly(const std::vector<VideoTag>& tags)
{
    std::vector<float> out;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool open = false;
    for (const VideoTag& tag : tags) {
        const std::vector<uint8_t>& p = tag.payload;
        if (p.size() < 2)
            continue;
        if (p[1] == 0 && !open) {
            context->extradata = static_cast<uint8_t*>(av_mallocz(p.size() - 2 + AV_INPUT_BUFFER_PADDING_SIZE));
            std::memcpy(context->extradata, p.data() + 2, p.size() - 2);
            context->extradata_size = int(p.size() - 2);
            open = avcodec_open2(context, codec, nullptr) == 0;
            continue;
        }
        if (!open || p[1] != 1)
            continue;
        av_new_packet(packet, int(p.size() - 2));
        std::memcpy(packet->data, p.data() + 2, p.size() - 2);
        avcodec_send_packet(context, packet);
        av_packet_unref(packet);
        while (avcodec_receive_frame(context, frame) == 0) {
            EXPECT_EQ(frame->format, AV_SAMPLE_FMT_FLTP);
            for (int i = 0; i < frame->nb_samples; ++i)
                for (int c = 0; c < 2; ++c)
                    out.push_back(reinterpret_cast<const float*>(frame->extended_data[c])[i]);
            av_frame_unref(frame);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return out;
}


TEST(AacAudio, TheComponentGivesWhatLibavcodecGivesAndDropsRawPacketsBeforeTheConfiguration)
{
    const std::vector<VideoTag> tags = encodeAacStream();
    ASSERT_GT(tags.size(), 10u);
    ASSERT_EQ(tags[0].payload[1], 0) << "the stream starts with its configuration";
    // Two raw packets ahead of the configuration, as a stream joined late sends them.
    std::vector<VideoTag> stream = {tags[3], tags[4]};
    stream.insert(stream.end(), tags.begin(), tags.end());

    std::unique_ptr<AudioMediaComponent, media::stream::test::ComponentRelease> c(static_cast<AudioMediaComponent*>(makeAudioComponentWithAac(nullptr)));
    MediaFormat input;
    input.codecId = media::stream::kNoVideo;
    input.outputKind = media::stream::kAacSoundWord;
    input.mediaKind = 2;
    MediaFormat output;
    ASSERT_TRUE(c->configure(input, &output));
    EXPECT_EQ(output.sampleRate, 44100u);
    EXPECT_EQ(output.channelCount, 2);
    EXPECT_EQ(output.bytesPerSample, 2);

    std::vector<int16_t> got;
    std::vector<int16_t> buffer(2048);
    for (size_t k = 0; k < stream.size(); ++k) {
        const VideoTag& tag = stream[k];
        auto bytes = std::make_unique<uint8_t[]>(tag.payload.size());
        std::memcpy(bytes.get(), tag.payload.data(), tag.payload.size());
        media::stream::MediaSample* sample = media::stream::MediaSample::decodedAudio(tag.time, std::move(bytes), uint32_t(tag.payload.size()), false);
        sample->codec = 2;
        const bool leading = k < 2;
        if (leading)
            sample->retain();
        ASSERT_TRUE(c->submit(sample, false)) << k;
        if (leading) {
            // Taken and released at once, never bound to the decoder.
            EXPECT_FALSE(c->aacStarted());
            EXPECT_FALSE(c->pending());
            EXPECT_EQ(sample->refCount(), 1);
            sample->release();
        }
        for (int guard = 0; guard < 64 && c->pending(); ++guard) {
            PcmRequest r {reinterpret_cast<uint8_t*>(buffer.data()), uint32_t(buffer.size() * 2), 0, 0};
            c->pullSamples(&r);
            got.insert(got.end(), buffer.begin(), buffer.begin() + r.written / 2);
            if (r.written > 0) {
                EXPECT_GE(r.timestamp, int32_t(tag.time));
            }
        }
        ASSERT_FALSE(c->pending()) << k;
    }
    EXPECT_TRUE(c->aacStarted());

    const std::vector<float> direct = decodeAacDirectly(tags);
    ASSERT_GT(direct.size(), 2u * 40000);
    ASSERT_EQ(got.size(), direct.size());
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i)
        worst = std::max(worst, int(std::abs(double(got[i]) - std::clamp(double(direct[i]) * 32768.0, -32768.0, 32767.0))));
    EXPECT_LE(worst, 1);
    // And it is the tones, not silence.
    double energy = 0;
    for (int16_t s : got)
        energy += double(s) * s;
    EXPECT_GT(std::sqrt(energy / double(got.size())), 3000.0);
}

} // namespace
// The live stream audio player (the unbuffered stream's, through its
// jitter buffer) with the AAC decoder as its decoder for code 160: the
// configuration opens the decoder at once, each pull takes one AAC frame,
// and what it hands out is libavcodec's own decode of the raw packets, in
// order, as 16-bit samples. Without the decoder it hands out nothing.
TEST(AacAudio, TheLiveStreamPlayerGivesWhatLibavcodecGives)
{
    const std::vector<VideoTag> tags = encodeAacStream();
    ASSERT_GT(tags.size(), 10u);
    std::vector<int16_t> direct;
    for (const float sample : decodeAacDirectly(tags))
        direct.push_back(int16_t(std::lrint(std::clamp(double(sample) * 32768.0, -32768.0, 32767.0))));
    ASSERT_GT(direct.size(), 2u * 40000);
    // Heard with and without the decoder.
    const auto heard = [&](bool withDecoder) {
        media::test::StreamRun run({platform::AudioBackEndKind::Null, {}});
        platform::AudioBackEnd::failNext("AudioQueueNewOutput", platform::kAudioQueueErrInvalidDevice);
        media::AudioStreamPlayer player(media::AudioStreamPlayer::Options {});
        if (withDecoder)
            player.setDecoders(AacSoundDecoder::forCode);
        std::vector<int16_t> out;
        for (const VideoTag& tag : tags) {
            const media::test::Tag t = media::test::makeTag(0xAF, tag.payload.data() + 1, tag.payload.size() - 1, tag.time);
            player.receiveTag(t.view());
            // Pulled as the output asks, one frame at a time.
            platform::StreamAudioFrame* frame = player.getFrame(8192);
            const int32_t n = player.fillFrame(frame);
            const auto* pulled = reinterpret_cast<const int16_t*>(frame->samples.get());
            if (n > 0)
                out.insert(out.end(), pulled, pulled + 2 * n);
            player.returnFrame(frame);
            run.clock.advanceMillis(23);
        }
        EXPECT_TRUE(player.usesJitterBuffer());
        return out;
    };
    const std::vector<int16_t> with = heard(true);
    // Where the first heard frame lies in the direct decode; from there on
    // the same samples (the jitter buffer may hold the newest back).
    ASSERT_GT(with.size(), 2u * 1024 * 10);
    const auto at = std::search(direct.begin(), direct.end(), with.begin(), with.begin() + 2048);
    ASSERT_NE(at, direct.end()) << "the first frame heard is not libavcodec's";
    const size_t from = size_t(at - direct.begin());
    const size_t common = std::min(with.size(), direct.size() - from);
    EXPECT_GE(common, direct.size() - from - 2 * 1024 * 3) << "frames left out";
    size_t differing = 0;
    for (size_t i = 0; i < common; ++i)
        differing += with[i] != direct[from + i];
    EXPECT_EQ(differing, 0u);
    const std::vector<int16_t> without = heard(false);
    EXPECT_TRUE(std::all_of(without.begin(), without.end(), [](int16_t s) { return s == 0; })) << without.size() << " samples heard";
}

} // namespace platform::test
