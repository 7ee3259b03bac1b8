/*
 * Reads and writes through one descriptor, carrying on after short transfers and interruptions.
 * Both write and append first ask the volume for free space, then share writeAll, which reports
 * how many bytes got through.
 */
#include "platform/files/PlatformFile.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

bool PlatformFile::read(void* buffer, size_t length, size_t& got)
{
    got = 0;
    auto* out = static_cast<char*>(buffer);
    while (got < length) {
        ssize_t n = ::read(m_fd, out + got, length - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Bytes read before the error stay in the buffer and are counted in 'got'.
            return false;
        }
        if (n == 0)
            break;
        got += size_t(n);
    }
    return true;
}

bool PlatformFile::hasRoomToWrite(uint64_t freeBytes, uint64_t totalBytes)
{
    // Strictly greater: with a total of 1000, 10 free bytes refuse the write and 11 allow it.
    return double(freeBytes) > double(totalBytes) / 100.0;
}

bool PlatformFile::volumeAllowsWrite() const
{
    struct statvfs volume;
    // 0 > 0 is false, so a failed query refuses the write.
    if (fstatvfs(m_fd, &volume) != 0)
        return hasRoomToWrite(0, 0);
    return hasRoomToWrite(uint64_t(volume.f_bavail) * volume.f_frsize, uint64_t(volume.f_blocks) * volume.f_frsize);
}

size_t PlatformFile::writeAll(const void* data, size_t length)
{
    const char* in = static_cast<const char*>(data);
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::write(m_fd, in + done, length - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        done += size_t(n);
    }
    return done;
}

size_t PlatformFile::write(const void* data, size_t length)
{
    if (m_fd < 0 || !volumeAllowsWrite())
        return 0;
    return writeAll(data, length);
}

size_t PlatformFile::append(const void* data, size_t length)
{
    // The seek comes last, so an append refused by the guard leaves the position where it was.
    // After a successful one the position stays at the end.
    if (m_fd < 0 || !volumeAllowsWrite() || lseek(m_fd, 0, SEEK_END) < 0)
        return 0;
    return writeAll(data, length);
}

int64_t PlatformFile::size() const
{
    struct stat status;
    if (m_fd < 0 || fstat(m_fd, &status) != 0)
        return -1;
    return int64_t(status.st_size);
}

void PlatformFile::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // Makes a second close, such as the destructor's after an explicit one, do nothing; a
        // descriptor number may be in use again by then.
        m_fd = -1;
    }
}

} // namespace platform
