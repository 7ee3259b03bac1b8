#pragma once
// Writing a whole output file so that a failure leaves nothing half
// written: every write and the close are checked, and a regular file (or a
// path where none is yet) is written under a temporary name in its own
// folder and renamed over the path only once complete. A device or a pipe
// at the path (/dev/stdout, /dev/full) is written in place.

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// Writes 'bytes' as the file at 'path'. False with the reason (strerror's
// text) in 'reason' when any step fails; the path then holds what it held
// before (or nothing) and no temporary file remains.
bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& reason);
bool writeWholeFile(const std::string& path, const void* bytes, size_t length, std::string& reason);

} // namespace base
