#pragma once
// Overwrites the stack below the caller, so the collector's conservative
// scan finds no stale copy of a pointer a test has let go of.

#include <cstddef>

namespace test_support {

[[gnu::noinline]] inline void scrubStack()
{
    volatile char area[64 * 1024];
    for (size_t i = 0; i < sizeof area; ++i)
        area[i] = 0;
}

} // namespace test_support
