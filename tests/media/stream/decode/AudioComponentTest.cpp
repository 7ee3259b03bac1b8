#include "media/sound/decoders/SoundDecoder.h"
#include "media/sound/Mp3FrameHeader.h"
#include "media/sound/Mp3WholeDecode.h"
#include "media/sound/SoundDef.h"
#include "media/sound/stream/StreamAudioSupport.h"
#include "media/stream/decode/AudioMediaComponent.h"
#include "media/stream/decode/MediaEventSink.h"
#include "media/stream/decode/MediaFormat.h"
#include "media/stream/decode/MediaSample.h"
#include "media/stream/decode/VideoDecoderHost.h"
#include "tests/media/sound/MpegFixtures.h"
#include "tests/media/stream/decode/HostFixtures.h"
#include "tests/media/stream/decode/HostSetUp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

namespace media::stream {
namespace {

using ComponentRef = std::unique_ptr<AudioMediaComponent, test::ComponentRelease>;

// The component for sound format 'code', asked for the given output.
ComponentRef configured(uint32_t code, uint32_t rate, uint8_t channels, uint8_t bytes, MediaFormat* output = nullptr)
{
    ComponentRef c(new AudioMediaComponent);
    MediaFormat input;
    input.codecId = kNoVideo;
    input.outputKind = int32_t(code);
    input.mediaKind = 2;
    MediaFormat out;
    out.sampleRate = rate;
    out.channelCount = channels;
    out.bytesPerSample = bytes;
    EXPECT_TRUE(c->configure(input, &out)) << code;
    if (output)
        *output = out;
    return c;
}

// An audio sample: the flags byte, then 'payload'.
MediaSample* packet(uint8_t flags, const std::vector<uint8_t>& payload, uint32_t timestamp)
{
    auto bytes = std::make_unique<uint8_t[]>(payload.size() + 1);
    bytes[0] = flags;
    std::copy(payload.begin(), payload.end(), bytes.get() + 1);
    return MediaSample::decodedAudio(timestamp, std::move(bytes), uint32_t(payload.size() + 1), false);
}

std::vector<uint8_t> randomBytes(size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = uint8_t(gen());
    return v;
}

struct Pulled {
    std::vector<uint8_t> bytes;
    std::vector<int32_t> timestamps;
};

// Pulls in steps of 'step' bytes until a pull writes nothing.
Pulled pullAll(AudioMediaComponent& c, uint32_t step)
{
    Pulled p;
    std::vector<uint8_t> buffer(step);
    for (int guard = 0; guard < 100000; ++guard) {
        PcmRequest r {buffer.data(), step, 0, -1};
        const bool produced = c.pullSamples(&r);
        if (r.written == 0 && (!produced || !c.pending()))
            break;
        p.bytes.insert(p.bytes.end(), buffer.begin(), buffer.begin() + r.written);
        p.timestamps.push_back(r.timestamp);
    }
    return p;
}

// The speech codecs come out at the mixer's rates: a packet decodes to at
// most four frames a byte, then the 8 and 16 kHz ones are stretched by
// 11025 / 8000; the Nellymoser of the stream's own rate is not.
TEST(AudioMediaComponent, SpeechPacketsComeOutAtTheMixerRates)
{
    const struct {
        uint32_t code;
        uint32_t rate;
        int32_t frames;
    } cases[] = {{80, 11025, 352}, {64, 22050, 352}, {96, 22050, 256}};
    const std::vector<uint8_t> data = randomBytes(64, 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        MediaFormat output;
        ComponentRef component = configured(c.code, 22050, 1, 2, &output);
        EXPECT_EQ(output.sampleRate, c.rate);
        EXPECT_EQ(output.channelCount, 1);
        EXPECT_EQ(output.bytesPerSample, 2);
        ASSERT_TRUE(component->submit(packet(uint8_t(c.code | 0x0A), data, 1000), false));
        // A second packet waits until the first is used up.
        MediaSample* next = packet(uint8_t(c.code | 0x0A), data, 1040);
        EXPECT_FALSE(component->submit(next, false));
        next->release();
        const Pulled p = pullAll(*component, 300);
        ASSERT_EQ(p.bytes.size(), size_t(c.frames) * 2);
        for (int32_t t : p.timestamps)
            EXPECT_EQ(t, 1000);

        // What the sound decoder gives the same data directly.
        std::unique_ptr<SoundDecoder> direct = SoundDecoder::create(c.code);
        SoundDef def;
        def.format = c.code | 0x0A;
        def.data = data.data();
        def.dataLength = int32_t(data.size());
        def.samplesPerBlock = 1;
        direct->start(&def, 1, 1);
        std::vector<int16_t> expected(1024);
        const int32_t decoded = direct->decode(expected.data(), 256, 0);
        ASSERT_EQ(decoded, 256);
        if (c.frames != decoded)
            linearStretch(expected.data(), decoded, c.frames);
        EXPECT_EQ(std::memcmp(p.bytes.data(), expected.data(), p.bytes.size()), 0);
    }
}

// Without decoder times the pulls are stamped from the packet's time plus
// the position reached: 250-frame pulls of 44100 Hz stereo.
TEST(AudioMediaComponent, PcmPullsAreStampedFromThePacketTimeAndPosition)
{
    ComponentRef c = configured(0, 44100, 2, 2);
    std::vector<uint8_t> pcm = randomBytes(4000, 9);
    ASSERT_TRUE(c->submit(packet(0x0F, pcm, 500), false));
    const Pulled p = pullAll(*c, 1000);
    EXPECT_EQ(p.bytes, pcm);
    EXPECT_EQ(p.timestamps, (std::vector<int32_t> {500, 505, 511, 517}));
    EXPECT_FALSE(c->pending());
    // The next packet is taken now.
    EXPECT_TRUE(c->submit(packet(0x0F, pcm, 600), false));
}

TEST(AudioMediaComponent, AnMp3FlushDrainsOnceAndTheNextPacketStartsAfresh)
{
    const media::test::Bytes mp3 = media::test::lameEncode(44100, 2, "-b 128");
    ASSERT_GT(mp3.size(), 2000u);
    ComponentRef c = configured(32, 44100, 2, 2);
    ASSERT_TRUE(c->submit(packet(0x2F, mp3, 0), false));
    std::vector<uint8_t> buffer(4096);
    PcmRequest r {buffer.data(), 4096, 0, 0};
    ASSERT_TRUE(c->pullSamples(&r));
    EXPECT_EQ(r.written, 4096u);
    c->resetOutput(0);
    EXPECT_EQ(c->drains(), 1);
    c->resetOutput(0);
    EXPECT_EQ(c->drains(), 1);
    EXPECT_FALSE(c->pending());
    r = {buffer.data(), 4096, 0, 0};
    EXPECT_FALSE(c->pullSamples(&r));
    // Afresh: the same packet gives the same first samples again.
    std::vector<uint8_t> first(buffer.begin(), buffer.end());
    ASSERT_TRUE(c->submit(packet(0x2F, mp3, 0), false));
    r = {buffer.data(), 4096, 0, 0};
    ASSERT_TRUE(c->pullSamples(&r));
    EXPECT_EQ(buffer, first);
    c->resetOutput(0);
    EXPECT_EQ(c->drains(), 2);
}

// The MP3 frames of 'mp3', one packet each.
std::vector<std::vector<uint8_t>> mp3Frames(const media::test::Bytes& mp3)
{
    std::vector<std::vector<uint8_t>> frames;
    for (size_t at = 0; at + 4 <= mp3.size();) {
        Mp3FrameInfo info;
        if (!Mp3FrameHeader::parse(mp3.data() + at, info) || at + size_t(info.frameBytes()) > mp3.size()) {
            ++at;
            continue;
        }
        frames.emplace_back(mp3.begin() + long(at), mp3.begin() + long(at) + info.frameBytes());
        at += size_t(info.frameBytes());
    }
    return frames;
}

// Submits each frame as a packet 26 ms after the one before and pulls
// what comes out into 'pulled'; the time after the last.
uint32_t feedFrames(AudioMediaComponent& c, const std::vector<std::vector<uint8_t>>& frames, Pulled& pulled)
{
    uint32_t time = 0;
    for (const std::vector<uint8_t>& frame : frames) {
        EXPECT_TRUE(c.submit(packet(0x2F, frame, time), false));
        const Pulled p = pullAll(c, 4096);
        pulled.bytes.insert(pulled.bytes.end(), p.bytes.begin(), p.bytes.end());
        time += 26;
    }
    return time;
}

// Fed frame by frame, the decoder holds each frame back until the next
// one's header is there: the last one comes out once the stream ends,
// stamped after the packet before it, and then the stream has all the
// samples the whole-file decode gives. Another packet after the end is
// taken as more stream.
TEST(AudioMediaComponent, TheEndOfAnMp3StreamLetsItsLastFrameOut)
{
    const media::test::Bytes mp3 = media::test::lameEncode(44100, 2, "-b 128");
    const std::vector<std::vector<uint8_t>> frames = mp3Frames(mp3);
    ASSERT_GT(frames.size(), 10u);
    const Mp3WholeDecode whole = decodeWholeMp3(mp3.data(), mp3.size());
    ComponentRef c = configured(32, 44100, 2, 2);
    Pulled pulled;
    const uint32_t time = feedFrames(*c, frames, pulled);
    EXPECT_FALSE(c->pending());
    const size_t held = pulled.bytes.size();
    EXPECT_LT(held, whole.pcm.size() * 2) << "the last frame waits for a next one";
    c->endOfStream();
    const Pulled last = pullAll(*c, 4096);
    ASSERT_FALSE(last.timestamps.empty());
    EXPECT_GE(last.timestamps.front(), int32_t(time - 26));
    pulled.bytes.insert(pulled.bytes.end(), last.bytes.begin(), last.bytes.end());
    ASSERT_EQ(pulled.bytes.size(), whole.pcm.size() * 2);
    EXPECT_EQ(std::memcmp(pulled.bytes.data(), whole.pcm.data(), pulled.bytes.size()), 0);
    EXPECT_FALSE(c->pending());
    EXPECT_TRUE(c->submit(packet(0x2F, frames.front(), time), false));
}

// A new format (here 22.05 kHz mono PCM) asked for while the MP3 decoder
// still holds its last frame back: the current output stays and the
// format change is refused until that frame has come out; then the
// component is set up for the new format and takes the change. All the
// MP3's samples come out, as the whole-file decode gives them, before the
// first of the PCM.
TEST(AudioMediaComponent, AFormatChangeWaitsUntilTheMp3sLastFrameIsOut)
{
    const media::test::Bytes mp3 = media::test::lameEncode(44100, 2, "-b 128");
    const std::vector<std::vector<uint8_t>> frames = mp3Frames(mp3);
    ASSERT_GT(frames.size(), 10u);
    const Mp3WholeDecode whole = decodeWholeMp3(mp3.data(), mp3.size());
    test::RecordingSink sink;
    ComponentRef c(new AudioMediaComponent);
    MediaFormat input;
    input.codecId = kNoVideo;
    input.outputKind = 32;
    input.mediaKind = 2;
    input.eventSink = &sink;
    MediaFormat out;
    out.sampleRate = 44100;
    out.channelCount = 2;
    out.bytesPerSample = 2;
    ASSERT_TRUE(c->configure(input, &out));
    Pulled pulled;
    const uint32_t time = feedFrames(*c, frames, pulled);
    ASSERT_LT(pulled.bytes.size(), whole.pcm.size() * 2) << "the last frame waits for a next one";

    // The same format again changes nothing.
    EXPECT_TRUE(c->outputFormat(input, &out));
    EXPECT_TRUE(c->submit(MediaSample::marker(MediaSample::kAudioFormatChange, time), false));
    // Asks for 22.05 kHz mono PCM: the code, rate and channels the
    // component then hands out.
    const auto askForPcm = [&] {
        input.outputKind = 0;
        out.sampleRate = 22050;
        out.channelCount = 1;
        EXPECT_TRUE(c->outputFormat(input, &out));
        return std::tuple {c->code(), out.sampleRate, int(out.channelCount)};
    };
    EXPECT_EQ(askForPcm(), std::tuple(32u, 44100u, 2)) << "the MP3's output until its last frame is out";
    EXPECT_FALSE(c->submit(MediaSample::marker(MediaSample::kAudioFormatChange, time), false));
    const Pulled last = pullAll(*c, 4096);
    pulled.bytes.insert(pulled.bytes.end(), last.bytes.begin(), last.bytes.end());
    ASSERT_EQ(pulled.bytes.size(), whole.pcm.size() * 2);
    EXPECT_EQ(std::memcmp(pulled.bytes.data(), whole.pcm.data(), pulled.bytes.size()), 0);
    // The change made no end of the stream.
    EXPECT_EQ(sink.drainedAudio.load(), 0);

    EXPECT_EQ(askForPcm(), std::tuple(0u, 22050u, 1));
    MediaSample* change = MediaSample::marker(MediaSample::kAudioFormatChange, time);
    ASSERT_TRUE(c->submit(change, false));
    const std::vector<uint8_t> pcm = randomBytes(882, 5);
    ASSERT_TRUE(c->submit(packet(0x0A, pcm, time), false));
    const Pulled after = pullAll(*c, 4096);
    EXPECT_EQ(after.bytes, pcm);
}

// The same through a decoder host: MP3 packets, a change to 44.1 kHz
// stereo PCM, PCM packets. What the host hands out is the whole MP3, its
// last frame included, then the format (the next pull gives nothing and
// the listener hears the rate), then the PCM as it is.
TEST(AudioMediaComponent, ADecoderHostHandsOutTheWholeMp3ThenTheNewFormat)
{
    const media::test::Bytes mp3 = media::test::lameEncode(44100, 2, "-b 128");
    const std::vector<std::vector<uint8_t>> frames = mp3Frames(mp3);
    const Mp3WholeDecode whole = decodeWholeMp3(mp3.data(), mp3.size());
    test::Stream stream;
    test::HostRef host = test::makeStreamAudioHost(VideoDecoderHost::Threading::Inline);
    MediaFormat out;
    out.sampleRate = 44100;
    out.channelCount = 2;
    out.bytesPerSample = 2;
    ASSERT_TRUE(host->configure(stream.description(kNoVideo, 32), &out));
    std::vector<MediaSample*> samples;
    uint32_t time = 0;
    for (const std::vector<uint8_t>& frame : frames) {
        samples.push_back(packet(0x2F, frame, time));
        time += 26;
    }
    samples.push_back(test::audioFormatChange(time, 0, 44100, 2, 2));
    const std::vector<uint8_t> pcm = randomBytes(4000, 9);
    for (size_t at = 0; at < pcm.size(); at += 1000)
        samples.push_back(packet(0x0F, std::vector<uint8_t>(pcm.begin() + long(at), pcm.begin() + long(at) + 1000), time + uint32_t(at / 176)));
    std::vector<uint8_t> heard;
    size_t formatAt = 0;
    std::vector<uint8_t> buffer(4096);
    for (int pass = 0; pass < 2000 && heard.size() < whole.pcm.size() * 2 + pcm.size(); ++pass) {
        while (!samples.empty() && host->submit(samples.front(), false))
            samples.erase(samples.begin());
        host->runAudioPass();
        PcmRequest r {buffer.data(), uint32_t(buffer.size()), 0, 0};
        host->pullSamples(&r);
        heard.insert(heard.end(), buffer.begin(), buffer.begin() + r.written);
        if (!formatAt && stream.listener.lastAudioRate == 44100)
            formatAt = heard.size();
    }
    for (MediaSample* sample : samples)
        sample->release();
    ASSERT_EQ(heard.size(), whole.pcm.size() * 2 + pcm.size());
    EXPECT_EQ(formatAt, whole.pcm.size() * 2) << "the format entry follows the whole MP3";
    EXPECT_EQ(std::memcmp(heard.data(), whole.pcm.data(), whole.pcm.size() * 2), 0);
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), heard.begin() + long(whole.pcm.size() * 2)));
}

