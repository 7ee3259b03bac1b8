#pragma once
// What the decoder host's tests, fuzz target and benchmark set a host up
// with: a holder that releases it, samples over real tags, the
// description of a stream that
// pulls pictures into the frame queue, and a stand-in audio decoder
// component that decodes linear PCM samples, a flags byte and then the
// PCM, into the host's pulls and counts what the host asks of it.

#include "media/stream/decode/MediaComponent.h"
#include "media/stream/decode/MediaEventSink.h"
#include "media/stream/decode/MediaFormat.h"
#include "media/stream/decode/VideoDecoderHost.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace media::stream::test {

struct HostRelease {
    void operator()(VideoDecoderHost* host) const { host->release(); }
};
using HostRef = std::unique_ptr<VideoDecoderHost, HostRelease>;
// Releases a component its test made.
struct ComponentRelease {
    void operator()(MediaComponent* component) const { component->release(); }
};

// A host with the PCM stand-in as its audio decoder (for the tests that
// count its reconfigurations and drains), or with the given factory.
HostRef makeHost(VideoDecoderHost::Threading threading, VideoDecoderHost::ComponentFactory audio = nullptr);
// A host decoding its audio through the stream's own audio component.
HostRef makeStreamAudioHost(VideoDecoderHost::Threading threading);

// A sample over a real tag of 'kind' at 'time' with 'payload'; null when
// the tag cannot hold the payload.
MediaSample* sampleOverTag(uint8_t kind, uint32_t time, uint32_t sampleClass, std::span<const uint8_t> payload,
    uint32_t headerBytes);

// Video 'video' (2048 none) and sound format 'audio' (2048 none), delivery mode 2.
MediaFormat hostDescription(int32_t video, int32_t audio, MediaEventSink* listener, PlatformDecoderProvider* provider,
    FrameAllocator* allocator = nullptr);

// Decodes linear PCM samples (a flags byte, then the PCM) into the pulls.
class PcmAudioComponent final : public MediaComponent {
public:
    static MediaComponent* make(void* owner);

    bool configure(const MediaFormat& input, MediaFormat* output) override;
    bool submit(MediaSample* sample, bool flag) override;
    bool outputFormat(const MediaFormat& input, MediaFormat* output) override;
    void endOfStream() override;
    void resetOutput(int32_t time) override;
    bool pullSamples(PcmRequest* request) override;

    // The last one made, for the test's look (null before the first).
    static std::atomic<PcmAudioComponent*> latest;
    std::atomic<int32_t> drains { 0 };
    std::atomic<int32_t> reconfigures { 0 };
    std::atomic<int32_t> pulls { 0 };

private:
    ~PcmAudioComponent() override;

    std::mutex m_lock;
    MediaEventSink* m_sink = nullptr;
    std::deque<uint8_t> m_pcm;
    int32_t m_time = 0;
};

}
