#pragma once
// The excluded-from-backup mark of a file or folder. The phone platform
// keeps it as a resource attribute of the item; here it is the extended
// attribute "user.qorex.excluded-from-backup" holding "1", absent when the
// item is backed up.

#include <optional>
#include <string>

namespace platform {

// Empty when the item does not exist.
std::optional<bool> isExcludedFromBackup(const std::string& path);
// False when the item does not exist or the attribute cannot be written
// (a file system without user attributes).
bool setExcludedFromBackup(const std::string& path, bool excluded);

} // namespace platform
