#pragma once
// A file stream whose file work runs on a worker thread of its own: the
// worker opens the file, reads ahead into memory (up to readAhead bytes
// past the position) and writes the queued data, while script calls only
// touch memory. What the worker did comes back as one delivery message at
// a time, which dispatches "ioError", "progress", "outputProgress",
// "complete" and "close" on the owner, in that order.
//
// The main thread and the worker share every field below the lock under
// one recursive mutex with one condition variable; the worker never holds
// the lock during file I/O, and sleeps on the condition when it has
// nothing to do or when three reports of one kind in a row are still
// undelivered. Reads never wait: bytes not yet read ahead raise EOFError
// 2030 at once.
//
// While results are due (a delivery queued, writes queued, the file still
// opening, a close asked for by a "close" listener, or reading ahead for a
// listener) the stream holds its owner as a root of the collector, so an
// unreferenced FileStream still hears its events; otherwise it lets go.
// After the owner lets the stream go (a new open, the owner's end, the
// player's end) no event is sent; with less than 2000 ms left of the
// player's teardown the worker also drops the writes still queued.

#include "net/bytestreams/ByteChunkStream.h"
#include "platform/threads/TSafeThread.h"
#include "storage/files/script/FileStreamBase.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
class CTFileHandle;
}

namespace KKgc {
template<class Object> class ObjectHold;
}

namespace coreplayer {

class AsyncFileStream final : public FileStreamBase {
public:
    // Error id when the worker cannot be started.
    static constexpr int32_t kNoResources = 3005;

    // 'root' is the sandbox the worker's own file layer opens 'path' in.
    AsyncFileStream(CorePlayer* player, qorex::OxmCore* core, qorex::FileStreamObject* owner, uint32_t mode,
                    std::string root, std::string path);
    ~AsyncFileStream() override;

    // Starts the worker; when it cannot run, "ioError" 3005 is queued.
    void start(uint64_t readAhead);

    // The bytes read ahead.
    uint32_t available() override;
    // EOFError 2030 unless 'count' bytes are read ahead.
    void read(void* destination, uint32_t count) override;
    // Queued for the worker.
    void write(const void* source, uint32_t count) override;
    uint64_t position() override;
    // IllegalOperationError 2037 in append mode.
    void seek(uint64_t position) override;
    // Marks a cut at the position, made when the worker reaches it.
    void truncate() override;
    void close() override;
    void listenersChanged() override;
    void setReadAhead(uint64_t bytes) override;

    // The player's teardown: no more events; with less than 2000 ms left
    // the worker stops before the queued writes.
    void requestShutdown(int64_t remainingMs, int64_t totalMs) override;
    void abort() override;

    // The delivery message's work.
    void deliver();
    // The worker sleeps until woken: it has nothing to do (the read-ahead
    // is met, no write is queued) or waits for its reports to be delivered.
    bool workerAsleep();

private:
    struct WriteChunk {
        uint64_t offset = 0;
        std::vector<uint8_t> bytes;
        bool truncateAfter = false;
    };
    enum class Report { Progress, OutputProgress };

    void closeQuietly() override { close(); }
    void ended() override;

    bool readsFile() const { return m_workMode & filemode::kRead; }
    bool writesFile() const { return m_workMode & filemode::kWrite; }
    bool appendsToFile() const { return m_workMode & filemode::kAppend; }
    bool updates() const { return readsFile() && writesFile(); }
    bool readAheadSatisfied() const;
    // Queues one delivery message unless one is queued (under the lock).
    void post();
    // Holds or lets go of the owner (under the lock, main thread).
    void updateHold();
    void queueWrite(const uint8_t* bytes, uint32_t count, uint64_t offset, bool truncateAfter);

    // ---- The worker ----
    void run();
    // The loop after a successful open; answers the error id that ended it (0 none).
    int32_t serve(platform::CTFileHandle& handle);
    // Waits until the pending report of this kind was delivered, or sets it.
    void report(std::unique_lock<std::recursive_mutex>& hold, Report kind, int& unanswered);

    const uint32_t m_workMode;
    const std::string m_root;
    const std::string m_path;
    std::unique_ptr<KKgc::ObjectHold<qorex::FileStreamObject>> m_hold;

    std::recursive_mutex m_lock;
    std::condition_variable_any m_wakeup;
    qnet::ByteChunkStream m_readBuffer;
    std::deque<WriteChunk> m_writeQueue;
    uint64_t m_bytesWritten = 0;
    uint64_t m_bytesPending = 0;
    bool m_closeRequested = false;
    bool m_atEnd = false;
    bool m_readEnabled = false;
    bool m_opening = false;
    uint64_t m_position = 0;
    uint64_t m_readAhead = ~uint64_t(0);
    bool m_messagePending = false;
    bool m_workerWaiting = false;
    bool m_workerIdle = false;
    bool m_released = false;
    bool m_abort = false;
    bool m_progressPending = false;
    bool m_closePending = false;
    bool m_completePending = false;
    bool m_outputProgressPending = false;
    int32_t m_errorId = 0;
    uint64_t m_fileSize = 0;

    platform::TSafeThread m_thread;
};

} // namespace coreplayer
