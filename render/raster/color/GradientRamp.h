#pragma once
// The 257-entry colour ramp of a gradient record: premultiplied 0xAARRGGBB
// words, entry 256 the last stop's colour, so that an index of 0..256 needs
// no bounds test.

#include <cstdint>

namespace coreplayer {

struct GradientRecord {
    static constexpr int32_t kMaxStops = 16;
    uint8_t count = 0;                // 1..16 stops are used
    uint8_t ratios[kMaxStops] = {};   // 0..255, ascending
    uint32_t colors[kMaxStops] = {};  // 0xAARRGGBB, straight alpha
};

inline constexpr int32_t kGradientRampEntries = 257;

// Fills 'ramp' from the record's stops (count 0 gives a zero ramp),
// interpolating in linear-light RGB when asked; returns kGradientRampEntries.
int32_t buildGradientRamp(const GradientRecord& record, uint32_t* ramp, bool linearLight);

} // namespace coreplayer
