// The stream audio player and its platform output on real streams: a sox
// sine as PCM tags played into the file sink (the oracle), G.711 packets
// from our encoder and Speex packets from libspeex through the jitter
// buffer, on the manual clock of the clocked sinks.

#include "tests/media/sound/stream/StreamTestSupport.h"

#include "media/sound/stream/AudioStreamPlayer.h"

#include "media/sound/CarriedXform.h"

#include "base/Clock.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCHeap.h"
#include "media/sound/g711/G711.h"
#include "platform/audioqueue/AudioBackEnd.h"
#include "platform/audioqueue/AudioCallLog.h"
#include "platform/audioqueue/AudioSession.h"
#include "platform/audioqueue/WavFileSink.h"
#include "tests/media/sound/MpegFixtures.h"
#include "tests/support/TestFolders.h"
#include "tests/support/WavSamples.h"

#include <speex/speex.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace media::test {
namespace {

TEST(StreamAudioOutput, BufferSizesFollowTheFormatWord)
{
    struct Case {
        uint32_t word;
        uint32_t bytes;
        uint32_t rate;
    } cases[] = {
        {0x0F, 17640, 44100},   // 44100 Hz, 16-bit, stereo PCM
        {0xB2, 1280, 16000},    // Speex, 16-bit, mono
        {0x72, 640, 8000},      // G.711 A-law, 16-bit, mono
        {0x82, 640, 8000},      // G.711 mu-law
        {0x00, 551, 5512},      // 5512 Hz, 8-bit, mono
        {0x52, 1600, 8000},     // Nellymoser 8 kHz: 100 ms
        {0x42, 3200, 16000},    // Nellymoser 16 kHz
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::PlatformStreamAudioOutput::bufferSizeFor(c.word), c.bytes) << std::hex << c.word;
        EXPECT_EQ(platform::PlatformStreamAudioOutput::sampleRateFor(c.word), c.rate) << std::hex << c.word;
        EXPECT_TRUE(platform::isPlayableFormat(platform::PlatformStreamAudioOutput::formatFor(c.word))) << std::hex << c.word;
    }
}

// The sine played through the player and its output into the file sink
// comes out sample for sample after the leading silence. Tags of 300 ms
// are three output buffers long: each is split across buffers and still
// plays whole and in order.
TEST(StreamAudioOutput, ASoxSineThroughTheFileSinkEqualsTheInput)
{
    const std::vector<int16_t> sine = soxSine(1.5);
    ASSERT_EQ(sine.size(), size_t(2 * 66150));
    for (size_t tagFrames : {size_t(4410), size_t(13230)}) {
        const std::string sink = scratchPath("stream-sink-" + std::to_string(tagFrames) + ".wav");
        {
            StreamRun run({platform::AudioBackEndKind::WavFile, sink});
            AudioStreamPlayer player({nullptr, true, nullptr});
            // The whole stream arrives before it plays: the target is
            // reached with the last tag, and nothing is sped up.
            player.setBufferTime(1500);
            ASSERT_FALSE(player.usesJitterBuffer());
            for (const Tag& t : pcmTags(sine, tagFrames))
                player.receiveTag(t.view());
            EXPECT_TRUE(player.outputStarted());
            run.advance(player, 3000);
            EXPECT_EQ(player.output().bufferSize(), 17640u);
            EXPECT_EQ(player.lastSpeed(), 0);
        }
        std::vector<int16_t> played = wavData(sink);
        std::remove(sink.c_str());
        auto first = std::find_if(played.begin(), played.end(), [](int16_t s) { return s != 0; });
        auto firstIn = std::find_if(sine.begin(), sine.end(), [](int16_t s) { return s != 0; });
        ASSERT_NE(first, played.end()) << tagFrames;
        const size_t lead = size_t(firstIn - sine.begin());
        const size_t at = size_t(first - played.begin());
        // Whole frames of silence lead.
        ASSERT_GE(at, lead);
        ASSERT_EQ((at - lead) % 2, 0u);
        ASSERT_GE(played.size() - (at - lead), sine.size()) << tagFrames;
        auto mm = std::mismatch(sine.begin(), sine.end(), played.begin() + std::ptrdiff_t(at - lead));
        EXPECT_EQ(mm.first, sine.end()) << tagFrames << " at " << (mm.first - sine.begin()) << " of " << sine.size() << " played " << played.size() << " lead " << at;
    }
}

