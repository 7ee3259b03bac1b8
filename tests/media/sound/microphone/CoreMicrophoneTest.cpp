// The microphone core over the WAV file source: the setters' clamps and
// format bytes, packets of sox-made tone bursts and silences on the manual
// clock (sizes, format bytes, the empty packet at each silence onset, the
// silence state at each transition), Speex packets decoded by libspeex,
// raw samples up to their cap through the real capture thread, and the
// device list's re-enumeration.

#include "media/sound/microphone/CoreMicrophone.h"

#include "base/Clock.h"
#include "media/sound/microphone/MicrophoneManager.h"
#include "platform/audioqueue/PlatformMicrophone.h"
#include "tests/media/sound/MpegFixtures.h"
#include "tests/support/ChildProcess.h"

#include <speex/speex.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace media::test {
namespace {

// What one consumer was handed: packets and the silence state at every
// activity mark, each with the clock's millisecond.
struct Received {
    std::vector<VoicePacket> packets;
    std::vector<uint32_t> packetTimes;
    std::vector<std::pair<uint64_t, bool>> activity;
};

class Listener final : public MicrophoneConsumer {
public:
    Listener(CoreMicrophone& device, const base::Clock& clock, int32_t sinks, bool samples)
        : m_device(device), m_clock(clock), m_sinks(sinks), m_samples(samples)
    {
    }
    int32_t sinkCount() override { return m_sinks; }
    bool wantsSamples() override { return m_samples; }
    void markActivity() override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_got.activity.push_back({ m_clock.nowMillis(), m_device.silent() });
    }
    void deliver(VoicePacket packet, uint32_t timestamp) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_got.packetTimes.push_back(timestamp);
        m_got.packets.push_back(std::move(packet));
    }
    Received got()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_got;
    }
    void setSinks(int32_t sinks) { m_sinks = sinks; }

private:
    CoreMicrophone& m_device;
    const base::Clock& m_clock;
    int32_t m_sinks;
    bool m_samples;
    std::mutex m_lock;
    Received m_got;
};

// The manual clock of the packet clock and of the file source's pacing,
// and the file source selected.
class FileRun {
public:
    explicit FileRun(const std::string& wav)
    {
        platform::MicrophoneSources::select({ platform::MicrophoneSourceKind::WavFile, wav });
        MicrophoneManager::Host host;
        host.clock = &clock;
        manager = std::make_unique<MicrophoneManager>(std::move(host));
    }
    ~FileRun()
    {
        manager.reset();
        platform::MicrophoneSources::select({ platform::MicrophoneSourceKind::None, std::string() });
    }
    CoreMicrophone& device() { return *manager->microphone(0, 50, false); }

    // Runs the loop on this thread: the clock moves one frame before each
    // step, until the file has no whole frame left.
    void captureAll(CoreMicrophone& mic)
    {
        ASSERT_TRUE(mic.beginCapture());
        for (int guard = 0; guard < 100000; ++guard) {
            const uint64_t rate = uint64_t(MicrophoneFormat::sampleRate(mic.currentFormat()));
            clock.advanceNanos((uint64_t(mic.frameSamples()) * 1000000000ull + rate - 1) / rate);
            if (mic.captureStep() != CoreMicrophone::Step::Frame)
                break;
        }
        mic.endCapture();
    }

    // captureAll with one listening consumer; what it was handed.
    Received captureWithListener(CoreMicrophone& mic)
    {
        Listener listener(mic, clock, 1, false);
        mic.addConsumer(&listener);
        captureAll(mic);
        mic.removeConsumer(&listener);
        return listener.got();
    }

    base::ManualClock clock { 5000ull * 1000000 };
    std::unique_ptr<MicrophoneManager> manager;
};

std::string soxWav(const std::string& name, const std::string& effects)
{
    const std::string path = scratchPath(name);
    const std::string line = "sox -R -n -r 44100 -c 1 -b 16 " + path + " " + effects;
    EXPECT_EQ(qx::test::shell(line.c_str()), 0) << line;
    return path;
}

// Two 0.6 s bursts of a 440 Hz tone at half scale, each followed by 1.5 s
// of digital silence.
std::string burstsWav()
{
    const std::string tone = soxWav("mic-tone.wav", "synth 0.6 sine 440 vol 0.5");
    const std::string quiet = soxWav("mic-quiet.wav", "trim 0 1.5");
    const std::string path = scratchPath("mic-bursts.wav");
    const std::string line = "sox " + tone + " " + quiet + " " + tone + " " + quiet + " " + path;
    EXPECT_EQ(qx::test::shell(line.c_str()), 0) << line;
    std::remove(tone.c_str());
    std::remove(quiet.c_str());
    return path;
}

