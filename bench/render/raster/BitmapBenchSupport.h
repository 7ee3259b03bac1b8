#pragma once
// What the bitmap benchmarks share: a raster host of version-10 content and
// a square 32-bit bitmap of random opaque pixels.

#include "render/bitmaps/core/SBitmapCore.h"
#include "render/raster/context/RasterHost.h"

#include <cstdint>
#include <cstring>
#include <random>

namespace coreplayer::bench {

struct Host final : render::RasterHost {
    int32_t contentVersion() const override { return 10; }
    bool isVersion8Content() const override { return false; }
    void abortContent() override { }
};

inline void fillRandomOpaque(render::SBitmapCore& bitmap, int32_t side, uint32_t seed)
{
    std::mt19937 rng(seed);
    bitmap.setup(render::kBitmap32, side, side, nullptr, false, false);
    bitmap.lockBits(true);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            uint32_t v = 0xff000000u | (rng() & 0xffffff);
            std::memcpy(bitmap.getBits() + size_t(y) * size_t(bitmap.rowBytes()) + size_t(x) * 4, &v, 4);
        }
    bitmap.unlockBits();
    bitmap.setHasAlpha(false);
}

} // namespace coreplayer::bench
