/*
 * Runs file work on a worker thread and hands its results to script on the main thread. start
 * launches run, which opens the file and stays in serve, taking chunks from the write queue and
 * filling the read buffer. The worker records results as pending flags and posts a message;
 * deliver collects the flags under the lock, dispatches the events without it, then wakes a worker
 * that waits for delivery. The position belongs to script, and the first byte in the read buffer
 * is the byte at that position.
 */
#include "storage/files/script/AsyncFileStream.h"

#include "gc/roots/ObjectHold.h"
#include "platform/files/CTFileHandle.h"
#include "platform/files/CTFileManager.h"
#include "platform/files/FileErrors.h"
#include "player/core/async/NetworkASyncMessageImpl.h"
#include "player/events/helpers/EventHelpers.h"
#include "storage/files/script/FileStreamNatives.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <algorithm>
#include <limits>

namespace coreplayer {

namespace {

constexpr uint32_t kReadBytes = 8192;
constexpr uint32_t kWriteBytes = 65536;
constexpr size_t kChunkJoinBytes = 8192;
// The read-ahead limits below this are counted; from it on they are unlimited.
constexpr uint64_t kCountedLimit = uint64_t(1) << 32;
// What the read buffer holds at most, whatever the read-ahead (its offsets are 32-bit).
constexpr uint64_t kBufferCap = uint64_t(1) << 31;
// From the fourth undelivered report of one kind in a row the worker waits.
constexpr int kReportsBeforeWaiting = 3;
// Less than this much of the teardown left: the queued writes are dropped.
constexpr int64_t kAbortBelowMs = 2000;

class DeliveryMessage final : public NetworkASyncMessageImpl {
public:
    DeliveryMessage() : NetworkASyncMessageImpl(0) { }
    // The cast is valid only for messages posted by an AsyncFileStream, as post does.
    void run(ASyncObject* target) override { static_cast<AsyncFileStream*>(target)->deliver(); }
};

} // namespace

// The owner as a root of the collector: a range root over one pointer.
AsyncFileStream::AsyncFileStream(CorePlayer* player, qorex::OxmCore* core, qorex::FileStreamObject* owner, uint32_t mode,
                                 std::string root, std::string path)
    : FileStreamBase(player, core, owner, mode)
    , m_workMode(mode)
    , m_root(std::move(root))
    , m_path(std::move(path))
    , m_thread(platform::ThreadType::Untyped, platform::TSafeThread::HeapGuard::None)
{
}

AsyncFileStream::~AsyncFileStream()
{
    {
        std::lock_guard hold(m_lock);
        m_released = m_abort = true;
        m_wakeup.notify_all();
    }
    // Joined outside the lock: the worker needs the lock to see the flags, so joining while
    // holding it would deadlock. The join also keeps the members alive until the worker has left
    // them.
    m_thread.join();
}

// Tested before each read, so the buffer can pass the limit by part of one read: with a limit of
// 10000, full reads of 8192 bytes stop at 16384. A limit of 0 is met at once and nothing is read
// ahead.
bool AsyncFileStream::readAheadSatisfied() const
{
    uint64_t buffered = m_readBuffer.available();
    return buffered >= kBufferCap || (m_readAhead < kCountedLimit && buffered >= m_readAhead);
}

void AsyncFileStream::start(uint64_t readAhead)
{
    setIdle(false);
    std::lock_guard hold(m_lock);
    m_readAhead = readAhead;
    // Set before updateHold, so that the owner is already held while the file opens. The worker
    // may open the file meanwhile, but it cannot publish the outcome until this lock is released.
    m_opening = true;
    if (updates())
        post();
    updateHold();
    if (!m_thread.start([this](platform::TSafeThread&) { run(); }, "file stream")) {
        m_opening = false;
        m_errorId = kNoResources;
        post();
        // run ends by setting the stream idle; without a worker that has to happen here.
        setIdle(true);
    }
}

void AsyncFileStream::post()
{
    if (m_messagePending)
        return;
    m_messagePending = true;
    postMessage(new DeliveryMessage());
}

// The worker never calls this. What it changes, such as an emptied queue or a reached end, takes
// effect on the hold through the call at the end of deliver.
void AsyncFileStream::updateHold()
{
    qorex::FileStreamObject* owner = this->owner();
    bool keep = false;
    if (owner && !finished()) {
        keep = m_messagePending || !m_writeQueue.empty() || m_opening;
        keep = keep || (owner->hasCloseListener() && (m_closeRequested || m_closePending));
        keep = keep ||
            ((owner->hasIoErrorListener() || owner->hasProgressListener() || owner->hasCompleteListener()) && readsFile() &&
             !m_atEnd && !readAheadSatisfied());
    }
    if (!keep)
        m_hold.reset();
    else if (!m_hold || m_hold->object() != owner)
        m_hold = std::make_unique<KKgc::ObjectHold<qorex::FileStreamObject>>(owner);
}

// ---- The main thread's operations ----

uint32_t AsyncFileStream::available()
{
    std::lock_guard hold(m_lock);
    return m_readBuffer.available();
}

// This is script's position, not the file handle's: it moves as soon as a write is queued, before
// the worker has written anything. Writes in append mode leave it as it is.
uint64_t AsyncFileStream::position()
{
    std::lock_guard hold(m_lock);
    return m_position;
}

void AsyncFileStream::read(void* destination, uint32_t count)
{
    std::unique_lock hold(m_lock);
    uint32_t buffered = m_readBuffer.available();
    if (buffered < count) {
        // The lock is given up before the error is raised. The code below relies on the throw not
        // returning, since it reads without the lock otherwise.
        hold.unlock();
        throwEOFError();
    }
    m_readBuffer.read(destination, count, false);
    m_position += count;
    // Wakes the worker only when this read takes the buffer from at or above the limit to below
    // it: with a limit of 10000, going from 12000 to 9000 bytes wakes it, going on to 6000 does
    // not.
    if (m_readAhead < kCountedLimit && buffered >= m_readAhead && m_readBuffer.available() < m_readAhead)
        m_wakeup.notify_all();
}

void AsyncFileStream::queueWrite(const uint8_t* bytes, uint32_t count, uint64_t offset, bool truncateAfter)
{
    bool appending = appends();
    if (!m_writeQueue.empty()) {
        WriteChunk& tail = m_writeQueue.back();
        bool continues = appending || offset == tail.offset + tail.bytes.size();
        // Small adjoining writes are gathered into one chunk: a tail at offset 100 with 20 bytes
        // takes a write at 120. The size test looks at the tail before joining, so a chunk can
        // grow past 8192 bytes. A tail marked for truncation is never extended, because the cut
        // would then fall after the new bytes.
        if (!tail.truncateAfter && !truncateAfter && continues && tail.bytes.size() <= kChunkJoinBytes) {
            tail.bytes.insert(tail.bytes.end(), bytes, bytes + count);
            return;
        }
    }
    WriteChunk chunk;
    chunk.offset = offset;
    chunk.bytes.assign(bytes, bytes + count);
    chunk.truncateAfter = truncateAfter;
    m_writeQueue.push_back(std::move(chunk));
}

void AsyncFileStream::write(const void* source, uint32_t count)
{
    if (count == 0)
        return;
    std::lock_guard hold(m_lock);
    bool wasEmpty = m_writeQueue.empty();
    auto* bytes = static_cast<const uint8_t*>(source);
    if (appends()) {
        queueWrite(bytes, count, 0, false);
    } else {
        // The written bytes replace the ones read ahead at the same place, so as many are dropped
        // from the buffer to keep its front at the position. At position 100 with 50 bytes
        // buffered, a write of 20 leaves position 120 and 30 bytes.
        uint32_t buffered = m_readBuffer.available();
        if (buffered <= count)
            m_readBuffer.reset();
        else
            m_readBuffer.skip(count);
        queueWrite(bytes, count, m_position, false);
        m_position += count;
    }
    // m_bytesWritten totals what script has queued, while m_bytesPending falls as the worker
    // writes. After 100000 queued bytes and one piece of 65536, "outputProgress" carries 34464 and
    // 100000.
    m_bytesWritten += count;
    m_bytesPending += count;
    if (wasEmpty)
        m_wakeup.notify_all();
    updateHold();
}

void AsyncFileStream::seek(uint64_t position)
{
    if (appends())
        throwIllegalOperation();
    std::lock_guard hold(m_lock);
    uint32_t buffered = m_readBuffer.available();
    // Only a forward seek that ends inside the buffer keeps the rest of it. At position 100 with
    // 50 bytes buffered, seeking to 120 keeps 30, while 90, 100 or 150 empties the buffer and the
    // worker reads again from there.
    if (position > m_position && position - m_position < buffered) {
        m_readBuffer.skip(uint32_t(position - m_position));
        m_progressPending = true;
        post();
    } else {
        m_readBuffer.reset();
    }
    // Clearing the end lets the worker read again from the new position, and "complete" can then
    // come once more.
    m_atEnd = false;
    m_completePending = false;
    m_position = position;
    m_wakeup.notify_all();
    if (updates())
        post();
    updateHold();
}

void AsyncFileStream::truncate()
{
    std::lock_guard hold(m_lock);
    if (!m_writeQueue.empty()) {
        WriteChunk& tail = m_writeQueue.back();
        // When the last queued chunk ends exactly at the position, the cut is attached to it and
        // needs no chunk of its own.
        if (tail.offset + tail.bytes.size() == m_position) {
            tail.truncateAfter = true;
            return;
        }
    }
    queueWrite(nullptr, 0, m_position, true);
}

void AsyncFileStream::close()
{
    {
        std::lock_guard hold(m_lock);
        m_closeRequested = true;
        m_wakeup.notify_all();
        updateHold();
    }
    // deliver does nothing without an owner, so the finishing that a closing delivery would do is
    // done here.
    if (!owner())
        setFinished();
    markClosed();
}

void AsyncFileStream::listenersChanged()
{
    std::lock_guard hold(m_lock);
    updateHold();
}

void AsyncFileStream::setReadAhead(uint64_t bytes)
{
    std::lock_guard hold(m_lock);
    m_readAhead = bytes;
    m_wakeup.notify_all();
}

void AsyncFileStream::ended()
{
    std::lock_guard hold(m_lock);
    // No abort is set, so writes already queued still go out while deliver sends nothing more.
    m_released = true;
    m_hold.reset();
    m_wakeup.notify_all();
}

void AsyncFileStream::requestShutdown(int64_t remainingMs, int64_t)
{
    std::lock_guard hold(m_lock);
    m_released = true;
    if (remainingMs < kAbortBelowMs)
        m_abort = true;
    m_wakeup.notify_all();
}

void AsyncFileStream::abort()
{
    std::lock_guard hold(m_lock);
    m_released = m_abort = true;
    m_wakeup.notify_all();
}

// ---- Delivery, on the main thread ----

void AsyncFileStream::deliver()
{
    std::unique_lock hold(m_lock);
    // Cleared before anything else, so that results arriving while listeners run can queue a
    // further message.
    m_messagePending = false;
    qorex::FileStreamObject* owner = this->owner();
    if (!owner || m_released)
        return;
    // A read and write stream reads ahead only after its queued writes are out, and this delivery
    // is what turns reading back on. Otherwise the buffer could take in bytes that a queued write
    // is about to replace.
    if (updates() && !m_readEnabled && m_writeQueue.empty()) {
        m_readEnabled = true;
        m_wakeup.notify_all();
    }
    int32_t errorId = 0;
    bool progress = false, outputProgress = false, complete = false, closing = false, detaching = false;
    uint64_t loaded = 0, pending = 0, written = 0;
    if (m_errorId) {
        errorId = m_errorId;
        m_errorId = 0;
        // An error replaces the other results: neither progress nor "complete" goes out with it.
        m_progressPending = m_completePending = m_outputProgressPending = false;
        detaching = true;
    } else if (m_progressPending || m_completePending) {
        uint32_t buffered = m_readBuffer.available();
        loaded = m_position + buffered;
        // Bytes may have been consumed since the report, so with an empty buffer progress is sent
        // only if "complete" comes too. "complete" alone still brings a progress event when unread
        // bytes remain.
        progress = (m_progressPending && (buffered > 0 || m_completePending)) || (!m_progressPending && buffered > 0);
        m_progressPending = false;
    }
    if (m_outputProgressPending) {
        m_outputProgressPending = false;
        outputProgress = true;
        pending = m_bytesPending;
        written = m_bytesWritten;
    }
    if (m_completePending) {
        m_completePending = false;
        complete = true;
    }
    if (m_closePending) {
        m_closePending = false;
        closing = detaching = true;
    }
    uint64_t total = m_fileSize;
    // Listeners may call back into the stream and the worker may go on meanwhile, so the events
    // use only the values copied above.
    hold.unlock();

    // The owner's stream is gone before its listeners run.
    if (detaching)
        detach();
    qorex::CoreStrings& strings = core()->strings();
    if (errorId) {
        dispatchIOErrorEventForFile(owner, strings.internConstantString("ioError"), false, false, errorId,
            strings.newStringUTF8(m_path.data(), int32_t(m_path.size())));
    }
    if (progress)
        dispatchProgressEvent(owner, strings.internConstantString("progress"), false, false, loaded, total);
    if (outputProgress)
        dispatchProgressEvent(owner, strings.internConstantString("outputProgress"), false, false, pending, written);
    if (complete)
        dispatchSimpleEvent(owner, strings.internConstantString("complete"), false, false);
    if (closing)
        dispatchSimpleEvent(owner, strings.internConstantString("close"), false, false);

    hold.lock();
    // A worker waiting in report is let go here, after the listeners have run, so slow listeners
    // slow the worker down.
    if (m_workerWaiting)
        m_wakeup.notify_all();
    if (detaching) {
        hold.unlock();
        detachCloseAndFinish();
        return;
    }
    updateHold();
}

// ---- The worker ----

void AsyncFileStream::run()
{
    platform::CTFileManager files(m_root);
    std::unique_ptr<platform::CTFileHandle> handle;
    int32_t openError = 0;
    if (writesFile())
        (void)makeParentFolders(files, m_path, openError);
    if (!openError) {
        handle = files.openFile(m_path, m_workMode);
        if (!handle)
            openError = files.getLastError() ? files.getLastError() : platform::kFileIOError;
    }
    {
        std::lock_guard hold(m_lock);
        m_opening = false;
        if (openError) {
            if (!m_released) {
                m_errorId = openError;
                post();
            }
        } else {
            if (readsFile()) {
                // With write access, reading starts switched off; the delivery posted below
                // switches it on if no write is queued.
                m_readEnabled = !writesFile();
                m_fileSize = handle->size();
            }
            post();
        }
    }
    if (!openError) {
        int32_t error = serve(*handle);
        // The handle is destroyed before the close is announced, so "close" listeners run when the
        // worker no longer has the file open.
        handle.reset();
        std::lock_guard hold(m_lock);
        if (!m_released) {
            if (error)
                m_errorId = error;
            else
                m_closePending = true;
            post();
        }
    }
    setIdle(true);
}

// Each pass starts with the lock held, drops it around reads and writes and takes it again before
// the next pass. Writes come first, then a requested close, then reading ahead, so a close waits
// until the queue is empty.
int32_t AsyncFileStream::serve(platform::CTFileHandle& handle)
{
    uint64_t handlePosition = 0;
    int unanswered = 0;
    std::vector<uint8_t> scratch(kWriteBytes);
    std::unique_lock hold(m_lock);
    for (;;) {
        if (m_abort)
            return 0;
        if (!m_writeQueue.empty()) {
            WriteChunk chunk = std::move(m_writeQueue.front());
            m_writeQueue.pop_front();
            hold.unlock();
            uint64_t at = 0;
            // Append mode seeks to the end for each chunk; otherwise a seek is made only if the
            // handle is not already at the chunk's offset.
            bool placed = appendsToFile() ? handle.seek(0, platform::CTFileHandle::kFromEnd, at)
                                    : chunk.offset == handlePosition || handle.seek(int64_t(chunk.offset), platform::CTFileHandle::kFromStart, at);
            if (!placed)
                return handle.lastError() ? handle.lastError() : platform::kFileIOError;
            handlePosition = appendsToFile() ? at : chunk.offset;
            size_t done = 0;
            // The body runs once even for an empty chunk, which is how a truncation without data
            // is carried out. A chunk of 150000 bytes goes out as 65536, 65536 and 18928.
            do {
                size_t piece = std::min<size_t>(kWriteBytes, chunk.bytes.size() - done);
                bool wrote = piece == 0 || (appendsToFile() ? handle.append(chunk.bytes.data() + done, piece)
                                                      : handle.write(chunk.bytes.data() + done, piece));
                if (!wrote)
                    return handle.lastError() ? handle.lastError() : platform::kFileIOError;
                done += piece;
                handlePosition += piece;
                hold.lock();
                m_readEnabled = false;
                m_bytesPending -= piece;
                if (done == chunk.bytes.size() && chunk.truncateAfter)
                    (void)handle.truncate();
                if (piece > 0 && !m_released)
                    report(hold, Report::OutputProgress, unanswered);
                // A teardown out of time stops at once, inside a chunk too.
                if (m_abort)
                    return 0;
                // After the last piece the lock stays held, as the next pass expects.
                if (done < chunk.bytes.size())
                    hold.unlock();
            } while (done < chunk.bytes.size());
            continue;
        }
        if (m_closeRequested)
            return 0;
        if (m_readEnabled && !m_atEnd && !readAheadSatisfied()) {
            uint64_t at = m_position + m_readBuffer.available();
            hold.unlock();
            uint64_t moved = 0;
            // The target is clamped because seek takes a signed offset. A failed seek counts as
            // the end of the file and leads to "complete", not to an error.
            if (at != handlePosition && !handle.seek(int64_t(std::min<uint64_t>(at, uint64_t(std::numeric_limits<int64_t>::max()))), platform::CTFileHandle::kFromStart, moved)) {
                hold.lock();
                m_atEnd = m_completePending = true;
                post();
                continue;
            }
            handlePosition = at;
            size_t got = 0;
            if (!handle.read(scratch.data(), kReadBytes, got))
                return handle.lastError() ? handle.lastError() : platform::kFileIOError;
            hold.lock();
            handlePosition += got;
            if (got == 0) {
                m_atEnd = m_completePending = true;
                post();
                continue;
            }
            // A seek meanwhile may have made some or all of the bytes stale.
            uint64_t expected = m_position + m_readBuffer.available();
            // The position may have moved while the lock was off. If 8192 bytes were read at 1000
            // and script has since sought to 1500, the first 500 are skipped and 7692 are kept;
            // after a seek to 20000 the whole read is dropped.
            if (expected >= at && expected < at + got) {
                uint64_t skip = expected - at;
                if (!m_readBuffer.write(scratch.data() + skip, uint32_t(got - skip)))
                    return platform::kFileIOError;
            }
            report(hold, Report::Progress, unanswered);
            continue;
        }
        // Asks for a delivery before sleeping, since deliver is where a read and write stream gets
        // its reading switched on again.
        if (writesFile() && !m_readEnabled)
            post();
        m_workerIdle = true;
        m_wakeup.wait(hold);
        m_workerIdle = false;
    }
}

bool AsyncFileStream::workerAsleep()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_workerIdle || m_workerWaiting;
}

void AsyncFileStream::report(std::unique_lock<std::recursive_mutex>& hold, Report kind, int& unanswered)
{
    bool& pending = kind == Report::Progress ? m_progressPending : m_outputProgressPending;
    if (pending) {
        if (++unanswered > kReportsBeforeWaiting && !m_abort) {
            m_workerWaiting = true;
            // The wait releases the lock so that deliver can take it. The mutex is recursive, so
            // this thread must hold it only once here, or it would stay locked during the wait.
            m_wakeup.wait(hold);
            m_workerWaiting = false;
        }
        return;
    }
    pending = true;
    post();
    unanswered = 0;
}

} // namespace coreplayer
