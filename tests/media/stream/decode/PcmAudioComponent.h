#pragma once
// A stand-in audio decoder component for the decoder host's tests, fuzz
// target and benchmark (the stream's audio decoder component is not built
// yet): it decodes linear PCM samples, a flags byte and then the PCM, into
// the host's pulls.

#include "media/stream/decode/MediaComponent.h"
#include "media/stream/decode/MediaEventSink.h"
#include "media/stream/decode/MediaFormat.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

namespace media::stream::test {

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
