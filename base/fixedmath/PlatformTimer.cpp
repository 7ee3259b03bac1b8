#include "base/fixedmath/PlatformTimer.h"

#include "base/Clock.h"

namespace base {

namespace {
// Read once when the program is loaded.
const uint64_t kProcessStartMillis = base::monotonicMillis();
} // namespace

uint32_t PlatformGetTimer()
{
    return static_cast<uint32_t>((base::monotonicMillis() - kProcessStartMillis) & 0x7fffffff);
}

} // namespace base