TEST(CoreMicrophone, SettersClampAndChooseTheFormatByte)
{
    FileRun run(scratchPath("unused.wav"));
    CoreMicrophone& mic = run.device();
    EXPECT_EQ(mic.rate(), 8);
    EXPECT_EQ(mic.currentFormat(), 0x52);
    EXPECT_EQ(mic.fallbackFormat(), 0x66);
    EXPECT_STREQ(mic.codecName(), "nellymoser");

    struct RateCase {
        int32_t asked;
        int32_t rate;
        int32_t format;
    };
    for (const RateCase& c : { RateCase { 7, 8, 0x52 }, RateCase { 12, 16, 0x42 }, RateCase { 23, 44, 0x6E },
                               RateCase { 0, 5, 0x62 }, RateCase { 11, 11, 0x66 }, RateCase { 22, 22, 0x6A } }) {
        mic.setRate(c.asked);
        EXPECT_EQ(mic.rate(), c.rate) << c.asked;
        EXPECT_EQ(mic.pendingFormat(), c.format) << c.asked;
    }

    // Frames per packet and the Speex settings are ignored for Nellymoser.
    mic.setFramesPerPacket(5);
    mic.setNoiseSuppressionLevel(-10);
    mic.setEncodeQuality(2);
    EXPECT_EQ(mic.framesPerPacket(), 2);
    EXPECT_EQ(mic.noiseSuppressionLevel(), -30);
    EXPECT_EQ(mic.encodeQuality(), 6);

    // Codec names: case ignored, unknown ones change nothing, the same one
    // again is known and changes nothing.
    EXPECT_TRUE(mic.setCodec("opus"));
    EXPECT_TRUE(mic.setCodec("speex "));
    EXPECT_STREQ(mic.codecName(), "nellymoser");
    EXPECT_EQ(mic.pendingFormat(), 0x6A);
    EXPECT_FALSE(mic.setCodec("SpEeX"));
    EXPECT_STREQ(mic.codecName(), "speex");
    EXPECT_EQ(mic.rate(), 16);
    EXPECT_EQ(mic.pendingFormat(), 0xB2);
    mic.setRate(11);
    EXPECT_EQ(mic.rate(), 16);
    EXPECT_EQ(mic.pendingFormat(), 0xB2);
    EXPECT_FALSE(mic.setCodec("speex"));

    struct IntCase {
        const char* what;
        void (CoreMicrophone::*set)(int32_t);
        int32_t (CoreMicrophone::*get)() const;
        int32_t value;
        int32_t stored;
    };
    for (const IntCase& c : {
             IntCase { "frames 20", &CoreMicrophone::setFramesPerPacket, &CoreMicrophone::framesPerPacket, 20, 8 },
             IntCase { "frames 0", &CoreMicrophone::setFramesPerPacket, &CoreMicrophone::framesPerPacket, 0, 1 },
             IntCase { "quality 11", &CoreMicrophone::setEncodeQuality, &CoreMicrophone::encodeQuality, 11, 10 },
             IntCase { "quality -1", &CoreMicrophone::setEncodeQuality, &CoreMicrophone::encodeQuality, -1, 0 },
             IntCase { "noise 5", &CoreMicrophone::setNoiseSuppressionLevel, &CoreMicrophone::noiseSuppressionLevel, 5, 0 },
             IntCase { "noise -40", &CoreMicrophone::setNoiseSuppressionLevel, &CoreMicrophone::noiseSuppressionLevel, -40, -40 },
             IntCase { "vad 7", &CoreMicrophone::setEnableVAD, &CoreMicrophone::enableVAD, 7, 7 },
         }) {
        (mic.*c.set)(c.value);
        EXPECT_EQ((mic.*c.get)(), c.stored) << c.what;
    }

    EXPECT_FALSE(mic.setCodec("PCMA"));
    EXPECT_EQ(mic.rate(), 8);
    EXPECT_EQ(mic.pendingFormat(), 0x72);
    EXPECT_FALSE(mic.setCodec("pcmu"));
    EXPECT_EQ(mic.pendingFormat(), 0x82);
    // The Speex settings do not apply to G.711.
    mic.setEncodeQuality(3);
    EXPECT_EQ(mic.encodeQuality(), 0);

    struct SilenceCase {
        double level;
        int32_t timeout;
        double storedLevel;
        int32_t storedTimeout;
    };
    for (const SilenceCase& c : { SilenceCase { 150, -5, 100, 0 }, SilenceCase { 10, -1, 10, 2000 },
                                  SilenceCase { -3, 700, 0, 700 }, SilenceCase { NAN, 0, 0, 0 } }) {
        mic.setSilenceLevel(c.level, c.timeout);
        EXPECT_EQ(mic.silenceLevel(), c.storedLevel) << c.level;
        EXPECT_EQ(mic.silenceTimeout(), c.storedTimeout) << c.level;
    }

    struct GainCase {
        double gain;
        double stored;
        float factor;
    };
    for (const GainCase& c : { GainCase { 0, 0, 0 }, GainCase { 0.0005, 0, 0 }, GainCase { 50, 50, 1 },
                               GainCase { 100, 100, 10 }, GainCase { 250, 100, 10 }, GainCase { 25, 25, 0.316227766f } }) {
        mic.setGain(c.gain);
        EXPECT_EQ(mic.gain(), c.stored) << c.gain;
        EXPECT_NEAR(mic.gainFactor(), c.factor, 1e-6) << c.gain;
    }
    EXPECT_EQ(mic.activityLevel(), -1);
}

