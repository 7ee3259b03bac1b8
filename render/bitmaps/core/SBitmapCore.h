#pragma once
// The pixel container of every bitmap the player keeps. A bitmap core knows
// its format, size and stride, owns its bits and colour table, builds
// missing bits on demand through its cache item, and hands pixels out
// between lockBits and unlockBits; readers address 'lockedBits' only.
// Alternatively it is a view of a pixel store's memory ('isView': lock and
// unlock do nothing, there are no own bits and no cache item).
//
// Invariants: 'lockedBits' == 'bits' while a non-view bitmap is locked and
// has bits, null when it is unlocked. Sizes, stride, format and both pixel
// pointers are guarded values. Everything runs on the main thread except a
// background decode; 'lock' guards only the decode flags and is never held
// while decoding or drawing.

#include "render/bitmaps/core/Guarded.h"
#include "render/bitmaps/core/PixelFormat.h"
#include "render/bitmaps/core/TextureSource.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace KKgc { class GC; }

namespace coreplayer {

class BitmapCacheItem;
class LockablePixelStore;
class SBitmapCore;
struct RefCountedBuffer;

using PixelReader = void (*)(SBitmapCore& bitmap, int32_t x, int32_t y, PixelSample& out);

// Writes (0, 0, 0, 255): the reader of a bitmap without width or height.
void readEmptyPixel(SBitmapCore& bitmap, int32_t x, int32_t y, PixelSample& out);
// The reader of a format code 0-6 (readEmptyPixel for others).
PixelReader pixelReaderOfFormat(int32_t format);

// Shared between a bitmap and the holders that may outlive it.
struct SBitmapCoreHandle {
    SBitmapCore* bitmap;
    int32_t references;

    // Drops one reference. From two to one, a bitmap marked releaseWhenUnused
    // frees its bits; with 'detach' the bitmap pointer is cleared. The last
    // reference frees the handle and, unless 'detach', deletes the bitmap.
    static void release(SBitmapCoreHandle* handle, bool detach);
};

class SBitmapCore : public TextureSource {
public:
    // Colour tables: word 0 the entry count, then 256 entry words.
    static constexpr int kColorTableEntries = 256;
    static constexpr int kColorTableWords = 1 + kColorTableEntries;
    static constexpr int64_t kMaxBitsBytes = 0x7fffffff;
    static constexpr int32_t kMaxBorderCheckPixels = 0x40000;

    SBitmapCore();
    // A bitmap character: keeps a share of its movie's data buffer (reported
    // to 'collector') so that it can be decoded again after a purge.
    SBitmapCore(RefCountedBuffer* movieBuffer, KKgc::GC* collector, const uint8_t* characterData,
                int32_t characterLength);
    ~SBitmapCore() override;
    SBitmapCore(const SBitmapCore&) = delete;
    SBitmapCore& operator=(const SBitmapCore&) = delete;

    // Clears every field but the decode flags and the border state; old bits
    // and tables are not freed (freeBits first).
    void reset(bool dropHandle);

    // Describes the bitmap and allocates zero-filled bits. 'colorTableSource'
    // has the colour-table layout (count, entries). False, with no bits, when
    // rowBytes * height (64-bit) is outside 1 ... 0x7fffffff; the format, size
    // and reader are set all the same. Format 6 has no bits and answers true.
    bool setup(int32_t format, int32_t width, int32_t height, const uint32_t* colorTableSource, bool alignRows,
               bool noMips);
    // setup with the allocated size, then the reported size in width/height.
    bool setupPadded(int32_t format, int32_t reportedWidth, int32_t reportedHeight, int32_t width, int32_t height,
                     const uint32_t* colorTableSource, bool alignRows, bool noMips);
    void setFormat(int32_t format);

    // Every unlockBits matches a lockBits. A write lock makes the GPU copy
    // stale and the border check out of date.
    void lockBits(bool forWrite);
    void unlockBits();
    // Builds missing bits: the cache item's rebuild; when that fails, waits
    // for a pending background decode, purges the cache by the item's size
    // and rebuilds once more.
    void requireBits();
    bool hasBits() const { return m_isView || m_bits.get() != nullptr; }
    // The locked pixels (null unless locked or a view).
    uint8_t* getBits();
    uint32_t* getColorTable();
    bool hasAlpha();
    void pin() { ++m_pinCount; }
    void unpin() { --m_pinCount; }

    // Frees colour table, frame source and (not for views) the bits, and with
    // 'alsoFreeLevels' the smaller mip levels. During a background decode it
    // is deferred to the decode's end.
    void freeBits(bool alsoFreeLevels);
    void markReleaseWhenUnused();

    SBitmapCoreHandle* acquireHandle();

