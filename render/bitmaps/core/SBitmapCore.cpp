/*
 * Holds a bitmap's pixels and governs when they exist: they are allocated by setup, pinned by
 * lockBits, and freed by freeBits while format and size remain. When bits are missing, requireBits
 * has the cache item rebuild them, and that rebuild comes back through setup. m_lockedBits is what
 * callers and pixel readers see; for a bitmap that is not a view it is set only while a lock is
 * held. The decode flags, guarded by m_lock, postpone freeing until a background decode ends, when
 * endBackgroundDecode carries it out.
 */
#include "render/bitmaps/core/SBitmapCore.h"

#include "base/vmpi/VMPIAlloc.h"
#include "render/bitmaps/core/BitmapCache.h"
#include "render/bitmaps/core/BitmapCacheItem.h"
#include "render/bitmaps/core/RefCountedBuffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace render {

SBitmapCore::SBitmapCore()
{
    reset(true);
}

SBitmapCore::SBitmapCore(RefCountedBuffer* movieBuffer, KKgc::GC* collector, const uint8_t* characterData,
                         int32_t characterLength)
    : SBitmapCore()
{
    RefCountedBuffer::share(m_movieBuffer, movieBuffer);
    RefCountedBuffer::attachCollector(m_movieBuffer, collector);
    m_characterData = characterData;
    m_characterLength = characterLength;
}

SBitmapCore::~SBitmapCore()
{
    // Detaching clears the bitmap pointer in a handle that others still hold, so their last
    // release does not delete this bitmap a second time.
    if (m_handle)
        SBitmapCoreHandle::release(m_handle, true);
    // Must come before the cache item and texture are deleted, because freeing the bits still
    // calls both.
    freeBits(true);
    delete m_texture;
    m_texture = nullptr;
    if (m_renderer)
        m_renderer->unregisterBitmap(this);
    delete m_cacheItem;
    RefCountedBuffer::release(m_movieBuffer);
    m_movieBuffer = nullptr;
}

// Sets the bits, colour table, smaller levels and cache item to null without freeing them, so
// whatever is owned there must be gone before the call. The texture and the movie buffer reference
// are released here.
void SBitmapCore::reset(bool dropHandle)
{
    if (dropHandle)
        m_handle = nullptr;
    uint32_t cookie = guardCookie();
    m_bits.set(nullptr, cookie);
    m_lockedBits.set(nullptr, cookie);
    m_rowBytes.set(0, cookie);
    m_width.set(0, cookie);
    m_height.set(0, cookie);
    m_colorTable = nullptr;
    m_externalSource = nullptr;
    m_nextLevel = nullptr;
    m_cacheItem = nullptr;
    m_parentLevel = nullptr;
    m_lockCount = m_pinCount = m_useStamp = 0;
    m_hasAlpha = m_isView = m_releaseWhenUnused = m_alphaProvisional = false;
    m_noMips = m_sharedJpegTables = m_sizedForVideo = false;
    delete m_texture;
    m_texture = nullptr;
    if (m_renderer)
        m_renderer->unregisterBitmap(this);
    m_renderer = nullptr;
    RefCountedBuffer::release(m_movieBuffer);
    m_movieBuffer = nullptr;
    m_characterData = nullptr;
    m_characterLength = 0;
}

