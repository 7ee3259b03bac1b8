#pragma once
// Decoded audio between a decoder host's audio thread and the sound
// output: a fixed pool of fixed-size buffers that carry PCM, gaps (silence
// up to a time) and format changes in commit order. One buffer is always
// kept in reserve: acquire never hands out the last free one.
//
// The writer acquires a buffer, fills it and commits it as data, a gap or
// a format; the reader reads bytes with the time of their first byte. A
// format entry reaches the owner (its audioFormatChanged, with the rate,
// the channel count with the bytes a sample above it (count | bytes << 8,
// the word a format-change sample carries) and the entry's time) when the
// reader comes to it; that read hands out nothing.

#include <cstdint>
#include <mutex>
#include <vector>

namespace media::stream {

class MediaEventSink;

// The payload of a format change entry.
struct PcmFormat {
    uint32_t sampleRate = 0;
    uint8_t channels = 0;
    uint8_t bytesPerSample = 0;

    int64_t bytesPerSecond() const { return int64_t(sampleRate) * channels * bytesPerSample; }
};

class PcmBufferQueue {
public:
    static constexpr int32_t kDefaultBytesPerSecond = 176400;

    PcmBufferQueue(MediaEventSink* owner, uint32_t bufferSize, uint32_t bufferCount);
    ~PcmBufferQueue();
    PcmBufferQueue(const PcmBufferQueue&) = delete;
    PcmBufferQueue& operator=(const PcmBufferQueue&) = delete;

    // The free space of the buffer now held for writing, *out at its first
    // free byte; 0 and null when none can be had.
    uint32_t acquire(uint8_t** out);
    // Queues the acquired buffer with 'bytes' of PCM; 0 bytes keeps it for
    // the next acquire.
    void commitData(int32_t time, uint32_t bytes);
    // Queues silence from 'time' to the next entry's time.
    void commitGap(int32_t time);
    void commitFormat(int32_t time, const PcmFormat& format);
    // Up to 'length' bytes into 'destination'; *time is that of the first byte.
    uint32_t read(uint8_t* destination, uint32_t length, int32_t* time);
    // Drops everything but the newest format entry.
    void flush();

    void setBytesPerSecond(int32_t rate);
    int32_t bytesPerSecond() const;
    int32_t queuedBytes() const;
    uint32_t freeBuffers() const;
    uint32_t filledEntries() const;

private:
    enum Kind : uint32_t { kData = 0, kGap = 1, kFormat = 2 };
    struct Buffer {
        Kind kind = kData;
        int32_t time = 0;
        uint8_t* data = nullptr;
        uint32_t used = 0;
        uint32_t capacity = 0;
    };

    void toFreeList(Buffer* buffer);
    uint32_t readGap(Buffer& gap, uint8_t* destination, uint32_t length, int32_t* time, bool* usedUp);
    uint32_t readData(Buffer& data, uint8_t* destination, uint32_t length, int32_t* time, bool* usedUp);

    MediaEventSink* m_owner;
    int32_t m_queuedBytes = 0;
    int64_t m_freeBytes = 0;
    std::vector<Buffer*> m_free;
    std::vector<Buffer*> m_filled;   // commit order
    int64_t m_readOffset = 0;
    int32_t m_bytesPerSecond = kDefaultBytesPerSecond;
    Buffer* m_acquiredBuffer = nullptr;
    bool m_acquired = false;
    mutable std::mutex m_lock;
};

}
