#include "gc/util/platform/PlatformTimer.h"

#include "base/Clock.h"

namespace KKgc {

namespace {
// Read once when the program is loaded.
const uint64_t kProcessStartMillis = base::monotonicMillis();
} // namespace

uint32_t PlatformGetTimer()
{
    return static_cast<uint32_t>((base::monotonicMillis() - kProcessStartMillis) & 0x7fffffff);
}

} // namespace KKgc
