#pragma once
// The source of a pixel copy: a pixel store, or the bits of a bitmap core
// (always read as premultiplied 32-bit pixels, format 2).

#include <cstdint>

namespace render {

class LockablePixelStore;
class SBitmapCore;

struct PixelSource {
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 0;
    LockablePixelStore* store = nullptr;
    SBitmapCore* bitmap = nullptr;

    // The store's guarded width, height and format.
    static PixelSource fromStore(LockablePixelStore& store);
    // Locks the bitmap's bits until release. A bitmap whose pixels are not
    // 32 bits wide gives an empty source (nothing is ever read from it).
    static PixelSource fromBitmap(SBitmapCore& bitmap);
    // Unlocks a bitmap source's bits; nothing for a store source.
    void release();
};

} // namespace render
