#pragma once
// Counters shared between threads: add 1 or -1 and return the new value.

#include <atomic>
#include <cstdint>

namespace render {

inline int32_t atomicIncrement(std::atomic<int32_t>& counter)
{
    return counter.fetch_add(1, std::memory_order_acq_rel) + 1;
}

inline int32_t atomicDecrement(std::atomic<int32_t>& counter)
{
    return counter.fetch_sub(1, std::memory_order_acq_rel) - 1;
}

} // namespace render
