/*
 * Reads and writes a file through a descriptor while tracking three numbers: the logical position,
 * the descriptor's real offset and the known size. seek changes only the position; read and write
 * move the descriptor when the two differ. An error left in m_lastError also forces that move,
 * since the real offset is then uncertain. The checked variants ask for volume space first.
 */
#include "platform/files/CTFileHandle.h"

#include "platform/files/FileErrors.h"
#include "platform/files/VolumeSpace.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <unistd.h>

namespace platform {

// The offset starts equal to size, so the descriptor is expected to stand at the file's end. The
// object owns it and closes it.
CTFileHandle::CTFileHandle(int fd, std::string path, uint64_t size)
    : m_fd(fd)
    , m_path(std::move(path))
    , m_handleOffset(size)
    , m_size(size)
{
}

CTFileHandle::~CTFileHandle()
{
    ::close(m_fd);
    if (m_deleteOnClose)
        (void)::unlink(m_path.c_str());
}

bool CTFileHandle::seek(int64_t offset, int origin, uint64_t& newPosition)
{
    // Origin 1 counts from the start, 2 from the end, and other values from the current position.
    uint64_t base = origin == 1 ? 0 : origin == 2 ? m_size : m_position;
    // The magnitude is taken as -(offset + 1) + 1 because negating the lowest int64_t would
    // overflow. With size 100, origin 2 and offset -30, it is 30 and the position becomes 70.
    // Positions past the end are accepted; a failed seek resets to 0.
    bool outside = offset < 0 ? uint64_t(-(offset + 1)) + 1 > base
                              : uint64_t(offset) > std::numeric_limits<uint64_t>::max() - base;
    if (outside) {
        m_lastError = kFileIOError;
        m_position = 0;
        newPosition = 0;
        return false;
    }
    m_lastError = 0;
    m_position = offset < 0 ? base - (uint64_t(-(offset + 1)) + 1) : base + uint64_t(offset);
    newPosition = m_position;
    return true;
}

bool CTFileHandle::seekHandle(uint64_t offset)
{
    if (offset > uint64_t(std::numeric_limits<off_t>::max()) || lseek(m_fd, off_t(offset), SEEK_SET) < 0) {
        m_lastError = offset > uint64_t(std::numeric_limits<off_t>::max()) ? kFileIOError : fileErrorFromErrno(errno);
        return false;
    }
    m_handleOffset = offset;
    return true;
}

bool CTFileHandle::read(void* buffer, size_t length, size_t& count)
{
    bool pending = m_lastError != 0;
    m_lastError = 0;
    count = 0;
    // At or past the end, a read succeeds with a count of 0.
    if (m_position >= m_size)
        return true;
    if ((pending || m_position != m_handleOffset) && !seekHandle(m_position))
        return false;
    // Never past the known length.
    uint64_t wanted = std::min<uint64_t>(length, m_size - m_position);
    auto* out = static_cast<char*>(buffer);
    while (count < wanted) {
        ssize_t got = ::read(m_fd, out + count, size_t(wanted - count));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            m_lastError = fileErrorFromErrno(errno);
            // Bytes read before the error still advance the position, though count is reported as
            // 0.
            m_position += count;
            m_handleOffset = m_position;
            count = 0;
            return false;
        }
        if (got == 0)
            break;
        count += size_t(got);
    }
    m_position += count;
    m_handleOffset = m_position;
    return true;
}

bool CTFileHandle::write(const void* bytes, size_t length)
{
    bool pending = m_lastError != 0;
    m_lastError = 0;
    // Extending the file first also makes the gap exist when length is 0.
    if (m_position > m_size) {
        // The gap reads as zeros.
        if (ftruncate(m_fd, off_t(m_position)) != 0) {
            m_lastError = fileErrorFromErrno(errno);
            return false;
        }
        if (!seekHandle(m_position))
            return false;
    } else if ((pending || m_position != m_handleOffset) && !seekHandle(m_position)) {
        return false;
    }
    const auto* in = static_cast<const char*>(bytes);
    size_t done = 0;
    while (done < length) {
        ssize_t put = ::write(m_fd, in + done, length - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0) {
            m_lastError = fileErrorFromErrno(errno);
            break;
        }
        done += size_t(put);
    }
    // A partly failed write still advances by the bytes that went out. Seeking to the end
    // refreshes the size and leaves the descriptor there, so a next write in the middle of the
    // file seeks again.
    m_position += done;
    off_t end = lseek(m_fd, 0, SEEK_END);
    if (end >= 0)
        m_size = m_handleOffset = uint64_t(end);
    return m_lastError == 0;
}

bool CTFileHandle::append(const void* bytes, size_t length)
{
    m_lastError = 0;
    off_t end = lseek(m_fd, 0, SEEK_END);
    if (end < 0) {
        m_lastError = fileErrorFromErrno(errno);
        return false;
    }
    // Setting both offsets to the real end lets write continue without a seek. If the file grew
    // elsewhere from 100 to 120, write sees 120 past its known size, and its ftruncate to 120
    // changes nothing.
    m_position = m_handleOffset = uint64_t(end);
    return write(bytes, length);
}

bool CTFileHandle::truncate()
{
    m_lastError = 0;
    if (m_position > uint64_t(std::numeric_limits<off_t>::max()) || ftruncate(m_fd, off_t(m_position)) != 0) {
        m_lastError = fileErrorFromErrno(errno);
        return false;
    }
    // The position becomes the new length, so this can lengthen the file as well as cut it.
    m_size = m_position;
    return seekHandle(m_position);
}

bool CTFileHandle::volumeHasRoom() const
{
    uint64_t freeBytes = 0, totalBytes = 0;
    (void)queryVolumeSpace(m_path, freeBytes, totalBytes);
    return hasRoomToWrite(freeBytes, totalBytes);
}

bool CTFileHandle::writeChecked(const void* bytes, size_t length)
{
    // A refusal for lack of room returns false without touching m_lastError or the position.
    return volumeHasRoom() && write(bytes, length);
}

bool CTFileHandle::appendChecked(const void* bytes, size_t length)
{
    return volumeHasRoom() && append(bytes, length);
}

bool CTFileHandle::flush()
{
    m_lastError = 0;
    // fsync gives EINVAL for descriptors that cannot be synced, which counts as success here.
    if (fsync(m_fd) != 0 && errno != EINVAL) {
        m_lastError = fileErrorFromErrno(errno);
        return false;
    }
    return true;
}

} // namespace platform
