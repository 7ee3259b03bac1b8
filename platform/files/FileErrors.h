#pragma once
// The file error ids scripts see and how a POSIX error number maps to them.
// The mapping goes by the numbers' names, so it holds on Linux, whose
// numbers differ from other systems'.

#include <cstdint>

namespace platform {

enum FileError : int32_t {
    kFileIOError = 2038,
    kIllegalPathName = 3000,
    kFileAccessDenied = 3001,
    kFileDoesNotExist = 3003,
    kInsufficientSpace = 3004,
    kNotAFile = 3006,
    kNotADirectory = 3007,
    kReadOnlyMedia = 3008,
    kDirectoryNotEmpty = 3010,
    kDestinationExists = 3011,
    kCannotDelete = 3012,
    kFileInUse = 3013,
};

// EPERM 3006, ENOENT 3003, EACCES 3001, EBUSY 3013, EEXIST 3011, ENOTDIR
// 3007, EINVAL/ELOOP/ENAMETOOLONG 3000, ENOSPC/EDQUOT 3004, EROFS 3008,
// ENOTEMPTY 3010; any other number 2038.
int32_t fileErrorFromErrno(int error);

// The id's message ("File I/O Error.", ...); null for an id not listed.
const char* fileErrorMessage(int32_t id);

} // namespace platform