bool SBitmapCore::setup(int32_t format, int32_t width, int32_t height, const uint32_t* colorTableSource,
                        bool alignRows, bool noMips)
{
    // Bits of an earlier set-up are not left behind (freed at once: a
    // decode in progress calls setup itself).
    freeOwnBits();
    freeColorTable();

    uint32_t cookie = guardCookie();
    // The lock count stays: bits built inside lockBits (requireBits ->
    // rebuild -> setup) belong to that lock, and requireBits then hands
    // them out.
    m_bits.set(nullptr, cookie);
    m_lockedBits.set(nullptr, cookie);
    // The table holds at most 256 entries, whatever the source's count says.
    uint32_t count = colorTableSource ? std::min<uint32_t>(colorTableSource[0], kColorTableEntries) : 0;
    // Alpha is derived from the colour table alone: one entry whose top byte is not 0xff sets it.
    // Without a table it stays false, and a caller that knows better sets it afterwards.
    m_hasAlpha = false;
    for (uint32_t i = 0; i < count; ++i)
        if ((colorTableSource[1 + i] >> 24) != 0xff)
            m_hasAlpha = true;
    m_isView = m_alphaProvisional = false;
    m_noMips = noMips;
    // Format and size under the guard cookie; the reader by format.
    m_format.set(format, cookie);
    m_width.set(width, cookie);
    m_height.set(height, cookie);
    m_reader = width && height ? pixelReaderOfFormat(format) : readEmptyPixel;
    // Rows, optionally aligned to 32 bytes.
    int32_t rowBytes = rowBytesOfFormat(format, width);
    // A row of 100 bytes becomes 128.
    if (alignRows)
        rowBytes = int32_t((int64_t(rowBytes) + 31) & ~int64_t(31));
    m_rowBytes.set(rowBytes, cookie);
    // An external bitmap holds no bits of its own.
    if (format == kBitmapExternal)
        return true;
    // A palette format copies the table.
    if (isPaletteFormat(format) && colorTableSource) {
        m_colorTable = static_cast<uint32_t*>(VMPI_alloc(kColorTableWords * sizeof(uint32_t), base::kAllocZero));
        m_colorTable[0] = count;
        memcpy(m_colorTable + 1, colorTableSource + 1, count * sizeof(uint32_t));
    }
    // Sizes that would overflow or exceed the limit are refused.
    int64_t size = int64_t(rowBytes) * height;
    // Also catches a zero size and an unknown format, whose stride is 0. Format, size and stride
    // are already stored when this returns false.
    if (size < 1 || size > kMaxBitsBytes)
        return false;
    m_bits.set(static_cast<uint8_t*>(VMPI_alloc(size_t(size), base::kAllocZero)));
    releaseTexture(m_renderer, false);
    return m_bits.get() != nullptr;
}

// Allocates for the padded size but reports another one, while the stride stays that of the padded
// rows. A 13 x 13 image in 16 x 16 blocks of format 5 keeps its 64-byte rows and reads as 13 wide.
bool SBitmapCore::setupPadded(int32_t format, int32_t reportedWidth, int32_t reportedHeight, int32_t width,
                              int32_t height, const uint32_t* colorTableSource, bool alignRows, bool noMips)
{
    bool result = setup(format, width, height, colorTableSource, alignRows, noMips);
    m_width.set(reportedWidth);
    m_height.set(reportedHeight);
    return result;
}

void SBitmapCore::setFormat(int32_t format)
{
    m_format.set(format);
    m_reader = pixelReaderOfFormat(format);
}

// Records format and size without allocating, so that the dimensions are known before any bits are
// built.
void SBitmapCore::describe(int32_t format, int32_t width, int32_t height)
{
    uint32_t cookie = guardCookie();
    m_format.set(format, cookie);
    m_width.set(width, cookie);
    m_height.set(height, cookie);
    m_reader = width && height ? pixelReaderOfFormat(format) : readEmptyPixel;
}

// Each call on an ordinary bitmap raises the count, even when no bits could be made, so it needs a
// matching unlockBits whatever getBits returns. Views and external bitmaps are not counted.
void SBitmapCore::lockBits(bool forWrite)
{
    if (m_isView) {
        if (forWrite && m_texture)
            m_texture->markChanged(m_renderer);
        return;
    }
    // A writer may change the edge pixels, so the border has to be checked again.
    if (forWrite)
        m_borderChecked = false;
    if (m_format.get() == kBitmapExternal)
        return;
    // The second condition lets a nested lock try again when the outer one ended up without bits.
    if (m_lockCount++ != 0 && m_lockedBits.get()) {
        // Locked already (its bits stay where they are): a writer still
        // leaves the GPU copy stale, to be uploaded again at its next use.
        if (forWrite && m_texture) {
            if (m_texture->flags())
                m_texture->markChanged(m_renderer);
            else
                m_texture->discard(m_renderer);
        }
        return;
    }
    if (forWrite)
        releaseTexture(m_renderer, false);
    requireBits();
    m_lockedBits.set(m_bits.get());
}

void SBitmapCore::unlockBits()
{
    if (m_isView || m_format.get() == kBitmapExternal || m_lockCount <= 0)
        return;
    // The last unlock hides the pointer but keeps the bits allocated, so the next lock costs no
    // rebuild unless they were freed meanwhile.
    if (--m_lockCount == 0)
        m_lockedBits.set(nullptr);
}