TEST(AudioMediaComponent, RefusalsFormatChangesAndTheEnd)
{
    ComponentRef c(new AudioMediaComponent);
    MediaFormat input;
    input.outputKind = 32;
    input.mediaKind = 1;
    EXPECT_FALSE(c->configure(input, nullptr));
    std::vector<uint8_t> buffer(64);
    PcmRequest r {buffer.data(), 64, 0, 0};
    EXPECT_FALSE(c->pullSamples(&r));

    test::RecordingSink sink;
    input.mediaKind = 2;
    input.eventSink = &sink;
    input.outputKind = 0;
    MediaFormat out;
    out.sampleRate = 22050;
    out.channelCount = 1;
    out.bytesPerSample = 2;
    ASSERT_TRUE(c->configure(input, &out));
    // A format change marker is taken; a change of code sets the decoder up anew.
    EXPECT_TRUE(c->submit(MediaSample::marker(MediaSample::kAudioFormatChange, 0), false));
    input.outputKind = 80;
    ASSERT_TRUE(c->outputFormat(input, &out));
    EXPECT_EQ(c->code(), 80u);
    EXPECT_EQ(out.sampleRate, 11025u);
    // A packet larger than the block buffer is dropped whole.
    ASSERT_TRUE(c->submit(packet(0x52, randomBytes(8192, 3), 0), false));
    r = {buffer.data(), 64, 0, 0};
    EXPECT_TRUE(c->pullSamples(&r));
    EXPECT_EQ(r.written, 0u);
    EXPECT_FALSE(c->pending());
    c->endOfStream();
    EXPECT_EQ(sink.drainedAudio.load(), 1);
    EXPECT_EQ(sink.drainedVideo.load(), 0);
}

} // namespace
} // namespace media::stream
