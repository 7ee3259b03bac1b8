#pragma once
// The compatibility record of a content version: a 24-bit flag set that
// grows with the version. Each reader names the bit it tests.

#include <cstdint>

namespace qorex {

struct CompatibilityRecord {
    uint16_t low = 0;    // bits 0-15
    uint8_t high = 0;    // bits 16-23

    uint32_t flags() const { return uint32_t(low) | (uint32_t(high) << 16); }
    bool has(uint32_t bit) const { return flags() & bit; }

    static CompatibilityRecord forContentVersion(int32_t version);
};

// The version whose record a core keeps as its default.
constexpr int32_t kDefaultContentVersion = 23;

} // namespace qorex