// Tries twice. If the first rebuild yields nothing, it waits for a pending decode, asks the cache
// to free as many bytes as this bitmap needs, and rebuilds once more. The bits may still be null
// afterwards.
void SBitmapCore::requireBits()
{
    if (!m_bits.get() && m_cacheItem) {
        m_cacheItem->rebuild();
        if (!m_bits.get()) {
            waitForDecode();
            if (BitmapCache* cache = m_cacheItem->cache())
                cache->purgeBytes(m_cacheItem->byteSize());
            m_cacheItem->rebuild();
        }
    }
    if (!m_isView && m_lockCount > 0)
        m_lockedBits.set(m_bits.get());
}

// Returns null for an ordinary bitmap that is not locked, even if its bits exist.
uint8_t* SBitmapCore::getBits()
{
    if (m_format.get() != kBitmapExternal && !m_lockedBits.get())
        requireBits();
    return m_lockedBits.get();
}

// The table is freed along with the bits, so it too may need a rebuild before it can be returned.
uint32_t* SBitmapCore::getColorTable()
{
    if (m_format.get() != kBitmapExternal && !m_lockedBits.get())
        requireBits();
    return m_colorTable;
}

bool SBitmapCore::hasAlpha()
{
    // A provisional flag is settled by building the bits, since the real answer is known only
    // then.
    if (!hasBits() && m_alphaProvisional && m_cacheItem)
        m_cacheItem->rebuild();
    return m_hasAlpha;
}

void SBitmapCore::freeColorTable()
{
    VMPI_free(m_colorTable);
    m_colorTable = nullptr;
}

void SBitmapCore::freeBits(bool alsoFreeLevels)
{
    {
        std::lock_guard hold(m_lock);
        // A decode is writing to this bitmap, so the request is recorded and runDeferredWork
        // repeats it with the same argument. The lock is dropped before the freeing below.
        if (m_decoding) {
            m_freeBitsDeferred = true;
            m_freeBitsDeferredArg = alsoFreeLevels;
            return;
        }
    }
    if (m_texture)
        m_texture->release(m_renderer, false);
    if (m_externalSource) {
        m_externalSource->release();
        m_externalSource = nullptr;
    }
    freeColorTable();
    // A view does not own its pixels, so they stay.
    if (m_isView)
        return;
    freeOwnBits();
    if (alsoFreeLevels)
        freeMipChain();
}

void SBitmapCore::freeOwnBits()
{
    uint8_t* bits = m_bits.get();
    if (!bits)
        return;
    // Detached while the stride is still set, so bitsByteSize gives the allocated size up to this
    // point.
    if (m_cacheItem)
        m_cacheItem->detach();
    uint32_t cookie = guardCookie();
    m_lockedBits.set(nullptr, cookie);
    m_rowBytes.set(0, cookie);
    VMPI_free(bits);
    m_bits.set(nullptr, cookie);
}

void SBitmapCore::markReleaseWhenUnused()
{
    for (SBitmapCore* level = this; level; level = level->m_nextLevel)
        level->m_releaseWhenUnused = true;
}

SBitmapCoreHandle* SBitmapCore::acquireHandle()
{
    // The handle is born with one reference standing for the bitmap itself, so the first caller
    // brings it to 2.
    if (!m_handle)
        m_handle = new SBitmapCoreHandle { this, 1 };
    ++m_handle->references;
    return m_handle;
}

void SBitmapCoreHandle::release(SBitmapCoreHandle* handle, bool detach)
{
    int32_t before = handle->references--;
    if (before > 1) {
        // A count of 2 before the release means that only the bitmap's own reference remains:
        // nobody outside uses it, and a bitmap so marked gives up its pixels but not its smaller
        // levels.
        if (before == 2 && handle->bitmap && handle->bitmap->m_releaseWhenUnused)
            handle->bitmap->freeBits(false);
        if (detach)
            handle->bitmap = nullptr;
        return;
    }
    SBitmapCore* bitmap = handle->bitmap;
    // Cleared first, because the bitmap's destructor would otherwise release the handle being
    // deleted here.
    if (bitmap)
        bitmap->m_handle = nullptr;
    delete handle;
    if (bitmap && !detach)
        delete bitmap;
}

