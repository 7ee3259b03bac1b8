#pragma once
// The compatibility flag set of a compatibility level: the VM's 24 flags
// (bytes 0-2, the VM's rule for the level) and 48 player flags (bytes 3-8,
// bit 0 of byte 3 upward), switched on cumulatively by level.

#include "vm/core/oxmcore/CompatibilityRecord.h"

#include <array>
#include <cstdint>

namespace coreplayer {

struct PlayerCompatibilityFlags {
    static constexpr int32_t kPlayerFlagCount = 48;

    qorex::CompatibilityRecord vm;
    uint64_t player = 0;   // bits 0-47

    bool hasPlayerFlag(int32_t flag) const { return flag >= 0 && flag < kPlayerFlagCount && ((player >> flag) & 1); }
    // The nine bytes in their stored order.
    std::array<uint8_t, 9> bytes() const;

    static PlayerCompatibilityFlags forLevel(int32_t level);
    // The number of player flags on at 'level': flags 0 to count - 1.
    static int32_t playerFlagCountForLevel(int32_t level);
};

} // namespace coreplayer
