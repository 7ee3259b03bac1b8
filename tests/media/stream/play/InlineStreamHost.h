#pragma once
// What the playing-stream tests and benchmark run a stream with: the
// player clock, decoder hosts whose loops run inline at the step's fixed
// point (or on their own threads, with 'threads'), planar frames from a
// stream frame allocator (over 'factory', when given), the platform's
// decoders and the component's event sink when set, and every notice kept
// as a line "CODE[ DESCRIPTION]".

#include "media/stream/buffer/KmxTagQueue.h"
#include "media/stream/buffer/StreamStatus.h"
#include "media/stream/decode/AudioMediaComponent.h"
#include "media/stream/decode/StreamFrameAllocator.h"
#include "media/stream/decode/VideoDecoderHost.h"
#include "media/stream/play/DecoderSetUp.h"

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
        return new VideoDecoderHost(nullptr, AudioMediaComponent::make,
                                    threads ? VideoDecoderHost::Threading::Threads : VideoDecoderHost::Threading::Inline);
    }
    void postStatus(const std::string& code) override { lines.push_back(code); }
    FrameAllocator* frameAllocator() override { return &allocator; }
    PlatformDecoderProvider* decoderProvider() override { return provider; }
    MediaEventSink* eventSink() override { return sink; }
    void runPasses(MediaComponent* component) override
    {
        if (threads)
            return;
        auto* host = static_cast<VideoDecoderHost*>(component);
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
    PlatformDecoderProvider* provider = nullptr;
    MediaEventSink* sink = nullptr;
    std::vector<std::string> lines;
    std::recursive_mutex lock;
    StreamFrameAllocator allocator;
};

}
