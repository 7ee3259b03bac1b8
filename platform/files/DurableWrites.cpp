/*
 * Writes a whole buffer through short writes and interruptions, and flushes a folder's entries to
 * disk.
 */
#include "platform/files/DurableWrites.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool writeAllBytes(int fd, const uint8_t* data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // A write may take 6 of 10 bytes; the next round sends the other 4.
        data += n;
        length -= size_t(n);
    }
    return true;
}

bool syncFolder(const std::string& folder)
{
    // O_DIRECTORY makes the open fail on anything but a folder.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace platform
