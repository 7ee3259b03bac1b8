#pragma once
// Construction parameters of a collector.

#include <cstdint>

namespace KKgc {

struct GCConfig {
    static constexpr uint32_t kModeDisabled = 1;      // no collection
    static constexpr uint32_t kModeGreedy = 2;        // collection work on every allocation
    static constexpr uint32_t kModeIncremental = 3;
    static constexpr uint32_t kModeNonIncremental = 4;   // any other value too

    uint32_t budgetFloorPages = 256;     // least allocation budget of a cycle
    bool deferredRefCounting = true;
    bool incrementalValidation = false;  // mark increments of 1 ms
    uint32_t mode = kModeIncremental;
};

} // namespace KKgc
