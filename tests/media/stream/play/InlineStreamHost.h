#pragma once
// What the playing-stream tests and benchmark run a stream with: the
// player clock, decoder hosts whose loops run inline at the step's fixed
// point (or on their own threads, with 'threads'), planar frames from a
// stream frame allocator (over 'factory', when given), the platform's
// decoders and the component's event sink when set, and every notice kept
// as a line "CODE[ DESCRIPTION]". With 'rawPcmOnly' the host takes raw PCM
// audio alone.

#include "media/stream/buffer/KmxTagQueue.h"
#include "media/stream/buffer/StreamStatus.h"
#include "media/stream/decode/AudioMediaComponent.h"
#include "media/stream/decode/StreamFrameAllocator.h"
#include "media/stream/decode/VideoDecoderHost.h"
#include "media/stream/play/DecoderSetUp.h"
#include "tests/media/stream/play/RawPcmComponent.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace media::stream::test {

class InlineStreamHost final : public StreamPlayHost, public DecodingHost, public StreamStatusTarget {
public:
    explicit InlineStreamHost(FrameSurfaceFactory* factory = nullptr) : allocator(lock, nullptr, factory, false) { }

    uint32_t playerTime() const override { return clock; }
    void dispatchDataTag(std::unique_ptr<KmxTag>) override { }
    MediaComponent* makeDecoderHost() override
    {
        auto* host = new VideoDecoderHost(nullptr, AudioMediaComponent::make,
                                          threads ? VideoDecoderHost::Threading::Threads : VideoDecoderHost::Threading::Inline);
        return rawPcmOnly ? static_cast<MediaComponent*>(new RawPcmComponent(host)) : host;
    }
    void postStatus(const std::string& code) override { lines.push_back(code); }
    FrameAllocator* frameAllocator() override { return &allocator; }
    PlatformDecoderProvider* decoderProvider() override { return provider; }
    MediaEventSink* eventSink() override { return sink; }
    void runPasses(MediaComponent* component) override
    {
        if (threads)
            return;
        auto* host = rawPcmOnly ? static_cast<RawPcmComponent*>(component)->inner() : static_cast<VideoDecoderHost*>(component);
        host->runAudioPass();
        host->runVideoPass();
    }
    bool dispatchStatus(const StreamStatus& status) override
    {
        lines.push_back(status.code + (status.description ? " " + *status.description : ""));
        return true;
    }

    uint32_t clock = 0;
    bool threads = false;
    // The component takes raw PCM audio only (a RawPcmComponent).
    bool rawPcmOnly = false;
    PlatformDecoderProvider* provider = nullptr;
    MediaEventSink* sink = nullptr;
    std::vector<std::string> lines;
    std::recursive_mutex lock;
    StreamFrameAllocator allocator;
};

}
