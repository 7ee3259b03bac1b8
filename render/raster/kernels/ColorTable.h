#pragma once
// A colour transform turned into byte lookups per pixel. Modes: 0 the maps
// apply to the channels as they are; 1 channels are unpremultiplied first
// and premultiplied again after; 3 only the alpha multiplier is used and
// scales all four channels.

#include "render/raster/primitives/RPixel.h"

#include <cstdint>

namespace render {

struct ColorTransform;

struct ColorTable {
    static constexpr uint8_t kModePlain = 0;
    static constexpr uint8_t kModeUnpremultiplied = 1;
    static constexpr uint8_t kModeAlphaScale = 3;

    uint8_t redMap[256];
    uint8_t greenMap[256];
    uint8_t blueMap[256];
    uint8_t alphaMap[256];
    uint8_t mode = 0;
    // blue, green, red, alpha multipliers, then blue, green, red, alpha adds.
    int16_t terms[8] = {};
};

// v = add * 256 + i * multiplier; entry v >> 8 within 0..0xffff, else 0
// (negative) or 255.
void buildChannelMap(int32_t multiplier, int32_t add, uint8_t* map);
// False (no table needed; 'out' untouched) for an identity transform, or
// for an alpha-only one with multiplier 256 under content after version 6
// ('contentVersion': the movie version whose rules apply).
bool buildColorTable(int32_t contentVersion, const ColorTransform& transform, ColorTable& out, bool seeThrough);
void applyColorTable(const ColorTable& table, RPixel* pixels, int32_t n);
// The table of 'transform' (heap), or null when none applies.
ColorTable* makeColorTable(int32_t contentVersion, const ColorTransform& transform, bool seeThrough);
// The table of a layer level: mode 1, or mode 3 with the alpha multiplier
// when the transform is alpha-only (no content-version rule here).
void buildLevelColorTable(const ColorTransform& transform, ColorTable& out);

} // namespace render
