#pragma once
// The device's processor count. A process may state the count it runs as
// (a headless run or a test that plays a device with more processors than
// the machine has); it must do so before anything sizes itself by the count
// (the raster tables, a thread pool), since those read it once.

#include <cstdint>

namespace platform {

// At least 1: the stated count, else the processors online.
int32_t PlatformGetProcessorCount();
// 0 returns to the machine's count.
void PlatformSetProcessorCount(int32_t count);

} // namespace platform
