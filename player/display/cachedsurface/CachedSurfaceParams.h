#pragma once
// Why a display node has a cached surface, and the parameters that go with
// the reasons (scroll rectangle in twips, opaque background colour).

#include <cstdint>

namespace coreplayer {

struct CachedSurfaceParams {
    static constexpr uint32_t kCacheAsBitmap = 0x2;
    static constexpr uint32_t kOpaqueBackground = 0x4;
    static constexpr uint32_t kScrollRect = 0x8;
    static constexpr uint32_t kFilters = 0x10;
    static constexpr uint32_t k3DTransform = 0x20;
    // Any of these: the node has a cached surface.
    static constexpr uint32_t kAnyReason = 0x3e;
    // Any of these: the surface keeps pixels.
    static constexpr uint32_t kKeepsPixels = 0x32;

    uint32_t reasons = 0;
    int32_t scrollX = 0;
    int32_t scrollY = 0;
    int32_t scrollWidth = 0;
    int32_t scrollHeight = 0;
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t alpha = 0;

    bool hasCachedSurface() const { return reasons & kAnyReason; }
    bool keepsPixels() const { return reasons & kKeepsPixels; }
    // What the script's cacheAsBitmap reads.
    bool cacheAsBitmapReads() const { return reasons & (kCacheAsBitmap | kFilters); }
};

} // namespace coreplayer
