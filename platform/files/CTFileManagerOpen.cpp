// Opening files: the mode's checks, creation, truncation, and the handle at
// the file's length.

#include "platform/files/CTFileManager.h"

#include "platform/files/FileErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// The mode, the path and the kind of file are checked first, a missing file is created in a step
// of its own, and only then is the file opened with the flags asked for. A null result means one
// of these steps failed.
std::unique_ptr<CTFileHandle> CTFileManager::openFile(const std::string& path, uint32_t mode) const
{
    if (!isValidOpenMode(mode))
        return nullptr;
    std::string full;
    if (!resolveOrFail(path, full))
        return nullptr;
    // Has to come before the stat: openTemporaryFile passes a folder, which the directory test
    // below refuses.
    if ((mode & OpenMode::kTempName) && !makeTempName(full))
        return nullptr;
    struct stat status;
    // Taken before creation, so that O_TRUNC later goes only to a file that was already there.
    // stat follows links, so a dangling link counts as absent.
    bool existed = stat(full.c_str(), &status) == 0;
    if (existed && S_ISDIR(status.st_mode)) {
        setLastError(kNotAFile);
        return nullptr;
    }
    bool reads = mode & OpenMode::kRead;
    bool writes = mode & OpenMode::kWrite;
    if ((mode & OpenMode::kCreate) && !existed) {
        // O_EXCL keeps this from touching a file that appeared since the stat; EEXIST is then
        // accepted and that file is opened untruncated. The descriptor is closed at once because
        // its write-only access may not be the one wanted.
        int made = ::open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (made < 0 && errno != EEXIST) {
            setLastError(kFileIOError);
            return nullptr;
        }
        if (made >= 0)
            ::close(made);
    }
    // Stops a missing file opened without kCreate, and also a dangling link, for which the
    // creation above ended in EEXIST.
    if (access(full.c_str(), F_OK) != 0) {
        setLastError(kFileDoesNotExist);
        return nullptr;
    }
    int flags = (reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY) | O_CLOEXEC;
    if ((mode & OpenMode::kTruncate) && existed)
        flags |= O_TRUNC;
    int fd = ::open(full.c_str(), flags);
    if (fd < 0) {
        // The access asked for is granted, yet the system refused: no id.
        int wanted = (reads ? R_OK : 0) | (writes ? W_OK : 0);
        if (access(full.c_str(), wanted) != 0)
            setLastError(kFileAccessDenied);
        return nullptr;
    }
    // The descriptor stands at the end (kSeekToEnd asks for nothing more):
    // the handle's length and descriptor offset come from that seek.
    off_t end = lseek(fd, 0, SEEK_END);
    if (end < 0) {
        // errno is read before close, which may overwrite it. A pipe cannot seek and gives ESPIPE,
        // reported as kFileIOError.
        setLastError(fileErrorFromErrno(errno));
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<CTFileHandle>(fd, full, uint64_t(end));
}

std::unique_ptr<CTFileHandle> CTFileManager::openForReading(const std::string& path) const
{
    return openFile(path, OpenMode::kRead);
}

std::unique_ptr<CTFileHandle> CTFileManager::openForWriting(const std::string& path, bool truncate) const
{
    // A 10-byte file opened with truncate false gives a handle standing at 10; with truncate true
    // it stands at 0.
    return openFile(path, OpenMode::kWrite | OpenMode::kCreate | OpenMode::kSeekToEnd | (truncate ? OpenMode::kTruncate : 0));
}

std::unique_ptr<CTFileHandle> CTFileManager::openTemporaryFile() const
{
    auto file = openFile(temporaryDirectory(), OpenMode::kTempName | OpenMode::kCreate | OpenMode::kRead | OpenMode::kWrite);
    if (file)
        file->setDeleteOnClose(true);
    return file;
}

bool CTFileManager::getSize(const std::string& path, uint64_t& size) const
{
    size = 0;
    // A folder counts as success with size 0; openFile would refuse it with kNotAFile.
    if (isDirectory(path))
        return true;
    auto file = openForReading(path);
    if (!file)
        return false;
    size = file->size();
    return true;
}

} // namespace platform