TEST(CoreMicrophone, FilePacketsHaveTheFormatsSizeAndByte)
{
    const std::string wav = burstsWav();
    struct Case {
        const char* codec;
        int32_t rate;
        int32_t frames;
        size_t size;
        uint8_t first;
    };
    for (const Case& c : { Case { "nellymoser", 8, 2, 65, 0x52 }, Case { "nellymoser", 16, 2, 193, 0x42 },
                           Case { "nellymoser", 44, 2, 513, 0x6E }, Case { "nellymoser", 5, 2, 65, 0x62 },
                           Case { "nellymoser", 11, 2, 129, 0x66 }, Case { "pcmu", 8, 2, 161, 0x82 },
                           Case { "pcma", 8, 4, 321, 0x72 } }) {
        FileRun run(wav);
        CoreMicrophone& mic = run.device();
        ASSERT_FALSE(mic.setCodec(c.codec));
        mic.setRate(c.rate);
        mic.setFramesPerPacket(c.frames);
        const Received got = run.captureWithListener(mic);
        size_t sound = 0;
        for (const VoicePacket& p : got.packets) {
            if (p.empty())
                continue;
            ++sound;
            EXPECT_EQ(p.dataSize, c.size) << c.codec << " " << c.rate;
            EXPECT_EQ(p.data()[0], c.first) << c.codec << " " << c.rate;
        }
        // The default 2000 ms time-out outlasts the 1.5 s pauses: from the
        // first frame on, every frame is coded, and no empty packet is sent.
        EXPECT_EQ(sound, mic.framesCaptured()) << c.codec << " " << c.rate;
        EXPECT_EQ(sound, got.packets.size()) << c.codec << " " << c.rate;
        EXPECT_GT(sound, 20u) << c.codec << " " << c.rate;
        EXPECT_EQ(mic.level(), -1);
    }
    std::remove(wav.c_str());
}

TEST(CoreMicrophone, SilenceOnsetSendsAnEmptyPacketAfterTheTimeout)
{
    const std::string wav = burstsWav();
    FileRun run(wav);
    CoreMicrophone& mic = run.device();
    mic.setSilenceLevel(10, 500);
    const uint64_t start = run.clock.nowMillis();
    const Received got = run.captureWithListener(mic);

    // Sound at 0 and 2100 ms into the file, quiet from 600 and 2700 ms: the
    // state turns active at each burst's first frame and silent 500 ms
    // after each quiet start (within three frames of 32 ms at 8 kHz: the
    // frame that holds the edge, the frame that starts the timing and the
    // frame that reaches the time-out).
    ASSERT_EQ(got.activity.size(), 4u);
    const double frameMs = 32;
    const double expected[4] = { 0, 600 + 500, 2100, 2700 + 500 };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got.activity[i].second, i % 2 == 1) << i;
        const double at = double(got.activity[i].first - start);
        EXPECT_GE(at, expected[i]) << i;
        EXPECT_LE(at, expected[i] + 3 * frameMs) << i;
    }
    // One empty packet at each onset, stamped like the packets around it,
    // and no sound packet while silent.
    std::vector<size_t> empties;
    for (size_t i = 0; i < got.packets.size(); ++i)
        if (got.packets[i].empty())
            empties.push_back(i);
    ASSERT_EQ(empties.size(), 2u);
    EXPECT_LT(empties[0], empties[1]);
    EXPECT_EQ(empties[1], got.packets.size() - 1);
    for (size_t i = 1; i < got.packetTimes.size(); ++i)
        EXPECT_GE(got.packetTimes[i], got.packetTimes[i - 1]) << i;
}

