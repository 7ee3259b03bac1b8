/*
 * Reads and writes a file synchronously through one buffer that serves either as read cache or as
 * write-behind store, told apart by m_dirty. m_position is the script's position and already
 * counts buffered bytes, so the file handle often stands elsewhere and is moved before file work.
 * Writes gather in the buffer and post one message, which later writes them out and syncs them.
 * Errors from that message wait in m_deferredError until a later call raises them.
 */
#include "storage/files/script/SyncFileStream.h"

#include "platform/files/CTFileHandle.h"
#include "platform/files/CTFileManager.h"
#include "platform/files/FileErrors.h"
#include "player/core/async/NetworkASyncMessageImpl.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace coreplayer {

namespace {

// The message a write posts so that a burst of small writes in one script
// turn reaches the file once, after the turn.
class FlushMessage final : public NetworkASyncMessageImpl {
public:
    FlushMessage() : NetworkASyncMessageImpl(0) { }
    void run(ASyncObject* target) override { static_cast<SyncFileStream*>(target)->runFlushMessage(); }
};

} // namespace

SyncFileStream::SyncFileStream(CorePlayer* player, qorex::OxmCore* core, qorex::FileStreamObject* owner, uint32_t mode)
    : FileStreamBase(player, core, owner, mode), m_buffer(new uint8_t[kBufferSize])
{
}

SyncFileStream::~SyncFileStream()
{
    // A stream that was closed has no handle and skips this. Otherwise buffered bytes are still
    // written and synced, but an error is dropped, because a destructor has no caller to raise it
    // to.
    if (m_handle) {
        int32_t error = 0;
        (void)(flushBuffer(error) && syncToDevice(error));
    }
}

bool SyncFileStream::open(const platform::CTFileManager& files, const std::string& path, int32_t& error)
{
    if ((mode() & filemode::kWrite) && !makeParentFolders(files, path, error))
        return false;
    // Cleared first so that an error left by an earlier operation isn't taken for this one's. If
    // the open fails without setting an error, kFileIOError stands in, so a failure here carries a
    // file error id.
    files.setLastError(0);
    m_handle = files.openFile(path, mode());
    if (!m_handle) {
        error = files.getLastError() ? files.getLastError() : platform::kFileIOError;
        return false;
    }
    m_length = m_handle->size();
    if (appends()) {
        uint64_t end = 0;
        if (!m_handle->seek(0, platform::CTFileHandle::kFromEnd, end)) {
            error = m_handle->lastError();
            m_handle.reset();
            return false;
        }
        m_position = end;
    }
    return true;
}

uint32_t SyncFileStream::available()
{
    // The size is asked for again only when the position reaches the known length, which lets a
    // growing file be followed. Unwritten bytes aren't in the handle's size: with 100 bytes on
    // file and 20 buffered after them, the position is 120, so the length becomes 120 and 0 bytes
    // are available.
    if (m_position >= m_length && m_handle)
        m_length = std::max(m_handle->size(), m_dirty ? m_position : uint64_t(0));
    if (m_position >= m_length)
        return 0;
    return uint32_t(std::min<uint64_t>(m_length - m_position, std::numeric_limits<uint32_t>::max()));
}

uint64_t SyncFileStream::position() { return m_position; }

void SyncFileStream::read(void* destination, uint32_t count)
{
    raiseDeferredError();
    if (available() < count)
        throwEOFError();
    auto* out = static_cast<uint8_t*>(destination);
    while (count > 0) {
        // Pending writes must reach the file before the buffer is refilled as a read cache, or
        // they would be overwritten.
        if (m_dirty)
            flush();
        if (m_bufferIndex == m_bufferEnd) {
            if (count > kBufferSize) {
                // A large request goes straight to the file.
                seekHandle(m_position);
                size_t got = 0;
                if (!m_handle->read(out, count, got) || got == 0)
                    throwEOFError();
                out += got;
                m_position += got;
                count -= uint32_t(got);
                continue;
            }
            // Refill up to the end of the position's 4096-byte block.
            seekHandle(m_position);
            // At position 5000 the offset in the block is 904, so at most 3192 bytes are read,
            // ending at 8192; the next refill then starts on a block boundary. A short read is
            // fine, as m_bufferEnd takes what came.
            size_t got = 0;
            if (!m_handle->read(m_buffer.get(), kBufferSize - m_position % kBufferSize, got) || got == 0)
                throwEOFError();
            m_bufferIndex = 0;
            m_bufferEnd = uint32_t(got);
        }
        uint32_t take = std::min(m_bufferEnd - m_bufferIndex, count);
        std::memcpy(out, m_buffer.get() + m_bufferIndex, take);
        m_bufferIndex += take;
        m_position += take;
        out += take;
        count -= take;
    }
}

void SyncFileStream::write(const void* source, uint32_t count)
{
    raiseDeferredError();
    auto* in = static_cast<const uint8_t*>(source);
    while (count > 0) {
        // At position 5000 the new write buffer has room for 3192 bytes, up to the block's end at
        // 8192.
        if (!m_dirty) {
            // A write buffer starts where the position stands in its block;
            // a read cache it replaces is dropped.
            m_bufferIndex = 0;
            m_bufferEnd = kBufferSize - uint32_t(m_position % kBufferSize);
        }
        if (count <= kBufferSize) {
            // A write may straddle blocks: 1000 bytes at position 4000 put 96 in the buffer, which
            // fills and is flushed, and the next pass buffers the other 904.
            uint32_t take = std::min(m_bufferEnd - m_bufferIndex, count);
            std::memcpy(m_buffer.get() + m_bufferIndex, in, take);
            m_bufferIndex += take;
            m_dirty = true;
            m_position += take;
            in += take;
            count -= take;
            if (m_bufferIndex == m_bufferEnd)
                flush();
            postFlush();
            continue;
        }
        // Buffered bytes came earlier, so they go to the file first. In append mode that flush
        // also leaves m_position at the file's end; with nothing buffered, the end has to be
        // looked up here.
        if (m_dirty) {
            flush();
        } else if (appends()) {
            uint64_t end = 0;
            if (!m_handle->seek(0, platform::CTFileHandle::kFromEnd, end))
                throwIOError(m_handle->lastError());
            m_position = end;
        }
        seekHandle(m_position);
        if (!m_handle->write(in, count))
            throwIOError(m_handle->lastError());
        m_unsynced = true;
        postFlush();
        // Drops the buffer, so a later read doesn't serve cached bytes from before this write.
        m_bufferIndex = m_bufferEnd = 0;
        m_position += count;
        count = 0;
    }
    m_length = std::max(m_length, m_position);
}

