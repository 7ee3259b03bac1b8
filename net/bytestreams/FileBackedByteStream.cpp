/*
 * Keeps queued bytes in an unlinked temporary file and moves them with pread and pwrite at two
 * 64-bit positions, so the descriptor's own offset plays no part. Writes append at one position;
 * reads and skips advance the other. If the file could not be created, the descriptor stays
 * negative, write returns false and read returns 0.
 */
#include "net/bytestreams/FileBackedByteStream.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <unistd.h>

namespace qnet {

FileBackedByteStream::FileBackedByteStream(const std::string& folder)
{
    std::string directory = folder;
    if (directory.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        directory = tmp && *tmp ? tmp : "/tmp";
    }
    std::string name = directory + "/qx-stream-XXXXXX";
    // mkostemp fills in the X's in place, so the unlink below sees the real name.
    m_descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (m_descriptor >= 0)
        unlink(name.c_str());
}

FileBackedByteStream::~FileBackedByteStream()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

bool FileBackedByteStream::write(const void* bytes, uint32_t length)
{
    if (m_descriptor < 0 || (!bytes && length > 0))
        return false;
    const auto* from = static_cast<const char*>(bytes);
    uint32_t done = 0;
    while (done < length) {
        ssize_t n = pwrite(m_descriptor, from + done, length - done, off_t(m_writePosition + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The part that did reach the file is counted although the call fails, so a caller
            // that repeats the whole write would queue those bytes twice.
            m_writePosition += done;
            return false;
        }
        done += uint32_t(n);
    }
    m_writePosition += length;
    return true;
}

uint32_t FileBackedByteStream::read(void* buffer, uint32_t length, bool peek)
{
    if (m_descriptor < 0 || !buffer || length == 0)
        return 0;
    auto* to = static_cast<char*>(buffer);
    uint32_t done = 0;
    while (done < length) {
        ssize_t n = pread(m_descriptor, to + done, length - done, off_t(m_readPosition + done));
        if (n < 0 && errno == EINTR)
            continue;
        // 0 means the end of the file: the caller gets the shorter count.
        if (n <= 0)
            break;
        done += uint32_t(n);
    }
    if (!peek)
        m_readPosition += done;
    return done;
}

bool FileBackedByteStream::skip(uint32_t count)
{
    m_readPosition = std::min<int64_t>(m_readPosition + count, m_writePosition);
    return true;
}

void FileBackedByteStream::setExpectedLength(uint32_t low, uint32_t high)
{
    // For example high 1 and low 5 give 4294967301.
    int64_t length = int64_t(uint64_t(high) << 32 | low);
    m_expectedLength = length == 0 ? -1 : length;
}

void FileBackedByteStream::reset()
{
    m_readPosition = m_writePosition = 0;
    // Truncating only gives the disk space back: writing restarts at 0 either way.
    if (m_descriptor >= 0 && ftruncate(m_descriptor, 0) != 0)
        return;
}

void FileBackedByteStream::setReadPosition(int64_t position)
{
    if (position >= 0 && position <= m_writePosition)
        m_readPosition = position;
}

} // namespace qnet
