/*
 * Builds a content version's flag set by joining the bits of each step it has reached.
 */
#include "vm/core/oxmcore/CompatibilityRecord.h"

namespace qorex {

CompatibilityRecord CompatibilityRecord::forContentVersion(int32_t version)
{
    struct Step { int32_t fromVersion; uint32_t bits; };
    constexpr Step kSteps[] = {
        { 2, 0x00EEDF }, { 4, 0x01FFDF }, { 5, 0x05FFDF }, { 6, 0x07FFFF }, { 9, 0x0FFFFF }, { 12, 0x3FFFFF },
    };
    uint32_t flags = 0;
    // Version 5 joins three steps into 0x05FFDF: low 0xFFDF, high 0x05. Below 2, no bit is set.
    for (const Step& step : kSteps)
        if (version >= step.fromVersion)
            flags |= step.bits;
    CompatibilityRecord record;
    record.low = uint16_t(flags);
    record.high = uint8_t(flags >> 16);
    return record;
}

} // namespace qorex
