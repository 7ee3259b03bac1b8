/*
 * Two switches meet at the file error ids: one turns errno values into ids, the other turns ids
 * into fixed English messages.
 */
#include "platform/files/FileErrors.h"

#include <cerrno>

namespace platform {

int32_t fileErrorFromErrno(int error)
{
    switch (error) {
    case EPERM: return kNotAFile;
    case ENOENT: return kFileDoesNotExist;
    case EACCES: return kFileAccessDenied;
    case EBUSY: return kFileInUse;
    case EEXIST: return kDestinationExists;
    case ENOTDIR: return kNotADirectory;
    case EINVAL:
    case ELOOP:
    case ENAMETOOLONG: return kIllegalPathName;
    case ENOSPC:
    case EDQUOT: return kInsufficientSpace;
    case EROFS: return kReadOnlyMedia;
    case ENOTEMPTY: return kDirectoryNotEmpty;
    // Also the answer for 0, so call this only after a failure, with errno still untouched by
    // later calls.
    default: return kFileIOError;
    }
}

const char* fileErrorMessage(int32_t id)
{
    switch (id) {
    case kFileIOError: return "File I/O Error.";
    case kIllegalPathName: return "Illegal path name.";
    case kFileAccessDenied: return "File or directory access denied.";
    case kFileDoesNotExist: return "File or directory does not exist.";
    case kInsufficientSpace: return "Insufficient file space.";
    case kNotAFile: return "Not a file.";
    case kNotADirectory: return "Not a directory.";
    case kReadOnlyMedia: return "Read-only or write-protected media.";
    case kDirectoryNotEmpty: return "Directory is not empty.";
    case kDestinationExists: return "Move or copy destination already exists.";
    // No errno value maps to this id above; code that wants it has to set it by name.
    case kCannotDelete: return "Cannot delete file or directory.";
    case kFileInUse: return "File or directory is in use.";
    // A new id needs a case here as well, or its message is null. The strings are literals, so
    // callers must not free them.
    default: return nullptr;
    }
}

} // namespace platform
