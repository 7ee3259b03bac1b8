#include "base/WholeFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

namespace {

// Writes all of 'bytes' to 'fd'; the errno of the failure, or 0.
int writeAll(int fd, const char* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t wrote = ::write(fd, bytes, length);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (wrote == 0)
            return EIO;
        bytes += wrote;
        length -= size_t(wrote);
    }
    return 0;
}

// Writes and closes 'fd'; the first errno of the two, or 0.
int writeAndClose(int fd, const char* bytes, size_t length)
{
    const int error = writeAll(fd, bytes, length);
    const int closed = ::close(fd) == 0 ? 0 : errno;
    return error ? error : closed;
}

bool refuse(int error, std::string& reason)
{
    reason = std::strerror(error);
    return false;
}

// The file a symbolic link leads to, so that the rename replaces that file
// and not the link; the path itself otherwise.
std::string renameTarget(const std::string& path)
{
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

} // namespace

bool writeWholeFile(const std::string& path, const void* bytes, size_t length, std::string& reason)
{
    const char* data = static_cast<const char*>(bytes);
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return refuse(EISDIR, reason);
    if (exists && !S_ISREG(st.st_mode)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return refuse(errno, reason);
        const int error = writeAndClose(fd, data, length);
        return error ? refuse(error, reason) : true;
    }
    const std::string target = renameTarget(path);
    // A name of this process in the same folder, so that the rename stays on
    // one file system; another writer's leftover name is skipped.
    const std::string stem = target + ".part-" + std::to_string(::getpid()) + "-";
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = stem + std::to_string(attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return refuse(errno, reason);
    }
    if (fd < 0)
        return refuse(EEXIST, reason);
    int error = writeAndClose(fd, data, length);
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.c_str());
        return refuse(error, reason);
    }
    return true;
}

bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& reason)
{
    return writeWholeFile(path, bytes.data(), bytes.size(), reason);
}

} // namespace base
