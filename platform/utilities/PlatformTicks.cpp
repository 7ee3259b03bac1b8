#include "platform/utilities/PlatformTicks.h"

#include "base/fixedmath/PlatformTimer.h"

namespace platform {

uint32_t ticks60FromMicros(uint64_t micros)
{
    // 60 ticks per 10^6 us = 3 per 50000; split so the product cannot overflow.
    uint64_t ticks = (micros / 50000) * 3 + (micros % 50000) * 3 / 50000;
    return uint32_t(ticks);
}

uint32_t PlatformGetTicks60()
{
    return ticks60FromMicros(base::PlatformGetMonotonicMicros());
}

} // namespace platform
