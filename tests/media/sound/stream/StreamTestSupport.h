#pragma once
// What the stream audio tests share: the format bytes, a run with a heap
// and a chosen back end on a manual clock, PCM tags cut from a sox sine
// (checked with sox --i), and readers of what a sink wrote.

#include "media/sound/stream/AudioStreamPlayer.h"

#include "base/Clock.h"
#include "gc/config/GCHeapConfig.h"
#include "gc/heap/GCHeap.h"
#include "platform/audioqueue/AudioBackEnd.h"
#include "platform/audioqueue/AudioCallLog.h"
#include "platform/audioqueue/AudioSession.h"
#include "tests/media/sound/MpegFixtures.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace media::test {

constexpr uint8_t kPcm44StereoLE = 0x3F;   // codec 3, 44100 Hz, 16-bit, stereo
constexpr uint8_t kG711Ulaw = 0x82;        // codec 8, 16-bit, mono (8 kHz)
constexpr uint8_t kSpeex = 0xB2;           // codec 11, 16-bit, mono (16 kHz)

// A heap (the output's callback runs in a heap enter frame), the chosen
// back end and the manual clock of the clocked sinks.
class StreamRun {
public:
    explicit StreamRun(const platform::AudioBackEndChoice& choice)
    {
        KKgc::GCHeapConfig config;
        config.hardLimitPages = KKgc::GCHeapConfig::kNoHardLimit;
        KKgc::GCHeap::init(config);
        platform::AudioBackEnd::select(choice);
        platform::AudioBackEnd::setClock(&clock);
        platform::AudioSession::reset();
        platform::AudioCallLog::clear();
    }
    ~StreamRun()
    {
        platform::AudioBackEnd::setClock(nullptr);
        platform::AudioBackEnd::select({});
        platform::AudioSession::reset();
        KKgc::GCHeap::destroy();
    }
    void advance(AudioStreamPlayer& p, int32_t ms, int32_t stepMs = 10)
    {
        for (int32_t t = 0; t < ms; t += stepMs) {
            clock.advanceMillis(uint64_t(stepMs));
            p.clockTick();
        }
    }
    base::ManualClock clock {1000000000ull};
};

struct Tag {
    std::vector<uint8_t> bytes;
    uint32_t timestamp = 0;
    StreamAudioTag view() const { return {bytes.empty() ? nullptr : bytes.data(), uint32_t(bytes.size()), timestamp}; }
};

inline Tag makeTag(uint8_t formatByte, const void* data, size_t length, uint32_t timestamp)
{
    Tag t;
    t.bytes.push_back(formatByte);
    const auto* p = static_cast<const uint8_t*>(data);
    t.bytes.insert(t.bytes.end(), p, p + length);
    t.timestamp = timestamp;
    return t;
}

// A 1 kHz sine from sox, 44.1 kHz stereo 16-bit, checked with sox --i.
inline std::vector<int16_t> soxSine(double seconds)
{
    const std::string path = scratchPath("stream-sine.wav");
    const std::string line = "sox -R -n -r 44100 -c 2 -b 16 " + path + " synth " + std::to_string(seconds) + " sine 1000 vol 0.5";
    EXPECT_EQ(qx::test::shell(line.c_str()), 0);
    FILE* info = qx::test::openToolOutput(("sox --i -r " + path + " && sox --i -c " + path).c_str(), "r");
    char text[64] = {};
    std::string answer;
    while (info && std::fgets(text, sizeof text, info))
        answer += text;
    if (info)
        qx::test::closeToolOutput(info);
    EXPECT_EQ(answer, "44100\n2\n");
    Bytes wav = readBytes(path);
    std::remove(path.c_str());
    std::vector<int16_t> samples;
    if (wav.size() > 44) {
        samples.resize((wav.size() - 44) / 2);
        std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
    }
    return samples;
}

inline std::vector<int16_t> wavData(const std::string& path)
{
    Bytes wav = readBytes(path);
    std::vector<int16_t> samples;
    if (wav.size() > 44) {
        samples.resize((wav.size() - 44) / 2);
        std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
    }
    return samples;
}

// Stereo frames that are not (0, 0).
inline std::vector<int16_t> withoutSilentFrames(const std::vector<int16_t>& s)
{
    std::vector<int16_t> out;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        if (s[i] || s[i + 1]) {
            out.push_back(s[i]);
            out.push_back(s[i + 1]);
        }
    return out;
}

// The sine as PCM tags of 'frames' frames each, stamped by their start.
inline std::vector<Tag> pcmTags(const std::vector<int16_t>& samples, size_t frames)
{
    std::vector<Tag> tags;
    for (size_t at = 0; at < samples.size() / 2; at += frames) {
        const size_t n = std::min(frames, samples.size() / 2 - at);
        tags.push_back(makeTag(kPcm44StereoLE, samples.data() + 2 * at, n * 4, uint32_t(at * 1000 / 44100)));
    }
    return tags;
}

} // namespace media::test