TEST(CoreMicrophone, SilenceLevelZeroNeverFallsSilentAndTimeoutZeroOnTheSecondQuietFrame)
{
    const std::string wav = burstsWav();
    struct Case {
        double level;
        int32_t timeout;
        size_t transitions;
    };
    for (const Case& c : { Case { 0, 2000, 1 }, Case { 10, 0, 4 } }) {
        FileRun run(wav);
        CoreMicrophone& mic = run.device();
        mic.setSilenceLevel(c.level, c.timeout);
        const Received got = run.captureWithListener(mic);
        ASSERT_EQ(got.activity.size(), c.transitions) << c.level;
        EXPECT_FALSE(got.activity[0].second);
        if (c.timeout == 0) {
            // Quiet from 600 ms: frame 19 (ends at 608 ms) is the first
            // quiet one, frame 20 makes the input silent.
            EXPECT_EQ(got.activity[1].first - got.activity[0].first, 20u * 32) << "timeout 0";
        }
    }
    std::remove(wav.c_str());
}

TEST(CoreMicrophone, GainScalesAndClampsTheSamples)
{
    const std::string wav = soxWav("mic-gain.wav", "synth 0.5 sine 440 vol 0.5");
    struct Case {
        double gain;
        int32_t minLevel;
        int32_t maxLevel;
    };
    // A 0.5-scale sine has a mean |s| of 2/pi × 16384 = 10430: level 63.
    // Gain 100 (factor 10) clamps it to about a square wave at full scale.
    for (const Case& c : { Case { 50, 62, 64 }, Case { 0, 0, 0 }, Case { 100, 100, 100 } }) {
        FileRun run(wav);
        CoreMicrophone& mic = run.device();
        mic.setGain(c.gain);
        mic.setSilenceLevel(0, 2000);
        ASSERT_TRUE(mic.beginCapture());
        std::vector<int32_t> levels;
        for (int i = 0; i < 5; ++i) {
            run.clock.advanceMillis(32);
            ASSERT_EQ(mic.captureStep(), CoreMicrophone::Step::Frame);
            levels.push_back(mic.activityLevel());
        }
        for (int32_t level : levels) {
            EXPECT_GE(level, c.minLevel) << c.gain;
            EXPECT_LE(level, c.maxLevel) << c.gain;
        }
        mic.endCapture();
        EXPECT_EQ(mic.activityLevel(), -1);
    }
    std::remove(wav.c_str());
}

