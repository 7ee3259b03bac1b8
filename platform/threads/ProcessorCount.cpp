#include "platform/threads/ProcessorCount.h"

#include <atomic>
#include <unistd.h>

namespace platform {

namespace {

std::atomic<int32_t> g_statedCount { 0 };

} // namespace

int32_t PlatformGetProcessorCount()
{
    int32_t stated = g_statedCount.load(std::memory_order_relaxed);
    if (stated > 0)
        return stated;
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int32_t(online) : 1;
}

void PlatformSetProcessorCount(int32_t count) { g_statedCount.store(count > 0 ? count : 0, std::memory_order_relaxed); }

} // namespace platform
