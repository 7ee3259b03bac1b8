#pragma once
// Limits for one PCRE match, so that a pattern that backtracks without end
// gives up (as no match) instead of running for ever or overflowing the
// machine stack with the matcher's recursion.

#include <cstdint>

namespace qorex {

struct MatchLimits {
    // Calls of the matcher per match: the library's own default.
    static constexpr unsigned long kMatchCalls = 10'000'000;
    // Stack kept free below the matcher's deepest recursion.
    static constexpr uintptr_t kStackReserve = 128 * 1024;

    unsigned long matchCalls = kMatchCalls;
    unsigned long recursionDepth = 1;

    // The recursion depth that fits the calling thread's stack below the
    // caller's frame, less the reserve.
    static MatchLimits forCallingThread();
};

} // namespace qorex
