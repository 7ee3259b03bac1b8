/*
 * Stores a yes or no mark as an extended attribute on the item itself, using the calls that do not
 * follow symbolic links.
 */
#include "platform/files/BackupExclusion.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace platform {

namespace {

constexpr const char* kAttribute = "user.qorex.excluded-from-backup";

}

std::optional<bool> isExcludedFromBackup(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    char value = 0;
    // A missing attribute, or a value longer than one byte, makes the call fail and reads as not
    // excluded.
    const ssize_t n = ::lgetxattr(path.c_str(), kAttribute, &value, 1);
    return n == 1 && value == '1';
}

bool setExcludedFromBackup(const std::string& path, bool excluded)
{
    if (excluded)
        return ::lsetxattr(path.c_str(), kAttribute, "1", 1, 0) == 0;
    if (::lremovexattr(path.c_str(), kAttribute) == 0)
        return true;
    // Nothing to remove is success for an existing item.
    struct stat st;
    // errno is tested before lstat can overwrite it.
    return errno == ENODATA && ::lstat(path.c_str(), &st) == 0;
}

} // namespace platform