// libspeex decodes the wideband packets back to the tone; the codec's delay
// is found by the best-matching lag. Measured here: 18.7 dB at quality 6,
// 26.1 dB at 10, 17.5 dB at 6 through the preprocessor (noise suppression
// -30 dB). With voice activity detection on (the default) a steady sine is
// no speech: once the detector settles the frames are coded as noise in
// 21-byte packets and the waveform is lost (about 4 dB), which shows the
// switch reaches the encoder.
TEST(CoreMicrophone, SpeexPacketsDecodeToTheInput)
{
    const std::string wav = soxWav("mic-speex.wav", "synth 1.0 sine 300 vol 0.4");
    struct Case {
        int32_t noiseSuppression;
        int32_t quality;
        int32_t vad;
        uint32_t packetBytes;
        // With voice detection: the size once the detector has settled on
        // no speech (0: none).
        uint32_t noisePacketBytes;
        double minSnrDb;
        double maxSnrDb;
    };
    for (const Case& c : { Case { 0, 6, 0, 104, 0, 16, 99 }, Case { 0, 10, 0, 212, 0, 23, 99 },
                           Case { -30, 6, 0, 104, 0, 15, 99 }, Case { 0, 6, 1, 104, 21, -99, 8 } }) {
        FileRun run(wav);
        CoreMicrophone& mic = run.device();
        ASSERT_FALSE(mic.setCodec("speex"));
        mic.setFramesPerPacket(2);
        mic.setNoiseSuppressionLevel(c.noiseSuppression);
        mic.setEncodeQuality(c.quality);
        mic.setEnableVAD(c.vad);
        mic.setSilenceLevel(0, 2000);
        const Received got = run.captureWithListener(mic);
        ASSERT_GT(got.packets.size(), 20u);

        void* decoder = speex_decoder_init(&speex_wb_mode);
        SpeexBits bits;
        speex_bits_init(&bits);
        std::vector<int16_t> decoded;
        for (const VoicePacket& p : got.packets) {
            EXPECT_EQ(p.data()[0], 0xB2);
            EXPECT_TRUE(p.dataSize == c.packetBytes || p.dataSize == c.noisePacketBytes)
                << p.dataSize << " at quality " << c.quality << " vad " << c.vad;
            speex_bits_read_from(&bits, reinterpret_cast<const char*>(p.data() + 1), int(p.dataSize - 1));
            for (int f = 0; f < 2; ++f) {
                int16_t out[320];
                EXPECT_EQ(speex_decode_int(decoder, &bits, out), 0);
                decoded.insert(decoded.end(), out, out + 320);
            }
        }
        speex_bits_destroy(&bits);
        speex_decoder_destroy(decoder);
        EXPECT_EQ(got.packets.back().dataSize, c.noisePacketBytes ? c.noisePacketBytes : c.packetBytes);

        // The reference: the same tone at 16 kHz (a 300 Hz sine at 0.4 scale).
        const double pi = std::acos(-1.0);
        double best = -1e9;
        for (int lag = 0; lag < 800; ++lag) {
            double signal = 0;
            double noise = 0;
            for (size_t i = 1600; i + lag < decoded.size() && i < 12000; ++i) {
                const double ref = 0.4 * 32767 * std::sin(2 * pi * 300 * double(i) / 16000);
                const double diff = double(decoded[i + lag]) - ref;
                signal += ref * ref;
                noise += diff * diff;
            }
            best = std::max(best, 10 * std::log10(signal / std::max(noise, 1.0)));
        }
        EXPECT_GE(best, c.minSnrDb) << "noise " << c.noiseSuppression << " quality " << c.quality << " vad " << c.vad;
        EXPECT_LE(best, c.maxSnrDb) << "noise " << c.noiseSuppression << " quality " << c.quality << " vad " << c.vad;
    }
    std::remove(wav.c_str());
}

