/*
 * Builds the source of a pixel copy from a store or a bitmap; a bitmap source keeps its bits
 * locked, so release must follow fromBitmap.
 */
#include "render/bitmaps/pixelops/PixelSource.h"

#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/core/SBitmapCore.h"

namespace render {

PixelSource PixelSource::fromStore(LockablePixelStore& store)
{
    return { store.width(), store.height(), store.format(), &store, nullptr };
}

PixelSource PixelSource::fromBitmap(SBitmapCore& bitmap)
{
    bitmap.lockBits(false);
    PixelSource source { 0, 0, kStoreArgb, nullptr, &bitmap };
    // The lock is held even when the source stays empty, so release is still due.
    if (bitsPerPixelOfFormat(bitmap.format()) == 32) {
        source.width = bitmap.width();
        source.height = bitmap.height();
    }
    return source;
}

void PixelSource::release()
{
    // Clearing the pointer makes a second call do nothing.
    if (bitmap) {
        bitmap->unlockBits();
        bitmap = nullptr;
    }
}

} // namespace render
