#pragma once
// The device's processor count, and how many of them are idle. A process
// may state the count it runs as
// (a headless run or a test that plays a device with more processors than
// the machine has); it must do so before anything sizes itself by the count
// (the raster tables, a thread pool), since those read it once.

#include <cstdint>

namespace platform {

// At least 1: the stated count, else the processors online.
int32_t PlatformGetProcessorCount();
// 0 returns to the machine's count.
void PlatformSetProcessorCount(int32_t count);

// The processors free for more work: the machine's processors online less
// the threads of other work that want one (the kernel's runnable count less
// the caller, averaged over the last readings, read again at most twice a
// second; the one-minute load where that count cannot be read), at most the
// count (a stated count of 5 on a machine of 16 with 10 threads of other
// work leaves 5 free, not none), 0 when the others fill the machine; the
// count itself when neither can be read. A process may state it (a test
// whose paint must be shared however busy the machine is).
int32_t PlatformGetIdleProcessorCount();
// A negative count returns to the measured one.
void PlatformSetIdleProcessorCount(int32_t count);
// What the measure gives for a count of 'processors' on a machine with
// 'online' processors and 'others' threads of other work wanting one
// (negative or not finite: unknown).
int32_t PlatformIdleProcessorsOf(int32_t processors, int32_t online, double others);

} // namespace platform
