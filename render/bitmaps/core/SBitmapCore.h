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

namespace platform { class BackgroundThreadManager; }

namespace render {

class BitmapCache;
class BitmapCacheItem;
class PlatformVideoOutput;
struct DecodedVideoFrame;
class LockablePixelStore;
class SBitmapCore;
struct PixelRect;
struct RefCountedBuffer;

// What a smoothed bitmap fill tells the sampler: its inverse matrix steps
// (16.16 change of x and y per destination step in x: a, b; in y: c, d) and
// whether its colour source is transparent.
struct SmoothFill {
    int32_t a, b, c, d;
    bool transparent;
};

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
    // Format, size and reader without bits (a header-only decode).
    void describe(int32_t format, int32_t width, int32_t height);
    // Puts back the counts a rebuild reset.
    void restoreCounts(int32_t lockCount, int32_t pinCount)
    {
        m_lockCount = lockCount;
        m_pinCount = pinCount;
    }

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
    // The two halves: the worker's end of the decode (flags, wake-up) and
    // the main thread's deferred texture release and freeBits.
    void clearDecodeFlags();
    void runDeferredWork();

    // Mip levels (MipLevels.cpp). A level is format 5, half its parent's
    // size, owned through nextLevel and accounted as a MipLevelItem.
    // Null for noMips, an odd or too small size; the existing level if any.
    SBitmapCore* makeNextLevel(BitmapCache* cache);
    // The level's bits, or those in 'rect' (level pixels, x1 and y1
    // inclusive), from the nearest larger level with bits or by a reduced
    // decode of the full bitmap's character.
    void buildLevel(const PixelRect* rect);
    // Recomputes the changed rectangle (full-bitmap pixels) in every level
    // that has bits.
    void invalidateMips(int32_t x0, int32_t x1, int32_t y0, int32_t y1);
    void freeMipChain();
    // Decodes 'top's character into this level at 1/factor (2, 4 or 8).
    bool decodeReduced(SBitmapCore& top, int32_t factor);

    // One smoothed sample of a bitmap fill at 16.16 bitmap coordinates
    // (SmoothSampler.cpp): bilinear for steps up to one pixel, an area
    // average over the footprint otherwise.
    void sampleSmooth(int32_t x, int32_t y, PixelSample& out, const SmoothFill& fill);

    // TextureSource (BitmapTextures.cpp).
    bool bindTexture(GpuDisplayRenderer* renderer, int unit, int levels, int filter) override;
    void unbindTexture(GpuDisplayRenderer* renderer, int unit) override;
    // Deferred to the end of a background decode.
    void releaseTexture(GpuDisplayRenderer* renderer, bool keepName) override;
    int32_t width() const override { return m_width.get(); }
    int32_t height() const override { return m_height.get(); }
    uint32_t textureFormatFlags(GpuDisplayRenderer* renderer) override;
    // Uploads this bitmap (or level) when its texture is not valid, then binds it.
    bool uploadTexture(GpuDisplayRenderer* renderer, int unit, int filter, int32_t bitsPerPixel);
    // releaseTexture(own renderer) on the bitmap and every smaller level.
    void releaseTextures();
    // Marks changed (or discards) the textures of the bitmap and its levels.
    void invalidateTextures();
    GpuDisplayRenderer* renderer() const { return m_renderer; }

    // Makes the bitmap a view of 'store' (or an empty 32-bit view).
    void attachPixelStore(LockablePixelStore* store, int32_t width, int32_t height);

    // Video (VideoFrames.cpp). Format 6 over the source's current frame;
    // the caller points the video node at the source.
    bool showFrameSource(ExternalFrameSource* source);
    // The output's frame source when the node has no GPU renderer, else its
    // frame copied into format-5 bits. False without an output.
    bool showPlatformVideo(PlatformVideoOutput* output, bool nodeHasGpuRenderer);
    // A decoded YUV frame into format-5 bits, in row bands over idle
    // workers of the pool (job type VideoRows; null: all on the calling
    // thread).
    bool convertFrame(DecodedVideoFrame& frame, platform::BackgroundThreadManager* workers, bool gpuRenderer);
    ExternalFrameSource* externalSource() const { return m_externalSource; }
    // The field itself, for readers that follow a change of source.
    ExternalFrameSource* const* externalSourceField() const { return &m_externalSource; }
    bool sizedForVideo() const { return m_sizedForVideo; }
    void setSizedForVideo(bool sized) { m_sizedForVideo = sized; }
    bool noMips() const { return m_noMips; }
    bool alphaProvisional() const { return m_alphaProvisional; }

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
    bool isDecodePending();
    // Waits while a background decode is pending (no time-out).
    void waitForDecode();
    // Waits while a background decode is running.
    void waitWhileDecoding();
    // Enters and leaves 'lock' (waits for whoever holds it).
    void waitForLock() { std::lock_guard hold(m_lock); }
    // Under 'lock': true, with decodePending set, unless it already was.
    bool claimDecode();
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
    void buildArea(const PixelRect& area);
    void halveRows(SBitmapCore& source, const uint8_t* sourceBits, int32_t distance, const PixelRect& area);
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

} // namespace render
