#include "vm/core/pcre/MatchLimits.h"

#include "base/vmpi/VMPIThreads.h"
#include "vm/core/pcre/PcreRegex.h"

namespace qorex {

namespace {

// The query reads the process's memory map on the main thread: once per thread.
uintptr_t threadStackLow()
{
    thread_local uintptr_t low = VMPI_threadStackLimit();
    return low;
}

int32_t frameBytes()
{
    static const int32_t bytes = PcreRegex::recursionFrameBytes();
    return bytes;
}

} // namespace

MatchLimits MatchLimits::forCallingThread()
{
    MatchLimits limits;
    uintptr_t here = uintptr_t(__builtin_frame_address(0));
    uintptr_t low = threadStackLow();
    if (low == 0 || here <= low + kStackReserve)
        return limits;
    uintptr_t budget = here - low - kStackReserve;
    limits.recursionDepth = budget / uintptr_t(frameBytes());
    if (limits.recursionDepth == 0)
        limits.recursionDepth = 1;
    return limits;
}

} // namespace qorex
