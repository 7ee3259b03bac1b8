#pragma once
// Free and total bytes of the volume holding a path, through statvfs or a
// stand-in a test installs to play a full disk, and the rule writes follow:
// a checked write goes ahead only while more than a hundredth of the volume
// is free.

#include <cstdint>
#include <string>

struct statvfs;

namespace platform {

// Answers like statvfs(2): 0 with 'out' filled, -1 with errno set.
using VolumeStatusFunction = int (*)(const char* path, struct statvfs* out);

// Null puts the system call back. Process-wide; tests install it around
// the cases that need it.
void setVolumeStatusHook(VolumeStatusFunction hook);

// Both 0 and false when the volume cannot be queried.
bool queryVolumeSpace(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes);

// free > total / 100, as doubles.
bool hasRoomToWrite(uint64_t freeBytes, uint64_t totalBytes);

} // namespace platform
