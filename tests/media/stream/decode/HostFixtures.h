#pragma once
// What the decoder host tests feed a host and listen with: samples made
// from real tags, an audio component for linear PCM (the stream's audio
// decoder component is not built yet), and a listener that counts what it
// hears. Counters are atomics: the threaded tests read them while the
// host's loops write.

#include "media/stream/decode/MediaComponent.h"
#include "media/stream/decode/MediaEventSink.h"
#include "media/stream/decode/MediaFormat.h"
#include "media/stream/decode/MediaSample.h"
#include "platform/mediadecode/AvcDecoderComponent.h"
#include "tests/media/stream/decode/HostSetUp.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace media::stream::test {

// A sample over a real tag of 'kind' at 'time' with 'payload'.
MediaSample* tagSample(uint8_t kind, uint32_t time, uint32_t sampleClass, const std::vector<uint8_t>& payload, uint32_t headerBytes = 1);
MediaSample* videoFrame(uint32_t time, uint32_t sampleClass);
MediaSample* videoCodecChange(uint32_t time, int32_t codec);
// Linear PCM: a flags byte, then the bytes.
MediaSample* pcmSample(uint32_t time, uint32_t bytes, uint8_t value);
MediaSample* audioGap(uint32_t time);
MediaSample* audioFormatChange(uint32_t time, int32_t format, uint32_t rate, uint8_t channels, uint8_t bytesPerSample);

class RecordingSink final : public MediaEventSink {
public:
    void setDisplayMode(int32_t) override {}
    void drained(int32_t kind) override { (kind == kDrainedAudio ? drainedAudio : drainedVideo)++; }
    void sizeChanged(int32_t, int32_t) override {}
    void audioFormatChanged(int32_t rate, int32_t, int32_t) override { lastAudioRate = rate; }
    void failed(int32_t code) override
    {
        lastFailure = code;
        ++failures;
    }
    void event(int32_t) override {}
    void setValue(int32_t) override {}
    void outputDetached() override {}
    void requestRender() override {}
    void replayHistory() override {}
    void firstFrameRendered() override {}
    void setResyncEnabled(bool) override {}
    void outputReport(int32_t, int32_t) override { ++outputReports; }
    void decoderChanged() override { ++decoderChanges; }

    std::atomic<int32_t> drainedAudio { 0 };
    std::atomic<int32_t> drainedVideo { 0 };
    std::atomic<int32_t> lastAudioRate { 0 };
    std::atomic<int32_t> lastFailure { 0 };
    std::atomic<int32_t> failures { 0 };
    std::atomic<int32_t> outputReports { 0 };
    std::atomic<int32_t> decoderChanges { 0 };
};


// The stream's side of a host: its listener and its platform decoders.
struct Stream {
    RecordingSink listener;
    platform::AvcDecoderProvider provider;

    MediaFormat description(int32_t video, int32_t audio, FrameAllocator* allocator = nullptr)
    {
        return hostDescription(video, audio, &listener, &provider, allocator);
    }
};

// The current video decoder's description of itself; "none" without one.
std::string decoderText(VideoDecoderHost& host);

}
