/*
 * Measures the volume behind a path, through a replaceable status function, and decides whether
 * enough of it is free.
 */
#include "platform/files/VolumeSpace.h"

#include <atomic>
#include <sys/statvfs.h>

namespace platform {

namespace {

std::atomic<VolumeStatusFunction> g_volumeStatus { nullptr };

} // namespace

void setVolumeStatusHook(VolumeStatusFunction hook)
{
    g_volumeStatus.store(hook);
}

bool queryVolumeSpace(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes)
{
    freeBytes = totalBytes = 0;
    struct statvfs volume {};
    // Loaded once, so the pointer tested is the pointer called even if the hook changes meanwhile.
    VolumeStatusFunction hook = g_volumeStatus.load();
    if ((hook ? hook(path.c_str(), &volume) : statvfs(path.c_str(), &volume)) != 0)
        return false;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. The cast makes
    // the product 64-bit.
    freeBytes = uint64_t(volume.f_bavail) * volume.f_frsize;
    totalBytes = uint64_t(volume.f_blocks) * volume.f_frsize;
    return true;
}

bool hasRoomToWrite(uint64_t freeBytes, uint64_t totalBytes)
{
    return double(freeBytes) > double(totalBytes) / 100.0;
}

} // namespace platform
