#pragma once
// Colour records the movie readers fill.

#include <cstdint>

namespace coreplayer {

// Four 16-bit channels in the order blue, green, red, alpha.
struct ColorRecord {
    uint16_t blue = 0;
    uint16_t green = 0;
    uint16_t red = 0;
    uint16_t alpha = 0;
};

// Packed 0xAARRGGBB (in memory blue, green, red, alpha).
struct SRGB {
    uint32_t value = 0;
};

struct SoundEnvelopePoint {
    uint32_t position = 0;   // 44 kHz samples
    uint16_t leftLevel = 0;
    uint16_t rightLevel = 0;
};

struct SoundInfo {
    static constexpr int kMaxEnvelopePoints = 8;

    uint8_t flags = 0;   // bit 1 sync stop, bit 0 sync no multiple
    uint32_t inPoint = 0;
    uint32_t outPoint = 0;
    uint16_t loopCount = 0;
    uint8_t envelopeCount = 0;   // as read; only the first kMaxEnvelopePoints are kept
    SoundEnvelopePoint envelope[kMaxEnvelopePoints];
};

} // namespace coreplayer