// A tag the transform stream id marks carries the sound transform of its
// listener: behind its data (a microphone packet's buffer) or as the last
// 20 bytes of its payload, which are then not played. A transform given
// with the tag wins; an unmarked tag's extra bytes mean nothing.
TEST(AudioStreamPlayer, ATransformCarriedByATagAppliesAndIsNotPlayed)
{
    const std::vector<int16_t> sine = soxSine(0.5);
    ASSERT_EQ(sine.size(), size_t(2 * 22050));
    const SoundXform leftSilenced {100, 0, 0, 0, 100};
    const SoundXform rightSilenced {100, 100, 0, 0, 0};
    enum class Carried { Behind, InPayload };
    struct Case {
        const char* name;
        Carried where;
        bool marked;
        const SoundXform* given;
        bool leftPlays, rightPlays;
    } cases[] = {
        {"behind the data", Carried::Behind, true, nullptr, false, true},
        {"in the payload", Carried::InPayload, true, nullptr, false, true},
        {"not marked", Carried::Behind, false, nullptr, true, true},
        {"a transform given", Carried::Behind, true, &rightSilenced, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sink = scratchPath(std::string("stream-carried-") + std::to_string(&c - cases) + ".wav");
        {
            StreamRun run({platform::AudioBackEndKind::WavFile, sink});
            AudioStreamPlayer player({nullptr, true, nullptr});
            player.setBufferTime(500);
            for (Tag& t : pcmTags(sine, 4410)) {
                const uint32_t data = uint32_t(t.bytes.size());
                t.bytes.resize(data + kCarriedXformBytes);
                writeCarriedXform(t.bytes.data() + data, leftSilenced);
                StreamAudioTag tag = t.view();
                tag.streamId = c.marked ? kCarriedXformStreamId : 0x000001;
                if (c.where == Carried::Behind) {
                    tag.length = data;
                    tag.extent = uint32_t(t.bytes.size());
                }
                player.receiveTag(tag, nullptr, c.given);
            }
            run.advance(player, 1500);
        }
        const std::vector<int16_t> played = withoutSilentFrames(wavData(sink));
        std::remove(sink.c_str());
        std::vector<int16_t> expected;
        for (size_t i = 0; i + 1 < sine.size(); i += 2) {
            const int16_t l = c.leftPlays ? sine[i] : 0, r = c.rightPlays ? sine[i + 1] : 0;
            if (l || r) {
                expected.push_back(l);
                expected.push_back(r);
            }
        }
        ASSERT_FALSE(expected.empty());
        // Every frame of the sine, and nothing of the transform's bytes.
        EXPECT_EQ(played, expected) << played.size() << " against " << expected.size();
    }
}

TEST(StreamAudioTag, OnlyAMarkedTagWithRoomForATransformCarriesOne)
{
    const SoundXform xform {7, -1, 2, 0x12345678, -70000};
    std::vector<uint8_t> bytes(41, 0x3F);
    writeCarriedXform(bytes.data() + 21, xform);
    struct Case {
        uint32_t length, extent, streamId;
        bool carries;
        uint32_t lengthAfter;
    } cases[] = {
        {21, 41, kCarriedXformStreamId, true, 21},   // behind the data
        {41, 41, kCarriedXformStreamId, true, 21},   // the payload's last bytes, cut off
        {41, 0, kCarriedXformStreamId, true, 21},    // no extent: the payload's
        {20, 20, kCarriedXformStreamId, false, 20},  // no byte before it
        {41, 41, 0xFFFFFE, false, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << "/" << c.extent << " id " << c.streamId);
        StreamAudioTag tag;
        tag.payload = bytes.data();
        tag.length = c.length;
        tag.extent = c.extent;
        tag.streamId = c.streamId;
        SoundXform got;
        EXPECT_EQ(takeCarriedXform(tag, got), c.carries);
        EXPECT_EQ(tag.length, c.lengthAfter);
        if (c.carries) {
            EXPECT_EQ(got, xform);
        }
    }
    // The container form gives the stream id.
    const uint8_t container[] = {8, 0, 0, 1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x3F, 0, 0, 0, 12};
    StreamAudioTag tag;
    size_t skip = 0;
    ASSERT_EQ(readStreamAudioTag(container, sizeof container, tag, skip), sizeof container);
    EXPECT_EQ(tag.streamId, kCarriedXformStreamId);
    EXPECT_EQ(tag.extent, 1u);
}

// Frames pushed while the output is paused are queued, not lost; the paused
// output writes silence and the play position stands still until resume.
TEST(StreamAudioOutput, PauseAndResumeLoseNoFrame)
{
    const std::vector<int16_t> sine = soxSine(1.0);
    const std::string sink = scratchPath("stream-pause.wav");
    {
        StreamRun run({platform::AudioBackEndKind::WavFile, sink});
        AudioStreamPlayer player({nullptr, true, nullptr});
        player.setBufferTime(1000);
        std::vector<Tag> tags = pcmTags(sine, 4410);
        ASSERT_EQ(tags.size(), 10u);
        for (size_t i = 0; i < 6; ++i)
            player.receiveTag(tags[i].view());
        player.receiveTag({});
        run.advance(player, 200);
        player.output().pause();
        const double heard = player.currentTime();
        EXPECT_GT(heard, 0.0);
        // Pushed while paused: queued, and nothing plays.
        for (size_t i = 6; i < 10; ++i)
            player.receiveTag(tags[i].view());
        const int32_t pending = player.output().pendingCount();
        EXPECT_GT(pending, 0);
        run.advance(player, 500);
        EXPECT_EQ(player.currentTime(), heard);
        EXPECT_EQ(player.output().pendingCount(), pending);
        player.output().resume();
        player.receiveTag({});
        run.advance(player, 3000);
        EXPECT_EQ(player.output().pendingCount(), 0);
    }
    std::vector<int16_t> played = withoutSilentFrames(wavData(sink));
    std::remove(sink.c_str());
    EXPECT_EQ(played, withoutSilentFrames(sine));
}

TEST(StreamAudioOutput, G711GetsEightBuffersOf640Bytes)
{
    StreamRun run({platform::AudioBackEndKind::Null, {}});
    AudioStreamPlayer player({nullptr, false, nullptr});
    uint8_t codes[160];
    for (int i = 0; i < 160; ++i)
        codes[i] = g711LinearToUlaw(int16_t(8000 * std::sin(i * 0.785)));
    Tag t = makeTag(kG711Ulaw, codes, sizeof codes, 0);
    player.receiveTag(t.view());
    EXPECT_TRUE(player.usesJitterBuffer());
    EXPECT_TRUE(player.output().isStarted());
    EXPECT_EQ(player.output().bufferSize(), 640u);
    std::vector<std::string> log = platform::AudioCallLog::lines();
    EXPECT_EQ(std::count(log.begin(), log.end(), "AudioQueueAllocateBuffer 640"), 8);
    EXPECT_EQ(std::count(log.begin(), log.end(), "AudioQueueNewOutput 8000 Hz 1 ch 16 bit"), 1);
}

// Buffered time past 1.2 × the target shortens frames, harder the further
// past; at the estimator's maximum tags are skipped until the credit of
// maximum − target − one tag is used up.
TEST(AudioStreamPlayer, SpeedUpFollowsTheBufferedTimeOverTheTarget)
{
    StreamRun run({platform::AudioBackEndKind::Null, {}});
    AudioStreamPlayer player({nullptr, true, nullptr});
    player.setBufferTime(1000);
    std::vector<int16_t> tone(2 * 4410);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(9000 * std::sin(double(i / 2) * 0.1));
    bool sawSixteen = false;
    uint32_t k = 0;
    auto tag = [&] { return makeTag(kPcm44StereoLE, tone.data(), tone.size() * 2, 100 * k++); };
    for (;;) {
        ASSERT_LT(k, 100u);
        const double before = player.bufferedMs();
        Tag t = tag();
        if (player.receiveTag(t.view()) == 0) {
            EXPECT_GE(before, 3000.0);
            break;
        }
        const int32_t expected = before > 2200 ? 16 : before > 1600 ? 32 : before > 1300 ? 64 : before > 1200 ? 128 : 0;
        EXPECT_EQ(player.lastSpeed(), expected) << "buffered " << before;
        // Every expected-th frame goes, frame 0 included.
        const int32_t frames = expected ? 4410 - (4410 + expected - 1) / expected : 4410;
        EXPECT_NEAR(player.bufferedMs() - before, frames * 1000.0 / 44100, 1e-9) << before;
        // 2 s over the 1 s target runs at the strongest speed.
        sawSixteen = sawSixteen || (before > 3000 - 100 && player.lastSpeed() == 16);
    }
    EXPECT_TRUE(sawSixteen);
    // Playing brings the buffer below the maximum; the credit of
    // 3000 − 1000 − 100 ms still drops the next 19 tags.
    run.advance(player, 1000);
    EXPECT_LT(player.bufferedMs(), 3000.0);
    for (int32_t i = 0; i < 19; ++i) {
        Tag t = tag();
        EXPECT_EQ(player.receiveTag(t.view()), 0) << i;
    }
    Tag t = tag();
    EXPECT_GT(player.receiveTag(t.view()), 0);
}

TEST(AudioStreamPlayer, AnEmptyTagResetsTheEstimatorAndStartsOutput)
{
    StreamRun run({platform::AudioBackEndKind::Null, {}});
    AudioStreamPlayer player({nullptr, true, nullptr});
    player.setBufferTime(1000);
    std::vector<int16_t> tone(2 * 4410, 1200);
    for (uint32_t k = 0; k < 3; ++k) {
        Tag t = makeTag(kPcm44StereoLE, tone.data(), tone.size() * 2, k * 100);
        player.receiveTag(t.view());
        // Packets arrive later and later: the estimator's slot spreads.
        run.clock.advanceMillis(40 * k);
    }
    EXPECT_FALSE(player.outputStarted());
    EXPECT_TRUE(player.output().isPaused());
    EXPECT_FALSE(player.lastPacketEmpty());
    EXPECT_EQ(player.receiveTag({}), 0);
    EXPECT_TRUE(player.outputStarted());
    EXPECT_FALSE(player.output().isPaused());
    EXPECT_TRUE(player.stopped());
    EXPECT_TRUE(player.lastPacketEmpty());
    EXPECT_EQ(player.estimator().slotIndex(), 0);
    EXPECT_EQ(player.estimator().estimate(), BufferTimeEstimator::kMinimumMs);
    // What was buffered plays out.
    run.advance(player, 1500);
    EXPECT_EQ(player.bufferedMs(), 0.0);
    EXPECT_NEAR(player.currentTime(), 300.0, 1e-9);
}

TEST(AudioStreamPlayer, FormatBytesElevenAndFifteenWithFiveBytesAreIgnored)
{
    StreamRun run({platform::AudioBackEndKind::Null, {}});
    struct Case {
        uint8_t format;
        size_t payload;
        bool changes;
    } cases[] = {{0x0B, 4, false}, {0x0F, 4, false}, {0x0F, 5, true}, {0x0B, 3, true}, {0x0E, 4, true}};
    for (const Case& c : cases) {
        AudioStreamPlayer player({nullptr, true, nullptr});
        const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        player.receiveTag(makeTag(c.format, data, c.payload, 0).view());
        EXPECT_EQ(player.formatByte() != AudioStreamPlayer::kPlaceholderFormat, c.changes) << int(c.format) << " " << c.payload;
    }
}

std::vector<std::vector<uint8_t>> speexPackets(int32_t count)
{
    void* encoder = speex_encoder_init(&speex_wb_mode);
    SpeexBits bits;
    speex_bits_init(&bits);
    std::vector<std::vector<uint8_t>> packets;
    int16_t frame[320];
    for (int32_t p = 0; p < count; ++p) {
        speex_bits_reset(&bits);
        for (int32_t f = 0; f < 2; ++f) {
            for (int32_t i = 0; i < 320; ++i)
                frame[i] = int16_t(6000 * std::sin((p * 640 + f * 320 + i) * 0.2));
            speex_encode_int(encoder, frame, &bits);
        }
        char out[400];
        const int n = speex_bits_write(&bits, out, sizeof out);
        packets.emplace_back(out, out + n);
    }
    speex_bits_destroy(&bits);
    speex_encoder_destroy(encoder);
    return packets;
}

TEST(AudioStreamPlayer, SwitchingBetweenG711AndSpeexRecreatesTheJitterBuffer)
{
    StreamRun run({platform::AudioBackEndKind::Null, {}});
    AudioStreamPlayer player({nullptr, false, nullptr});
    EXPECT_EQ(player.jitterBuffersMade(), 1);
    EXPECT_EQ(player.jitterStepMs(), 20);
    uint8_t codes[160];
    std::fill(std::begin(codes), std::end(codes), g711LinearToUlaw(500));
    const std::vector<std::vector<uint8_t>> speex = speexPackets(1);
    struct Step {
        uint8_t format;
        int32_t made;
        int32_t step;
    } steps[] = {{kG711Ulaw, 1, 20}, {kSpeex, 2, 10}, {kSpeex, 2, 10}, {kG711Ulaw, 3, 20}, {0x3E, 3, 20}};
    uint32_t ts = 0;
    for (const Step& s : steps) {
        Tag t = s.format == kSpeex ? makeTag(s.format, speex[0].data(), speex[0].size(), ts) : makeTag(s.format, codes, sizeof codes, ts);
        player.receiveTag(t.view());
        ts += 40;
        EXPECT_EQ(player.formatByte(), s.format);
        EXPECT_EQ(player.jitterBuffersMade(), s.made) << int(s.format);
        EXPECT_EQ(player.jitterStepMs(), s.step) << int(s.format);
    }
}

// The output's queue does not open (so nothing pulls on its own); the test
// pulls 10 ms frames as the output would, one packet of 20 ms arriving per
// two frames, with three packets (six frames) lost on the way.
TEST(AudioStreamPlayer, SixLostVoiceFramesConcealFiveAndLeaveTheSixthEmpty)
{
    StreamRun run({platform::AudioBackEndKind::Null, {}});
    platform::AudioBackEnd::failNext("AudioQueueNewOutput", platform::kAudioQueueErrInvalidDevice);
    AudioStreamPlayer player({nullptr, false, nullptr});
    int32_t empty = 0;
    std::vector<int32_t> produced;
    for (uint32_t k = 0; k < 16; ++k) {
        uint8_t codes[160];
        for (int i = 0; i < 160; ++i)
            codes[i] = g711LinearToUlaw(int16_t(7000 * std::sin((k * 160 + i) * 0.3)));
        const bool lost = k >= 6 && k < 9;
        if (!lost)
            player.receiveTag(makeTag(kG711Ulaw, codes, sizeof codes, k * 20).view());
        for (int f = 0; f < 2; ++f) {
            platform::StreamAudioFrame* frame = player.getFrame(640);
            const int32_t n = player.fillFrame(frame);
            produced.push_back(n);
            if (n <= 0)
                ++empty;
            player.returnFrame(frame);
        }
        run.clock.advanceMillis(20);
    }
    EXPECT_FALSE(player.output().isStarted());
    EXPECT_EQ(player.concealedFrames(), 5);
    EXPECT_EQ(player.emptyVoiceFrames(), 1);
    EXPECT_EQ(empty, 1);
    for (size_t i = 0; i < produced.size(); ++i)
        EXPECT_EQ(produced[i] <= 0, i == 17) << i;
}

// A live stream of PCM goes through the jitter buffer too: each 10 ms tag
// (44.1 kHz mono, samples of its own) is heard whole and in order in the
// frames the output pulls (as in the test above, the queue does not open
// and the test pulls). A PCM decoder has no frame of its own to end on, so
// before the mend its "leftover" samples never ran out and every pull was
// silence.
TEST(AudioStreamPlayer, ALivePcmStreamIsPulledPacketByPacket)
{
    StreamRun run({platform::AudioBackEndKind::Null, {}});
    platform::AudioBackEnd::failNext("AudioQueueNewOutput", platform::kAudioQueueErrInvalidDevice);
    AudioStreamPlayer player({nullptr, false, nullptr});
    constexpr uint8_t kPcm44MonoLE = 0x3E;
    constexpr int kFrames = 441;
    std::vector<std::vector<int16_t>> sent;
    std::vector<int16_t> heard;
    for (uint32_t k = 0; k < 8; ++k) {
        std::vector<int16_t> samples(kFrames);
        for (int i = 0; i < kFrames; ++i)
            samples[size_t(i)] = int16_t(1000 + int(k) * 1000 + i);
        player.receiveTag(makeTag(kPcm44MonoLE, samples.data(), samples.size() * 2, k * 10).view());
        sent.push_back(samples);
        platform::StreamAudioFrame* frame = player.getFrame(8820);
        const int32_t n = player.fillFrame(frame);
        const auto* pulled = reinterpret_cast<const int16_t*>(frame->samples.get());
        if (n > 0)
            heard.insert(heard.end(), pulled, pulled + n);
        player.returnFrame(frame);
        run.clock.advanceMillis(10);
    }
    EXPECT_TRUE(player.usesJitterBuffer());
    long last = -1;
    size_t found = 0;
    for (const std::vector<int16_t>& tag : sent) {
        const auto at = std::search(heard.begin(), heard.end(), tag.begin(), tag.end());
        if (at == heard.end())
            continue;
        ++found;
        EXPECT_GT(at - heard.begin(), last) << "a tag heard out of order";
        last = long(at - heard.begin());
    }
    // The jitter buffer may hold the newest back.
    EXPECT_GE(found, sent.size() - 2) << heard.size() << " samples heard";
}

TEST(StreamAudioTag, ReadsTheContainerForm)
{
    // type 8, length 3, timestamp 0x010203 with extension 0x04, stream id, payload, trailer.
    const uint8_t bytes[] = {8, 0, 0, 3, 1, 2, 3, 4, 0, 0, 0, 0x3F, 0xAA, 0xBB, 0, 0, 0, 14, 9, 0, 0, 1};
    StreamAudioTag tag;
    size_t skip = 0;
    EXPECT_EQ(readStreamAudioTag(bytes, 18, tag, skip), 18u);
    EXPECT_EQ(tag.length, 3u);
    EXPECT_EQ(tag.timestamp, 0x04010203u);
    EXPECT_EQ(tag.payload[0], 0x3F);
    EXPECT_EQ(readStreamAudioTag(bytes, 17, tag, skip), 0u);
    EXPECT_EQ(skip, 0u);
    // A video tag of length 0 is skipped whole.
    EXPECT_EQ(readStreamAudioTag(bytes + 18, 4, tag, skip), 0u);
    const uint8_t video[] = {9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11};
    EXPECT_EQ(readStreamAudioTag(video, sizeof video, tag, skip), 0u);
    EXPECT_EQ(skip, 15u);
}

TEST(WavFileSink, OtherFormatsWriteAFileOfTheirOwn)
{
    EXPECT_EQ(platform::WavFileSink::pathFor("/tmp/out.wav", {}), "/tmp/out.wav");
    EXPECT_EQ(platform::WavFileSink::pathFor("/tmp/out.wav", {8000, 1, 16}), "/tmp/out-8000-1-16.wav");
    EXPECT_EQ(platform::WavFileSink::pathFor("/tmp.d/out", {5512, 1, 8}), "/tmp.d/out-5512-1-8");
    EXPECT_EQ(platform::WavFileSink::pathFor("/tmp/out.wav", {}, 2), "/tmp/out-2.wav");
    EXPECT_EQ(platform::WavFileSink::pathFor("/tmp/out.wav", {8000, 1, 16}, 3), "/tmp/out-8000-1-16-3.wav");
    EXPECT_EQ(platform::WavFileSink::pathFor("/tmp.d/out", {}, 2), "/tmp.d/out-2");
}

// Queues open at the same time each write a file of their own, the mix
// the chosen one; a queue opening after another let go appends to that
// one's file, after what it wrote. A queue beside the mix never writes the
// mix's file, even when the mix is not open.
TEST(WavFileSink, QueuesOpenTogetherNeverShareAFile)
{
    const std::string dir = qx::test::temporaryPath("wav-sink-apart");
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/out.wav";
    const auto writeSamples = [](platform::WavFileSink* sink, std::vector<int16_t> samples) {
        ASSERT_NE(sink, nullptr);
        sink->write(reinterpret_cast<const uint8_t*>(samples.data()), samples.size() * 2);
    };
    constexpr bool kBeside = true;
    platform::WavFileSink* mix = platform::WavFileSink::open(path);
    platform::WavFileSink* beside = platform::WavFileSink::open(path, {}, kBeside);
    platform::WavFileSink* mono = platform::WavFileSink::open(path, {44100, 1, 16}, kBeside);
    platform::WavFileSink* secondMix = platform::WavFileSink::open(path);
    writeSamples(mix, {1, 1});
    writeSamples(beside, {2, 2});
    writeSamples(mono, {3});
    writeSamples(secondMix, {4, 4});
    platform::WavFileSink::release(mix);
    platform::WavFileSink::release(beside);
    platform::WavFileSink* besideAgain = platform::WavFileSink::open(path, {}, kBeside);
    EXPECT_EQ(besideAgain, beside);
    writeSamples(besideAgain, {5, 5});
    platform::WavFileSink* mixAgain = platform::WavFileSink::open(path);
    EXPECT_EQ(mixAgain, mix);
    writeSamples(mixAgain, {6, 6});
    struct Expected {
        std::string file;
        std::vector<int16_t> samples;
    } files[] = {
        {path, {1, 1, 6, 6}},
        {dir + "/out-2.wav", {2, 2, 5, 5}},
        {dir + "/out-3.wav", {4, 4}},
        {dir + "/out-44100-1-16.wav", {3}},
    };
    for (const Expected& e : files)
        EXPECT_EQ(qx::test::wavSamples(e.file), e.samples) << e.file;
    for (platform::WavFileSink* sink : {mono, secondMix, besideAgain, mixAgain})
        platform::WavFileSink::release(sink);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace media::test
