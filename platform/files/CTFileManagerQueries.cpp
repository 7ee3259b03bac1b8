// What the file manager answers about paths, listings and volumes.

#include "platform/files/CTFileManager.h"

#include "platform/files/DirectoryIterator.h"
#include "platform/files/FileErrors.h"
#include "platform/files/VolumeSpace.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool CTFileManager::exists(const std::string& path) const
{
    std::string full;
    return resolve(path, full) && access(full.c_str(), F_OK) == 0;
}

bool CTFileManager::isDirectory(const std::string& path) const
{
    std::string full;
    struct stat status;
    // stat follows links, so a link to a folder is a folder here.
    return resolve(path, full) && stat(full.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Asks the inode and opens nothing, so unlike getSize it needs no read permission on the file. A
// folder gives its own st_size, not 0.
bool CTFileManager::getFileSize(const std::string& path, uint64_t& size) const
{
    size = 0;
    std::string full;
    struct stat status;
    if (!resolveOrFail(path, full) || stat(full.c_str(), &status) != 0)
        return false;
    size = uint64_t(status.st_size);
    return true;
}

bool CTFileManager::getFileTimes(const std::string& path, double& createdMs, double& modifiedMs) const
{
    createdMs = modifiedMs = 0;
    std::string full;
    if (!resolveOrFail(path, full))
        return false;
    struct statx status;
    // The call can succeed without supplying a field, so the returned mask is checked as well. A
    // modification time is required; a birth time is optional.
    if (statx(AT_FDCWD, full.c_str(), 0, STATX_MTIME | STATX_BTIME, &status) != 0 || !(status.stx_mask & STATX_MTIME))
        return fail(kFileDoesNotExist);
    // Milliseconds with a fraction: 1 s and 500000000 ns give 1000 + 500 = 1500.
    auto ms = [](const statx_timestamp& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6; };
    modifiedMs = ms(status.stx_mtime);
    // Not every filesystem records a birth time; the modification time then stands in for it.
    createdMs = (status.stx_mask & STATX_BTIME) ? ms(status.stx_btime) : modifiedMs;
    return true;
}

// The levels are 0 for absent, 1 for present but unreadable, 2 for readable only, 3 for readable
// and writable. Reading is tested first, so a file that can be written but not read gives 1.
int CTFileManager::getAccess(const std::string& path) const
{
    std::string full;
    if (!resolve(path, full) || access(full.c_str(), F_OK) != 0)
        return 0;
    if (access(full.c_str(), R_OK) != 0)
        return 1;
    return access(full.c_str(), W_OK) != 0 ? 2 : 3;
}

bool CTFileManager::isHidden(const std::string& path) const
{
    std::string full;
    if (!resolveOrFail(path, full))
        return false;
    if (access(full.c_str(), F_OK) != 0)
        return fail(kFileDoesNotExist);
    // Looks at the first character of the last component: "/a/.b" is hidden, "/.a/b" is not.
    // Without a slash, rfind gives npos and the + 1 wraps to 0, the start of the name. After a
    // final slash the index is the string's length, which reads as NUL and gives false.
    return full[full.rfind('/') + 1] == '.';
}

bool CTFileManager::isSymbolicLink(const std::string& path) const
{
    std::string full;
    struct stat status;
    // lstat describes the link itself; stat would describe its target and never report a link.
    return resolve(path, full) && lstat(full.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::unique_ptr<CTDirectoryIterator> CTFileManager::openDirectory(const std::string& path, DirectoryEntry& first) const
{
    std::string full;
    if (!resolveOrFail(path, full))
        return nullptr;
    DIR* stream = opendir(full.c_str());
    if (!stream) {
        (void)failWithErrno();
        return nullptr;
    }
    auto listing = std::make_unique<CTDirectoryIterator>(stream, full);
    // The first entry is fetched here, so an empty folder gives null too. Leaving the scope
    // destroys the listing, which closes the stream.
    if (!listing->next(first))
        return nullptr;
    return listing;
}

std::unique_ptr<CTVolumeIterator> CTFileManager::openVolumes(DirectoryEntry& first) const
{
    // A fresh iterator always has its one entry to give, so the result of next needs no check.
    auto volumes = std::make_unique<CTVolumeIterator>(m_root);
    (void)volumes->next(first);
    return volumes;
}

bool CTFileManager::getVolumeSpace(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes) const
{
    freeBytes = totalBytes = 0;
    std::string full;
    // Both counts are zeroed first and stay 0 when the path does not resolve.
    return resolve(path, full) && queryVolumeSpace(full, freeBytes, totalBytes);
}

bool CTFileManager::getFreeSpace(const std::string& path, uint64_t& freeBytes) const
{
    uint64_t totalBytes = 0;
    return getVolumeSpace(path, freeBytes, totalBytes);
}

} // namespace platform
