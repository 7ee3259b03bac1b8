#pragma once
// The two steps of replacing a file so that a crash leaves the old or the
// new content: all bytes written to a descriptor (through interruptions),
// and the folder synced after a rename into it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Writes all 'length' bytes at the descriptor's position; false on the first
// failing write.
bool writeAllBytes(int fd, const uint8_t* data, size_t length);
// Syncs 'folder' ("" is the working folder), so that a rename into it lasts.
bool syncFolder(const std::string& folder);

} // namespace platform
