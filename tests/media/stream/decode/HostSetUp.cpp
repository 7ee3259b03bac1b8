/*
 * Sets up hosts, stream descriptions and tag-backed samples, and implements an audio component
 * that passes PCM through undecoded. Its submit strips the flags byte and queues the rest, and
 * pullSamples takes bytes off the front while advancing a millisecond clock. The queue, clock and
 * sink share one mutex, while the counters are atomics that can be read without it.
 */
#include "tests/media/stream/decode/HostSetUp.h"

#include "media/stream/decode/AudioMediaComponent.h"
#include "media/stream/decode/MediaSample.h"
#include "media/stream/tags/KmxTag.h"

#include <algorithm>

namespace media::stream::test {

HostRef makeHost(VideoDecoderHost::Threading threading, VideoDecoderHost::ComponentFactory audio)
{
    return HostRef(new VideoDecoderHost(nullptr, audio ? audio : PcmAudioComponent::make, threading));
}

HostRef makeStreamAudioHost(VideoDecoderHost::Threading threading)
{
    return makeHost(threading, AudioMediaComponent::make);
}

MediaSample* sampleOverTag(uint8_t kind, uint32_t time, uint32_t sampleClass, std::span<const uint8_t> payload,
    uint32_t headerBytes)
{
    auto tag = std::make_unique<KmxTag>(uint32_t(payload.size()));
    tag->setKind(kind);
    // An empty payload skips the append and still yields a sample. When the append fails, the
    // unique_ptr frees the tag on return.
    if (!payload.empty() && !tag->append(payload.data(), uint32_t(payload.size())))
        return nullptr;
    tag->setTimestamp(time);
    return MediaSample::fromTag(std::move(tag), sampleClass, headerBytes);
}

MediaFormat hostDescription(int32_t video, int32_t audio, MediaEventSink* listener, PlatformDecoderProvider* provider,
    FrameAllocator* allocator)
{
    MediaFormat d;
    d.codecId = video;
    d.outputKind = audio;
    d.mediaKind = 2;
    d.eventSink = listener;
    d.decoderProvider = provider;
    d.allocator = allocator;
    return d;
}

std::atomic<PcmAudioComponent*> PcmAudioComponent::latest { nullptr };

MediaComponent* PcmAudioComponent::make(void*)
{
    auto* component = new PcmAudioComponent;
    latest = component;
    return component;
}

PcmAudioComponent::~PcmAudioComponent()
{
    // A failed exchange overwrites its expected value, hence the local copy. The pointer is
    // cleared only if it still names this object, so destroying an older component leaves a newer
    // one visible.
    PcmAudioComponent* self = this;
    latest.compare_exchange_strong(self, nullptr);
}

bool PcmAudioComponent::configure(const MediaFormat& input, MediaFormat* output)
{
    std::lock_guard<std::mutex> held(m_lock);
    m_sink = input.eventSink;
    if (output) {
        // 44100 * 2 * 2 gives the 176400 bytes per second that pullSamples divides by; change them
        // together.
        output->sampleRate = 44100;
        output->channelCount = 2;
        output->bytesPerSample = 2;
    }
    return input.codecId == kNoVideo;
}

bool PcmAudioComponent::outputFormat(const MediaFormat&, MediaFormat*)
{
    ++reconfigures;
    return true;
}

bool PcmAudioComponent::submit(MediaSample* sample, bool)
{
    std::lock_guard<std::mutex> held(m_lock);
    if (sample->kind == MediaSample::kAudio && sample->data && sample->length > 1) {
        // Only a sample that arrives at an empty queue sets the clock. Later ones are taken to
        // follow on without a gap, and their timestamps are ignored.
        if (m_pcm.empty())
            m_time = int32_t(sample->timestamp);
        m_pcm.insert(m_pcm.end(), sample->data + 1, sample->data + sample->length);
    }
    sample->release();
    return true;
}

void PcmAudioComponent::endOfStream()
{
    ++drains;
    std::lock_guard<std::mutex> held(m_lock);
    // Reported at once, even with PCM still queued, and with the mutex held: a listener that
    // called back into a locking method here would deadlock.
    if (m_sink)
        m_sink->drained(MediaEventSink::kDrainedAudio);
}

void PcmAudioComponent::resetOutput(int32_t time)
{
    std::lock_guard<std::mutex> held(m_lock);
    m_pcm.clear();
    m_time = time;
}

bool PcmAudioComponent::pullSamples(PcmRequest* request)
{
    ++pulls;
    std::lock_guard<std::mutex> held(m_lock);
    const uint32_t n = uint32_t(std::min<size_t>(request->capacity, m_pcm.size()));
    std::copy_n(m_pcm.begin(), n, request->buffer);
    m_pcm.erase(m_pcm.begin(), m_pcm.begin() + n);
    request->written = n;
    // The request gets the time of its first byte, before the clock moves on. 17640 bytes advance
    // it by 100 ms, and fractions are cut off, so 100 bytes add 0. An empty queue writes 0 bytes
    // and returns false.
    request->timestamp = m_time;
    m_time += int32_t(uint64_t(n) * 1000 / 176400);
    return n > 0;
}

}