    // Whether every outer-row and outer-column pixel of a format-5 bitmap of
    // at most kMaxBorderCheckPixels has alpha 0 (cached until a write lock).
    void checkTransparentBorder();

    // Background decode flags (taken under 'lock').
    void setDecodePending(bool pending);
    void beginBackgroundDecode();
    // Clears the flags, wakes waiters and runs what was deferred meanwhile.
    void endBackgroundDecode();

    // TextureSource. No GPU renderer exists yet: 'texture' stays null.
    bool bindTexture(GpuDisplayRenderer* renderer, int unit, int filter) override;
    void unbindTexture(GpuDisplayRenderer* renderer, int unit) override;
    void releaseTexture(GpuDisplayRenderer* renderer, bool keepName) override;
    int32_t width() const override { return m_width.get(); }
    int32_t height() const override { return m_height.get(); }
    uint32_t textureFormatFlags() const override { return 0; }

    // One pixel through the current format's reader.
    void read(int32_t x, int32_t y, PixelSample& out) { m_reader(*this, x, y, out); }
    PixelReader reader() const { return m_reader; }

    int32_t format() const { return m_format.get(); }
    int32_t rowBytes() const { return m_rowBytes.get(); }
    int32_t lockCount() const { return m_lockCount; }
    int32_t pinCount() const { return m_pinCount; }
    bool isView() const { return m_isView; }
    bool transparentBorder() const { return m_transparentBorder; }
    bool borderChecked() const { return m_borderChecked; }
    bool isDecoding();
    bool releaseWhenUnused() const { return m_releaseWhenUnused; }
    bool sharedJpegTables() const { return m_sharedJpegTables; }
    void setSharedJpegTables(bool shared) { m_sharedJpegTables = shared; }
    void setProvisionalAlpha(bool hasAlpha)
    {
        m_hasAlpha = hasAlpha;
        m_alphaProvisional = true;
    }
    void setHasAlpha(bool hasAlpha)
    {
        m_hasAlpha = hasAlpha;
        m_alphaProvisional = false;
    }
    BitmapTexture* texture() const { return m_texture; }

    // The cache item is owned; setting one deletes the previous.
    BitmapCacheItem* cacheItem() const { return m_cacheItem; }
    void setCacheItem(BitmapCacheItem* item);
    SBitmapCore* nextLevel() const { return m_nextLevel; }
    void setNextLevel(SBitmapCore* level);
    SBitmapCore* parentLevel() const { return m_parentLevel; }

    RefCountedBuffer* movieBuffer() const { return m_movieBuffer; }
    const uint8_t* characterData() const { return m_characterData; }
    int32_t characterLength() const { return m_characterLength; }
    SBitmapCoreHandle* handle() const { return m_handle; }
    void setExternalSource(ExternalFrameSource* source);

private:
    friend class LockablePixelStore;
    friend struct SBitmapCoreTestAccess;
    friend struct SBitmapCoreHandle;
    friend struct PixelReaders;

    void initialiseFields();
    void freeColorTable();
    // Detaches the cache item and frees the bits, now.
    void freeOwnBits();

    BitmapTexture* m_texture = nullptr;
    GpuDisplayRenderer* m_renderer = nullptr;
    GuardedPtr<uint8_t> m_bits;
    GuardedPtr<uint8_t> m_lockedBits;
    uint32_t* m_colorTable = nullptr;
    GuardedInt m_format;
    GuardedInt m_width;
    GuardedInt m_height;
    GuardedInt m_rowBytes;
    int32_t m_lockCount = 0;
    int32_t m_pinCount = 0;
    BitmapCacheItem* m_cacheItem = nullptr;
    SBitmapCore* m_parentLevel = nullptr;
    RefCountedBuffer* m_movieBuffer = nullptr;
    const uint8_t* m_characterData = nullptr;
    int32_t m_characterLength = 0;
    int32_t m_useStamp = 0;
    bool m_hasAlpha = false;
    bool m_isView = false;
    bool m_releaseWhenUnused = false;
    bool m_alphaProvisional = false;
    std::recursive_mutex m_lock;
    std::condition_variable_any m_decodeDone;
    bool m_decodePending = false;
    bool m_decoding = false;
    bool m_freeBitsDeferred = false;
    bool m_freeBitsDeferredArg = false;
    bool m_textureReleaseDeferred = false;
    bool m_noMips = false;
    bool m_sharedJpegTables = false;
    bool m_sizedForVideo = false;
    SBitmapCore* m_nextLevel = nullptr;
    SBitmapCoreHandle* m_handle = nullptr;
    ExternalFrameSource* m_externalSource = nullptr;
    PixelReader m_reader = readEmptyPixel;
    bool m_transparentBorder = false;
    bool m_borderChecked = false;
};

} // namespace coreplayer