bool SyncFileStream::flushBuffer(int32_t& error)
{
    if (!m_dirty)
        return true;
    uint32_t fill = m_bufferIndex;
    // The buffer is given up before the file work, so a failed flush is reported once and not
    // tried again by a later call or the destructor.
    m_dirty = false;
    m_bufferIndex = m_bufferEnd = 0;
    uint64_t offset = 0;
    if (appends()) {
        if (!m_handle->seek(0, platform::CTFileHandle::kFromEnd, offset)) {
            error = m_handle->lastError();
            return false;
        }
        // The end is looked up at flush time, so the position follows the file even if it grew
        // since the bytes were buffered.
        m_position = offset + fill;
    } else {
        // The position already stands past the buffered bytes: at 5000 with 200 buffered, they
        // belong at 4800.
        offset = m_position - fill;
        uint64_t at = 0;
        if (!m_handle->seek(int64_t(offset), platform::CTFileHandle::kFromStart, at)) {
            error = m_handle->lastError();
            return false;
        }
    }
    if (!m_handle->write(m_buffer.get(), fill)) {
        m_position -= fill;
        error = m_handle->lastError();
        return false;
    }
    m_length = std::max(m_length, offset + fill);
    m_unsynced = true;
    return true;
}

void SyncFileStream::flush()
{
    int32_t error = 0;
    if (!flushBuffer(error))
        throwIOError(error ? error : platform::kFileIOError);
}

void SyncFileStream::runFlushMessage()
{
    // Cleared first, so that the next write can post a new message.
    m_flushPending = false;
    // The stream may have been closed between the post and this run.
    if (!m_handle)
        return;
    int32_t error = 0;
    // The flush and sync are attempted even when an error is already waiting; the first error is
    // the one kept.
    if ((!flushBuffer(error) || !syncToDevice(error)) && !m_deferredError)
        m_deferredError = error ? error : platform::kFileIOError;
}

bool SyncFileStream::syncToDevice(int32_t& error)
{
    if (!m_unsynced)
        return true;
    // Cleared before the attempt, so one failed sync isn't reported again on close unless more
    // bytes were written.
    m_unsynced = false;
    if (m_handle->flush())
        return true;
    error = m_handle->lastError();
    return false;
}

void SyncFileStream::raiseDeferredError()
{
    if (int32_t error = m_deferredError) {
        // Cleared before the throw, so the call after this one can proceed.
        m_deferredError = 0;
        throwIOError(error);
    }
}

void SyncFileStream::postFlush()
{
    if (m_flushPending)
        return;
    m_flushPending = true;
    postMessage(new FlushMessage());
}

void SyncFileStream::seekHandle(uint64_t offset)
{
    uint64_t at = 0;
    if (!m_handle->seek(int64_t(offset), platform::CTFileHandle::kFromStart, at))
        throwIOError(m_handle->lastError());
}

void SyncFileStream::seek(uint64_t position)
{
    if (appends())
        throwIllegalOperation();
    raiseDeferredError();
    if (m_dirty)
        flush();
    uint64_t bufferStart = m_position - m_bufferIndex;
    // A target inside the cache only moves the index: after a refill at 4096 and 104 bytes read,
    // the position is 4200, and a seek to 4100 sets the index to 4.
    if (position >= bufferStart && position - bufferStart < m_bufferEnd) {
        m_bufferIndex = uint32_t(position - bufferStart);
        m_position = position;
        return;
    }
    m_bufferIndex = m_bufferEnd = 0;
    // The handle takes a signed 64-bit offset, so a larger position would turn negative in the
    // cast.
    if (position > uint64_t(std::numeric_limits<int64_t>::max()))
        throwIOError(platform::kFileIOError);
    seekHandle(position);
    m_position = position;
    m_length = m_handle->size();
}

void SyncFileStream::truncate()
{
    raiseDeferredError();
    flush();
    // The cache may hold bytes beyond the cut, and filling it may have left the handle past the
    // position, so both are reset before truncating.
    m_bufferIndex = m_bufferEnd = 0;
    seekHandle(m_position);
    if (!m_handle->truncate())
        throwIOError(m_handle->lastError());
    m_length = m_handle->size();
}

void SyncFileStream::close()
{
    int32_t error = m_deferredError;
    m_deferredError = 0;
    // A deferred error is the starting value, and a newer flush or sync error may replace it.
    if (m_handle && (!flushBuffer(error) || !syncToDevice(error)) && !error)
        error = platform::kFileIOError;
    // The handle is released and the stream marked closed before any error is raised, so a close
    // that throws has still closed the stream.
    m_handle.reset();
    markClosed();
    if (error)
        throwIOError(error);
}

void SyncFileStream::closeQuietly()
{
    if (m_handle) {
        int32_t error = 0;
        (void)(flushBuffer(error) && syncToDevice(error));
    }
    m_handle.reset();
    markClosed();
}

} // namespace coreplayer
