#pragma once
// A colour transform: per channel an 8.8 multiplier and a signed add term,
// in the order alpha, red, green, blue. 'kind' says which terms matter:
// 0 identity, 1 multipliers only, 2 add terms only, 3 both.

#include <cstddef>
#include <cstdint>

namespace render {

// A colour as four 16-bit channels, blue first.
struct ColorChannels {
    uint16_t blue, green, red, alpha;
};

struct ColorTransform {
    static constexpr int32_t kIdentity = 0;
    static constexpr int32_t kMultiply = 1;
    static constexpr int32_t kAdd = 2;

    struct Terms {
        int16_t aMul, aAdd, rMul, rAdd, gMul, gAdd, bMul, bAdd;
    };

    int32_t kind = kIdentity;
    union {
        Terms terms;
        uint32_t words[4];   // the same sixteen bytes, for copying and comparing whole
    };

    ColorTransform() : terms { 256, 0, 256, 0, 256, 0, 256, 0 } { }

    // The kind from the terms: multiplier bit when one is not 256, add bit
    // when one is not 0.
    static void updateKind(ColorTransform& ct);
    // Script's multipliers (times 256) and offsets, each truncated toward
    // zero to 32 bits with its low 16 bits kept; the kind from the terms.
    static ColorTransform fromDoubles(double rMul, double gMul, double bMul, double aMul, double rAdd, double gAdd,
        double bAdd, double aAdd);

    // Red, green and blue multipliers 256, every add term 0 and the alpha
    // multiplier, read as unsigned 16 bits, at most 256.
    static bool isAlphaOnly(const ColorTransform& ct);

    // 0xAARRGGBB through the transform; each channel add + (v * mul >> 8) as a
    // signed 16-bit value, clamped to 0..255.
    static uint32_t applyToColor(const ColorTransform& ct, uint32_t colour);
    // The colours of up to 16 gradient stops, in place; kind 0 changes nothing.
    void applyToGradientStops(uint32_t* colours, size_t count) const;
    // Each channel c becomes add + ((mul * c) >> 8) with multipliers (kind
    // bit 0), else add + c, as a signed 16-bit value clamped to 0..255.
    static void applyToChannels(const ColorTransform& ct, ColorChannels* colours, size_t count);
};

} // namespace render
