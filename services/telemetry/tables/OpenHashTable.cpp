#include "services/telemetry/tables/OpenHashTable.h"

namespace services::telemetry {

uint32_t StackTracePolicy::hash(uintptr_t key)
{
    const auto* trace = reinterpret_cast<const uint32_t*>(key);
    const uint32_t n = trace[0];
    uint32_t sum = 0;
    for (uint32_t i = 1; i <= n; ++i)
        sum += trace[i];
    return ((n ^ (sum << 6)) >> 3) | (n << 29);
}

bool StackTracePolicy::equal(uintptr_t a, uintptr_t b)
{
    const auto* x = reinterpret_cast<const uint32_t*>(a);
    const auto* y = reinterpret_cast<const uint32_t*>(b);
    return x[0] == y[0] && std::memcmp(x + 1, y + 1, size_t(x[0]) * sizeof(uint32_t)) == 0;
}

} // namespace services::telemetry
