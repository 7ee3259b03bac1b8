/*
 * Reads the standard library's steady and system clocks as whole counts, with fractions cut off;
 * the steady count has no fixed starting date, so only the difference between two readings means
 * anything.
 */
#include "services/telemetry/connection/TelemetryClock.h"

#include <chrono>

namespace services::telemetry {

uint64_t TelemetryClock::monotonicMicroseconds() const
{
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t TelemetryClock::wallMilliseconds() const
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

const TelemetryClock& TelemetryClock::system()
{
    static const TelemetryClock clock;
    return clock;
}

} // namespace services::telemetry
