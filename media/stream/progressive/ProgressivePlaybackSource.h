#pragma once
// The engine of one stream's progressive playback (a KMX or MP4 file over
// HTTP or from a local path): it owns the intake and its data source, a
// worker that tells the container, reads it into a 256-entry message ring and
// seeks, and on the main thread moves messages from the ring into the
// stream's playback buffer while that wants more and raises the status
// events the worker flagged.
//
// Reference counted: the stream holds one reference and a status dispatch
// holds one while it runs; the last release deletes the source, which
// waits until its worker has ended (however long) before freeing what the
// worker uses. With Threading::Inline there is no thread: runPass() does
// one worker pass on the caller's thread (deterministic runs and tests).
//
// Lock order: the playback buffer's lock, then the source's own lock; a
// data source's lock may be held when the own lock is taken, never the
// other way round.

#include "media/stream/progressive/KmxProgressiveReader.h"
#include "media/stream/progressive/Mp4ProgressiveReader.h"
#include "media/stream/progressive/ProgressiveIntake.h"
#include "media/stream/progressive/ProgressiveStreamHost.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace platform {
class CTFileManager;
class TSafeThread;
} // namespace platform

namespace media::stream {

class ProgressivePlaybackSource final : private IntakeOwner {
public:
    enum class Threading { Worker, Inline };
    static constexpr size_t kRingSize = 256;
    // The least a progressive stream buffers before it stops taking messages.
    static constexpr uint32_t kMinimumBufferMs = 2000;
    static constexpr int kLocalFileRetryMs = 50;

    ProgressivePlaybackSource(ProgressiveStreamHost& stream, int contentVersion,
        Threading threading = Threading::Worker);

    void retain() { m_references.fetch_add(1, std::memory_order_relaxed); }
    void release();

    // Main thread.
    void appendData(const uint8_t* data, uint32_t length, int64_t announcedTotal)
    {
        m_intake.appendData(data, length, announcedTotal);
    }
    // Plays 'url' from its local file (a file: or app: URL), or waits for
    // the download of a network URL to make a data source. Returns 1.
    int requestLocalFile(const std::string& url);
    // The stream's progressive controller's seek (target in ms).
    void requestSeek(uint32_t targetMs);
    void processStatus();
    // processStatus of a metadata-only load: the ring's data messages go
    // to the stream, the rest is dropped, and an empty data message at
    // time 0 follows the data before the first later media message (or
    // at the end of a file of data alone). Of the statuses only the
    // failures are raised.
    void deliverDataOnly();
    void clearRing();
    // Both threads.
    void wake();
    uint64_t queuedBytes() const { return m_intake.queuedBytes(); }

    // Inline threading: one worker pass; false once the worker has stopped.
    // 'again' when the next pass has work at once.
    bool runPass();
    bool runPass(bool& again);

    // For tests and the stream's statistics.
    uint32_t statusBitsNow();
    size_t ringCount();
    DetectedFormat detectedFormat();
    const KmxProgressiveReader& kmxReader() const { return m_kmx; }
    const Mp4ProgressiveReader& mp4Reader() const { return m_mp4; }
    int contentVersion() const { return m_version; }

private:
    ~ProgressivePlaybackSource() override;

    // IntakeOwner
    std::recursive_mutex& ownLock() override { return m_lock; }
    std::mutex& deletionLock() override { return m_sourceDeletion; }
    uint32_t& statusBits() override { return m_bits; }
    void closeStream() override;
    void reportStreamNotFound() override;
    uint32_t freeRingSlots() override;
    bool stopRequested() override { return m_stop.load(); }
    bool onPlatformVideoSurface() override { return m_stream.platformVideoSurface(); }
    void handOver() override;
    Mp4Probe probeMp4(StreamDataSource& source, int64_t expectedTotal) override;
    const platform::CTFileManager& fileManager() override;

    // Returns whether the source is still referenced after the dispatch.
    bool postStatus(const char* code, const char* level, const std::string& details = std::string());
    void deliverTags();
    void deliverRingData();
    static std::unique_ptr<KmxTag> emptyDataMarker();
    // Worker, own lock held: 1 when the pass ends here.
    int openLocalFile();
    void performSeek(KmxPass& pass);
    void workerLoop();
    // One pass; 'again' when the next pass should start at once.
    bool pass(bool& again);
    void pushRing(std::unique_ptr<KmxTag> tag);
    std::unique_ptr<KmxTag> popRing();
    void waitForWork();
    // The reader of the detected format produces one message.
    void produce(std::unique_lock<std::recursive_mutex>& hold, KmxPass& state);

    ProgressiveStreamHost& m_stream;
    const int m_version;
    const Threading m_threading;
    std::atomic<int32_t> m_references { 1 };
    std::recursive_mutex m_lock;
    // Guards the deletion of the data source.
    std::mutex m_sourceDeletion;
    uint32_t m_bits = 0;
    uint32_t m_seekTarget = 0;
    std::string m_url;
    ProgressiveIntake m_intake;
    KmxProgressiveReader m_kmx;
    Mp4ProgressiveReader m_mp4;
    std::unique_ptr<platform::CTFileManager> m_files;
    std::array<std::unique_ptr<KmxTag>, kRingSize> m_ring;
    uint8_t m_write = 0;
    uint8_t m_read = 0;
    bool m_deliveredEmptyMarker = false;
    // A store refused a write: the main thread closes the stream.
    bool m_closeRequested = false;
    // The last reachable keyframe's time of a failed seek.
    uint32_t m_invalidSeekTime = 0;
    bool m_notFoundRaisedForRequest = false;
    std::atomic<bool> m_stop { false };
    std::mutex m_eventLock;
    std::condition_variable m_event;
    bool m_signalled = false;
    std::unique_ptr<platform::TSafeThread> m_worker;
};

} // namespace media::stream
