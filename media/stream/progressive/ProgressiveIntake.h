#pragma once
// The intake of a progressive source: the downloaded chunks the main thread
// hands over wait in a queue (at most 64 MiB) until the worker writes them
// into the data source, which is chosen on the first chunk (a file above
// 1 GiB announced or when a file cache is preferred, else memory; a file
// that cannot be made falls back to memory). Chunks of 64 MiB or more, a
// full queue and every chunk of the memory store are written in place by
// the main thread. Then sniff() tells the container from the first bytes.
//
// Every entry point but queuedBytes() runs holding the owner's lock (taken
// once); the intake leaves it while it holds the shared data source's lock,
// never the other way round.

#include "media/stream/progressive/ProgressiveStatus.h"
#include "media/stream/progressive/StreamDataSource.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {
class CTFileManager;
}

namespace media::stream {

// What the intake asks of the progressive source that owns it.
class IntakeOwner {
public:
    // The MP4 reader's answer over the bytes held so far.
    enum class Mp4Probe { NotComplete, Malformed, NoPlayableSample, Ready };

    virtual ~IntakeOwner() = default;
    virtual std::recursive_mutex& ownLock() = 0;
    // Held while the data source is deleted (taken before ownLock()).
    virtual std::mutex& deletionLock() = 0;
    // Set and cleared under ownLock().
    virtual uint32_t& statusBits() = 0;
    virtual void wake() = 0;
    virtual void closeStream() = 0;
    // "NetStream.Play.StreamNotFound" (level error), now.
    virtual void reportStreamNotFound() = 0;
    // Free slots of the message ring (at least the chunks one drain moves).
    virtual uint32_t freeRingSlots() = 0;
    virtual bool stopRequested() = 0;
    // The stream is attached to a platform video surface.
    virtual bool onPlatformVideoSurface() = 0;
    // The hand-over to the platform player: the worker stops.
    virtual void handOver() = 0;
    // Reads the boxes from the start (the source is locked and positioned
    // by the caller) up to 'expectedTotal'.
    virtual Mp4Probe probeMp4(StreamDataSource& source, int64_t expectedTotal) = 0;
    virtual const platform::CTFileManager& fileManager() = 0;
};

class ProgressiveIntake {
public:
    // The queue's bound and the largest chunk it takes.
    static constexpr uint64_t kQueueLimit = 0x4000000;
    static constexpr uint32_t kLargestQueuedChunk = 0x3FFFFFF;
    // Announced totals above this go to a file.
    static constexpr int64_t kMemoryLimit = 0x40000000;

    ProgressiveIntake(IntakeOwner& owner, bool preferFileCache);
    ~ProgressiveIntake();
    ProgressiveIntake(const ProgressiveIntake&) = delete;
    ProgressiveIntake& operator=(const ProgressiveIntake&) = delete;

    // Main thread, for each chunk; null data (length 0) when the download
    // ended. Takes the owner's locks itself; once the worker was asked to
    // stop the bytes are dropped.
    void appendData(const uint8_t* data, uint32_t length, int64_t announcedTotal);
    // Owner's lock held: moves queued chunks into the data source; true when
    // chunks remain queued.
    bool drainQueue();
    // Owner's lock held, while the format is unknown.
    void sniff();
    // Read without a lock (memory statistics).
    uint64_t queuedBytes() const { return m_queuedBytes.load(std::memory_order_relaxed); }

    StreamDataSource* dataSource() const { return m_source.get(); }
    // Whether the store was opened, known without its lock (the owner's
    // lock is held where this is asked, and the order forbids taking the
    // store's lock then).
    bool sourceOpen() const { return m_source && m_sourceOpen; }
    // A local file's store replaces the chosen one (owner's lock held).
    void adoptDataSource(std::unique_ptr<StreamDataSource> source, bool fileBacked, bool opened);
    void markSourceOpened() { m_sourceOpen = true; }
    std::unique_ptr<StreamDataSource> releaseDataSource() { return std::move(m_source); }
    bool fileBacked() const { return m_fileBacked; }
    void setPreferFileCache() { m_preferFileCache = true; }
    // Drops the queued chunks (the owner's end).
    void clearQueue();

    DetectedFormat detectedFormat() const { return m_format; }
    bool sniffFinal() const { return m_sniffFinal; }
    // A new local file: the format is learnt again.
    void resetFormat();
    bool isKmx() const { return m_isKmx; }
    bool isMp4() const { return m_isMp4; }
    bool isPlaylist() const { return m_isPlaylist; }
    bool readError() const { return m_readError; }
    void clearReadError() { m_readError = false; }
    void setReadError() { m_readError = true; }

    int64_t expectedTotal() const { return m_expectedTotal; }
    int64_t storedLength() const { return m_storedLength; }
    bool downloadComplete() const { return m_downloadComplete; }
    // A new request: nothing announced, nothing stored.
    void restart();
    void setLocalFileLength(int64_t length);

private:
    struct IntakeNode {
        std::unique_ptr<uint8_t[]> data;   // null: the end of the download
        uint32_t length = 0;
    };
    // The store for a download announcing 'announcedTotal', opened (made
    // before it is shared, outside the owner's lock).
    std::unique_ptr<StreamDataSource> makeDataSource(int64_t announcedTotal, bool& fileBacked);
    // The end of the download: the real length replaces the expected one,
    // and end of data is flagged when the reader is already there. The
    // data source is locked; the owner's lock is not held.
    bool finishLength(bool& endReached);
    void writeChunk(const uint8_t* data, uint32_t length, bool& failed);

    IntakeOwner& m_owner;
    std::deque<IntakeNode> m_queue;
    std::atomic<uint64_t> m_queuedBytes { 0 };
    std::unique_ptr<StreamDataSource> m_source;
    bool m_fileBacked = false;
    bool m_sourceOpen = false;
    bool m_preferFileCache = false;
    int64_t m_expectedTotal = -1;
    int64_t m_storedLength = 0;
    bool m_downloadComplete = false;
    DetectedFormat m_format = DetectedFormat::Unknown;
    bool m_isKmx = false;
    bool m_isMp4 = false;
    bool m_isPlaylist = false;
    bool m_sniffFinal = false;
    bool m_readError = false;
};

} // namespace media::stream
