#pragma once
// What a stream hands to a media component: a reference-counted record
// that points into a tag's payload (and owns the tag), or carries a marker,
// a format change or an owned block of decoded audio. Components keep
// samples on their own threads, so the count is atomic.
//
// Invariants: the count starts at 1; the last release deletes the owner
// tag (or, for a decoded-audio sample without one, its buffer) exactly
// once, then the sample. 'data' points into whichever of the two exists,
// or is null.

#include <atomic>
#include <cstdint>
#include <memory>

namespace media::stream {

class KmxTag;

class MediaSample {
public:
    // Kinds; data messages keep their tag kind.
    static constexpr uint32_t kAudio = 8;
    static constexpr uint32_t kVideo = 9;
    static constexpr uint32_t kEndOfAudio = 10;   // an empty audio tag or a gap filler
    static constexpr uint32_t kAudioFormatChange = 11;
    static constexpr uint32_t kVideoFormatChange = 12;

    // Classes.
    static constexpr uint32_t kOtherClass = 0;
    static constexpr uint32_t kKeyframe = 1;
    static constexpr uint32_t kInterFrame = 2;
    static constexpr uint32_t kDisposableFrame = 3;
    static constexpr uint32_t kConfiguration = 4;

    // A sample over a tag's payload; the sample owns the tag. Kind,
    // timestamp and length come from the tag.
    static MediaSample* fromTag(std::unique_ptr<KmxTag> tag, uint32_t sampleClass, uint32_t codec);
    // A sample owning 'length' bytes of decoded audio (kind 8).
    static MediaSample* decodedAudio(uint32_t timestamp, std::unique_ptr<uint8_t[]> bytes, uint32_t length, bool pcm);
    // A sample without data: a marker or a format change.
    static MediaSample* marker(uint32_t kind, uint32_t timestamp);

    MediaSample(const MediaSample&) = delete;
    MediaSample& operator=(const MediaSample&) = delete;

    void retain() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    void release();
    int32_t refCount() const { return m_refCount.load(std::memory_order_relaxed); }

    // With an owner tag: its timestamp plus, for an AVC video tag (codec 7,
    // at least 2 bytes), the signed 24-bit composition offset of payload
    // bytes 2 to 4; without one, 'timestamp'.
    virtual int64_t compositionTime() const;

    const KmxTag* owner() const { return m_owner.get(); }

    uint32_t kind = 0;
    uint32_t timestamp = 0;
    uint32_t length = 0;
    uint32_t sampleClass = kOtherClass;
    const uint8_t* data = nullptr;
    // Audio 1, AAC and format 13 2, video 1, AVC 5, markers 0; the new
    // sample rate of an audio format change. Video components read it as
    // the count of payload bytes before the codec data.
    uint32_t codec = 0;
    // The new channel and sample-size word of an audio format change: the
    // channel count in bits 0-7, the bytes per sample in bits 8-15.
    uint32_t channels = 0;
    uint32_t videoCodecId = 0;    // the new codec of a video format change
    uint32_t audioFormat = 0;     // the new sound format (times 16) of an audio format change
    bool pcm = false;             // decoded audio whose data starts with a KMX audio flags byte

protected:
    MediaSample() = default;
    virtual ~MediaSample();

private:
    std::atomic<int32_t> m_refCount { 1 };
    std::unique_ptr<KmxTag> m_owner;
    std::unique_ptr<uint8_t[]> m_ownedData;
};

// Releases the reference a holder keeps when it goes out of scope.
struct MediaSampleReleaser {
    void operator()(MediaSample* sample) const
    {
        if (sample)
            sample->release();
    }
};
using MediaSampleRef = std::unique_ptr<MediaSample, MediaSampleReleaser>;

}