// Through the capture thread: raw samples are kept while a listener wants
// them, up to the first capacity above 2,048,000 bytes; capture stops when
// the last consumer goes.
TEST(CoreMicrophone, CaptureThreadKeepsRawSamplesUpToTheCap)
{
    const std::string wav = soxWav("mic-long.wav", "synth 30 sine 440 vol 0.5");
    FileRun run(wav);
    CoreMicrophone& mic = run.device();
    mic.setRate(44);
    Listener listener(mic, run.clock, 0, true);
    mic.addConsumer(&listener);
    mic.updateCapture(false);
    ASSERT_TRUE(mic.capturing());
    EXPECT_TRUE(mic.sampleDataWanted());
    // The switch to 44 kHz takes the first frame; then 2048 samples a frame.
    const uint64_t frames = 44100 * 30 / 2048;
    // The source counts its frames from its open on the capture thread.
    for (int i = 0; i < 3000 && mic.activityLevel() < 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(mic.activityLevel(), 0);
    run.clock.advanceMillis(31000);
    for (int i = 0; i < 3000 && mic.framesCaptured() < frames; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(mic.framesCaptured(), frames);
    std::vector<int16_t> samples;
    double position = -1;
    ASSERT_TRUE(mic.takeSamples(samples, position));
    // 16384 bytes at first, doubled to 2,097,152: 1,048,576 samples kept.
    EXPECT_EQ(samples.size(), 1048576u);
    EXPECT_EQ(position, double(frames * 2048 - samples.size()));
    EXPECT_FALSE(mic.takeSamples(samples, position));

    mic.removeConsumer(&listener);
    mic.updateCapture(false);
    EXPECT_FALSE(mic.capturing());
    EXPECT_FALSE(mic.sampleDataWanted());
    EXPECT_EQ(mic.activityLevel(), -1);
    std::remove(wav.c_str());
}

TEST(CoreMicrophone, NoSourceFailsToOpenAndLeavesLevelMinusOne)
{
    FileRun run(scratchPath("missing.wav"));
    platform::MicrophoneSources::select({ platform::MicrophoneSourceKind::None, std::string() });
    CoreMicrophone& mic = run.device();
    Listener listener(mic, run.clock, 1, false);
    mic.addConsumer(&listener);
    EXPECT_FALSE(mic.beginCapture());
    mic.endCapture();
    mic.updateCapture(false);
    for (int i = 0; i < 400 && mic.capturing(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(mic.capturing());
    EXPECT_EQ(mic.activityLevel(), -1);
    mic.removeConsumer(&listener);
}

TEST(MicrophoneManager, ReenumerationKeepsKnownDevicesAndDropsUnusedOnes)
{
    FileRun run(scratchPath("unused.wav"));
    MicrophoneManager& manager = *run.manager;
    EXPECT_EQ(manager.count(), 1);
    EXPECT_EQ(manager.nameUtf8(0), "iOSMicrophone");
    EXPECT_EQ(manager.microphone(1, 50, false), nullptr);
    EXPECT_EQ(manager.microphone(-1, 50, false), nullptr);
    CoreMicrophone* first = manager.microphone(0, 80, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager.microphone(0, 50, false), first);
    EXPECT_EQ(first->gain(), 80);
    EXPECT_TRUE(first->useEchoSuppression());
    first->setRate(22);

    EXPECT_FALSE(manager.enumerated());
    manager.refreshDevices(50, false);
    EXPECT_TRUE(manager.enumerated());
    ASSERT_EQ(manager.devices().size(), 1u);
    EXPECT_EQ(manager.devices()[0], first);
    EXPECT_EQ(first->rate(), 22);
    EXPECT_EQ(first->index(), 0);
}

TEST(WavSamples, MalformedFilesAreRefusedWithAReason)
{
    auto wav = [](uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataBytes, size_t actual) {
        std::vector<uint8_t> b;
        auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
        auto u16 = [&](uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
        b.insert(b.end(), { 'R', 'I', 'F', 'F' });
        u32(uint32_t(36 + actual));
        b.insert(b.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
        u32(16);
        u16(tag);
        u16(channels);
        u32(rate);
        u32(rate * channels * 2);
        u16(uint16_t(channels * 2));
        u16(bits);
        b.insert(b.end(), { 'd', 'a', 't', 'a' });
        u32(dataBytes);
        for (size_t i = 0; i < actual; ++i)
            b.push_back(uint8_t(i * 37));
        return b;
    };
    const std::vector<uint8_t> header = wav(1, 1, 8000, 16, 0, 0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
        size_t samples;
    };
    const std::vector<Case> cases = {
        { "mono", wav(1, 1, 8000, 16, 100, 100), true, 50 },
        { "stereo mixed to mono", wav(1, 2, 8000, 16, 100, 100), true, 25 },
        { "data longer than the file", wav(1, 1, 8000, 16, 0x7FFFFFFF, 10), true, 5 },
        { "8-bit", wav(1, 1, 8000, 8, 100, 100), false, 0 },
        { "float", wav(3, 1, 8000, 16, 100, 100), false, 0 },
        { "no channels", wav(1, 0, 8000, 16, 100, 100), false, 0 },
        { "rate 0", wav(1, 1, 0, 16, 100, 100), false, 0 },
        { "cut in the header", std::vector<uint8_t>(header.begin(), header.begin() + 30), false, 0 },
        { "not RIFF", std::vector<uint8_t>(12, 'x'), false, 0 },
    };
    for (const Case& c : cases) {
        platform::WavSamples out;
        std::string reason;
        EXPECT_EQ(platform::readWavSamples(c.bytes.data(), c.bytes.size(), out, reason), c.ok) << c.what;
        EXPECT_EQ(out.samples.size(), c.samples) << c.what;
        EXPECT_EQ(reason.empty(), c.ok) << c.what;
    }
    // The stereo mix is the mean of the two channels.
    platform::WavSamples stereo;
    std::string reason;
    const std::vector<uint8_t> b = wav(1, 2, 8000, 16, 8, 8);
    ASSERT_TRUE(platform::readWavSamples(b.data(), b.size(), stereo, reason));
    const int16_t l = int16_t(b[44] | b[45] << 8);
    const int16_t r = int16_t(b[46] | b[47] << 8);
    EXPECT_EQ(stereo.samples[0], int16_t((l + r) / 2));
}

} // namespace
} // namespace media::test
