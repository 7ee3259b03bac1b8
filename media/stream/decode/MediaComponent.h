#pragma once
// The interface of every decoding stage of a stream: the decoder host's
// video and audio components and the platform decoders. The base class
// gives each operation its default; a bare instance is the placeholder a
// stream installs when no decoder takes its formats (its configure
// refuses, so set-up fails).
//
// Ownership: a component starts with one reference; the last release
// deletes it. A sample that submit accepts is the component's (it releases
// it); a refused one stays with the caller.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace media::stream {

class MediaSample;
struct DecodedFrame;
struct MediaFormat;

// What describeFormats fills: the formats a component lists and its capabilities.
// A lister fills each list up to its capacity and reports its full counts.
struct FormatLists {
    std::vector<int32_t> audioFormats;
    std::vector<int32_t> videoCodecs;
    uint32_t audioCapacity = 16;
    uint32_t videoCapacity = 16;
    uint32_t audioCount = 0;
    uint32_t videoCount = 0;
};
struct CapabilityRecord {
    int32_t audioMediaKind = 0;
    int32_t videoMediaKind = 0;
    uint8_t capabilities = 0;
};
// The statistics query: frames dropped and the frame rate.
struct ComponentStatistics {
    int32_t droppedFrames = 0;
    double frameRate = 0;
    int64_t audioQueueSpan = 0;   // ms a decoder host's queues hold
    int64_t videoQueueSpan = 0;
};
// A pull of decoded audio.
struct PcmRequest {
    uint8_t* buffer = nullptr;
    uint32_t capacity = 0;
    uint32_t written = 0;
    int32_t timestamp = 0;
};

class MediaComponent {
public:
    MediaComponent() = default;
    MediaComponent(const MediaComponent&) = delete;
    MediaComponent& operator=(const MediaComponent&) = delete;

    virtual void retain() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    virtual void release()
    {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int32_t refCount() const { return m_refCount.load(std::memory_order_relaxed); }

    virtual bool describeFormats(FormatLists*, CapabilityRecord*) { return true; }
    virtual bool configure(const MediaFormat&, MediaFormat*) { return false; }
    virtual bool submit(MediaSample*, bool) { return false; }
    virtual void queryStatistics(ComponentStatistics*) {}
    virtual void endOfStream() {}
    virtual void reservedOperation() {}
    virtual bool outputFormat(const MediaFormat&, MediaFormat*) { return false; }
    virtual bool setOptions(uint32_t) { return false; }
    virtual void resetOutput(int32_t) {}
    virtual int32_t outputQuery() { return 0; }
    virtual bool releaseHeldOutput() { return true; }
    // The picture due at the time; 'firstFrame': the first after a set-up
    // or seek is asked for, which is given even before it is due.
    virtual bool takeFrame(int32_t, DecodedFrame*, bool firstFrame = false) { (void)firstFrame; return false; }
    virtual void releaseFrame(DecodedFrame*) {}
    virtual bool pullSamples(PcmRequest*) { return false; }
    virtual int32_t auxiliaryQuery() { return 0; }
    virtual void holdOutput() {}
    virtual void setVolume(float) {}
    virtual void detachOutput() {}
    virtual void pictureSize(int32_t*, int32_t*) {}
    // The diagnostic text "path,codec,vendor,,"; false and nothing written when none.
    virtual bool describeDecoder(std::string*) { return false; }

protected:
    virtual ~MediaComponent() = default;

private:
    std::atomic<int32_t> m_refCount { 1 };
};

// The placeholder: every operation at its default.
inline MediaComponent* makePlaceholderComponent() { return new MediaComponent; }

}