// Finds out whether the whole outer frame of pixels has alpha 0, which lets the format-5 reader
// answer for the frame without touching the bits. An early return leaves m_borderChecked false, so
// the next call tries again.
void SBitmapCore::checkTransparentBorder()
{
    if (m_borderChecked)
        return;
    m_transparentBorder = false;
    int32_t w = width();
    int32_t h = height();
    if (m_format.get() != kBitmap32 || w <= 0 || h <= 0 || int64_t(w) * h > kMaxBorderCheckPixels)
        return;
    lockBits(false);
    const uint8_t* bits = m_lockedBits.get();
    if (!bits) {
        unlockBits();
        return;
    }
    int32_t stride = rowBytes();
    auto word = [&](int32_t x, int32_t y) {
        uint32_t v;
        memcpy(&v, bits + int64_t(y) * stride + int64_t(x) * 4, 4);
        return v;
    };
    bool transparent = true;
    // A word up to 0x00ffffff has a zero alpha byte; 0x01000000 already fails.
    for (int32_t x = 0; x < w && transparent; ++x)
        transparent = word(x, 0) <= 0x00ffffff && word(x, h - 1) <= 0x00ffffff;
    for (int32_t y = 0; y < h && transparent; ++y)
        transparent = word(0, y) <= 0x00ffffff && word(w - 1, y) <= 0x00ffffff;
    m_transparentBorder = transparent;
    m_borderChecked = true;
    unlockBits();
}

void SBitmapCore::setDecodePending(bool pending)
{
    std::lock_guard hold(m_lock);
    m_decodePending = pending;
}

void SBitmapCore::beginBackgroundDecode()
{
    std::lock_guard hold(m_lock);
    m_decoding = true;
}

bool SBitmapCore::isDecoding()
{
    std::lock_guard hold(m_lock);
    return m_decoding;
}

bool SBitmapCore::isDecodePending()
{
    std::lock_guard hold(m_lock);
    return m_decodePending;
}

void SBitmapCore::waitForDecode()
{
    std::unique_lock hold(m_lock);
    m_decodeDone.wait(hold, [this] { return !m_decodePending; });
}

void SBitmapCore::waitWhileDecoding()
{
    std::unique_lock hold(m_lock);
    m_decodeDone.wait(hold, [this] { return !m_decoding; });
}

// Test and set happen under one lock, so of two threads asking at once only one gets true and
// starts the decode.
bool SBitmapCore::claimDecode()
{
    std::lock_guard hold(m_lock);
    if (m_decodePending)
        return false;
    m_decodePending = true;
    return true;
}

void SBitmapCore::endBackgroundDecode()
{
    // The flags must go first: with m_decoding still set, the deferred freeBits would merely defer
    // itself again.
    clearDecodeFlags();
    runDeferredWork();
}

void SBitmapCore::clearDecodeFlags()
{
    std::lock_guard hold(m_lock);
    m_decoding = m_decodePending = false;
    m_decodeDone.notify_all();
}

void SBitmapCore::runDeferredWork()
{
    bool freeDeferred;
    bool freeArg;
    bool releaseDeferred;
    {
        std::lock_guard hold(m_lock);
        // The requests are taken out under the lock but carried out after it, because freeBits
        // takes m_lock itself.
        freeDeferred = std::exchange(m_freeBitsDeferred, false);
        freeArg = std::exchange(m_freeBitsDeferredArg, false);
        releaseDeferred = std::exchange(m_textureReleaseDeferred, false);
    }
    if (releaseDeferred)
        releaseTextures();
    if (freeDeferred)
        freeBits(freeArg);
}

void SBitmapCore::setCacheItem(BitmapCacheItem* item)
{
    // Without this test, setting the same item again would delete it and keep a dangling pointer.
    if (item == m_cacheItem)
        return;
    delete m_cacheItem;
    m_cacheItem = item;
}

void SBitmapCore::setNextLevel(SBitmapCore* level)
{
    m_nextLevel = level;
    if (level)
        level->m_parentLevel = this;
}

void SBitmapCore::setExternalSource(ExternalFrameSource* source)
{
    // Retaining before releasing keeps the source alive when the same one is set again and this
    // bitmap holds its last reference.
    if (source)
        source->retain();
    if (m_externalSource)
        m_externalSource->release();
    m_externalSource = source;
}

} // namespace render
