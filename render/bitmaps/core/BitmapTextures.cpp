// The GPU side of a bitmap core (textures of the bitmap and its mip
// levels), views of pixel stores, and external frame sources.

#include "render/bitmaps/core/BitmapCache.h"
#include "render/bitmaps/core/BitmapCacheItem.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/core/SBitmapCore.h"

namespace render {

// Walks 'levels' steps down the mip chain, making levels as needed, and binds the one it reaches.
// With levels = 2 and no second level to be had, the first reduced level is used.
bool SBitmapCore::bindTexture(GpuDisplayRenderer* renderer, int unit, int levels, int filter)
{
    BitmapCache* cache = renderer ? renderer->bitmapCache() : nullptr;
    SBitmapCore* level = this;
    for (int i = 0; i < levels; ++i) {
        SBitmapCore* next = level->makeNextLevel(cache);
        if (!next)
            break;
        level = next;
    }
    int32_t bits = bitsPerPixelOfFormat(format());
    if (level->uploadTexture(renderer, unit, filter, bits))
        return true;
    // The wanted level failed: any level that can be bound will do, tried from this bitmap
    // downwards, so the largest comes first.
    for (SBitmapCore* b = this; b; b = b->m_nextLevel)
        if (b != level && b->uploadTexture(renderer, unit, filter, bits))
            return true;
    return false;
}

bool SBitmapCore::uploadTexture(GpuDisplayRenderer* renderer, int unit, int filter, int32_t bitsPerPixel)
{
    if (!renderer)
        return false;
    // Only the first renderer is recorded and told of the bitmap; later uploads keep that
    // registration until releaseTexture or attachPixelStore clears it.
    if (!m_renderer) {
        m_renderer = renderer;
        renderer->registerBitmap(this);
    }
    if (!m_texture)
        m_texture = renderer->createTexture(this);
    if (!m_texture)
        return false;
    // An item accounted in another cache is left alone, as its place in that list says nothing
    // about use here.
    if (m_cacheItem && renderer->bitmapCache() && m_cacheItem->cache() == renderer->bitmapCache())
        m_cacheItem->touch();
    if (!m_texture->isValid(renderer)) {
        // The lock must span the pointer lookup and the upload that reads through it, so both ways
        // out below unlock.
        lockBits(false);
        uint8_t* pixels = hasBits() ? getBits() : nullptr;
        if (!pixels) {
            unlockBits();
            return false;
        }
        const uint32_t* table = m_colorTable ? m_colorTable + 1 : nullptr;
        // The texture is allocated at the caller's depth, while the source rows are described by
        // this level's own format.
        bool ok = m_texture->allocate(renderer, width(), height(), bitsPerPixel)
            && m_texture->upload(renderer, 0, 0, width(), height(), pixels, rowBytes(), bitsPerPixelOfFormat(format()),
                                 table);
        unlockBits();
        if (!ok)
            return false;
    }
    return m_texture->bind(renderer, unit, filter);
}

void SBitmapCore::unbindTexture(GpuDisplayRenderer* renderer, int unit)
{
    if (m_texture)
        m_texture->unbind(renderer, unit);
}

void SBitmapCore::releaseTexture(GpuDisplayRenderer* renderer, bool keepName)
{
    {
        // While the bits are being decoded the release is only noted. The lock covers the flags
        // alone and is dropped before the texture and renderer are called.
        std::lock_guard hold(m_lock);
        if (m_decoding) {
            m_textureReleaseDeferred = true;
            return;
        }
    }
    if (m_texture)
        m_texture->release(renderer, keepName);
    // Releasing for the recorded renderer keeps the registration; passing another one, or null,
    // ends it, and the next upload registers anew.
    if (renderer != m_renderer) {
        if (m_renderer)
            m_renderer->unregisterBitmap(this);
        m_renderer = nullptr;
    }
}

void SBitmapCore::releaseTextures()
{
    for (SBitmapCore* b = this; b; b = b->m_nextLevel)
        b->releaseTexture(b->m_renderer, false);
}

void SBitmapCore::invalidateTextures()
{
    for (SBitmapCore* b = this; b; b = b->m_nextLevel) {
        // A level can have a renderer but no texture, since uploadTexture registers before
        // createTexture, which may fail.
        if (!b->m_renderer || !b->m_texture)
            continue;
        if (b->m_texture->flags())
            b->m_texture->markChanged(b->m_renderer);
        else
            b->m_texture->discard(b->m_renderer);
    }
}

uint32_t SBitmapCore::textureFormatFlags(GpuDisplayRenderer* renderer)
{
    int32_t bits = bitsPerPixelOfFormat(format());
    uint32_t flags = renderer ? renderer->formatCapabilities(bits, bits) : 0;
    // Bit 0x20 follows the size: set for 64 x 32, cleared for 64 x 33. With m_noMips it stays as
    // the renderer reported it.
    if (!m_noMips) {
        if (!(width() & 1) && !(height() & 1))
            flags |= 0x20;
        else
            flags &= ~0x20u;
    }
    if (m_hasAlpha)
        flags |= 4;
    return flags;
}

// Turns the bitmap into a view of 'store', or into an opaque 32-bit bitmap without pixels when
// that is null. What it owned before is given up first.
void SBitmapCore::attachPixelStore(LockablePixelStore* store, int32_t width, int32_t height)
{
    // Own bits, table and levels would be lost by clearing them: freed first.
    if (!m_isView) {
        freeOwnBits();
        freeMipChain();
    }
    freeColorTable();
    uint32_t cookie = guardCookie();
    m_noMips = true;
    m_nextLevel = m_parentLevel = nullptr;
    // The pixels belong to the store, so m_bits stays null and they are reached through
    // m_lockedBits.
    m_bits.set(nullptr, cookie);
    m_width.set(width, cookie);
    m_height.set(height, cookie);
    m_lockCount = 1;
    m_pinCount = 0;
    m_isView = true;
    if (m_texture) {
        // The release needs m_renderer, so the texture goes before that pointer is cleared below.
        m_texture->release(m_renderer, false);
        delete m_texture;
        m_texture = nullptr;
    }
    if (m_renderer) {
        m_renderer->unregisterBitmap(this);
        m_renderer = nullptr;
    }
    // A view has no cache item.
    setCacheItem(nullptr);
    if (store) {
        m_hasAlpha = store->format() == kStoreArgb;
        store->attachToBitmapCore(*this);
        // Chosen after attaching, because attachToBitmapCore sets the format that picks the
        // reader.
        m_reader = pixelReaderOfFormat(format());
        return;
    }
    m_hasAlpha = false;
    m_format.set(kBitmap32, cookie);
    m_lockedBits.set(nullptr, cookie);
    m_rowBytes.set(0, cookie);
    m_reader = width && height ? pixelReaderOfFormat(kBitmap32) : readEmptyPixel;
}

} // namespace render
