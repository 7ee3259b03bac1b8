#pragma once
// A rectangle of pixels that a display context makes. Its memory is
// addressable only between a lock and the matching unlock. The first lock
// records the dirty rectangle (clipped to the store) and maps the pixels;
// nested locks only count, widening the dirty rectangle to the union of
// their rectangles; the last unlock unmaps.
//
// The lock count, phase and dirty rectangle of every store are guarded by
// the process globals' one spin lock, which is never held across a call:
// mapPixels and unmapPixels run outside it while the store is marked
// mapping or unmapping, and other lockers wait for that to end. Lock and
// unlock may be called from any thread; the pixel memory itself has no lock.

#include "base/SpinLock.h"
#include "render/bitmaps/core/Guarded.h"
#include "render/bitmaps/core/PixelRect.h"

#include <cstdint>

namespace render {

class BitmapCacheItem;
class SBitmapCore;

// What a GPU-backed store composites with; null for CPU stores (and every
// store until a GPU renderer exists).
class IGPUCompositing;

enum StoreFormat : int32_t {
    kStoreRgb555 = 0,     // 16-bit RGB 5-5-5, opaque
    kStoreArgbOpaque = 1, // 32-bit premultiplied ARGB, opaque
    kStoreArgb = 2,       // 32-bit premultiplied ARGB with alpha
};

// 16, 32, 32 for store formats 0, 1, 2; 0 for others.
constexpr int32_t bitDepthOfPixelFormat(int32_t format)
{
    constexpr int8_t kDepth[] = { 16, 32, 32 };
    return format >= 0 && format <= 2 ? kDepth[format] : 0;
}

class LockablePixelStore {
public:
    // Flag of views and of stores where a CPU store is acceptable.
    static constexpr int32_t kCpuStoreFlag = 0x100;

    // 'globalsLock' is the process globals' pixel-store spin lock.
    LockablePixelStore(base::SpinLock& globalsLock, int32_t width, int32_t height, int32_t format, int32_t flags);
    virtual ~LockablePixelStore();
    LockablePixelStore(const LockablePixelStore&) = delete;
    LockablePixelStore& operator=(const LockablePixelStore&) = delete;

    virtual int32_t byteSize() const;
    // Whether the store has pixel memory.
    virtual bool isValid() const = 0;
    // A bottom-up store keeps image row 0 as its last memory row.
    virtual bool isBottomUp() const { return false; }
    virtual bool ownsPixels() const { return true; }
    virtual bool attachToBitmapCore(SBitmapCore& bitmap);
    // Makes the pixels addressable (base: whether 'pixels' is set).
    virtual bool mapPixels() { return m_pixels.get() != nullptr; }
    // Writes back or uploads after the last unlock (base: nothing).
    virtual void unmapPixels(bool flag) { }
    virtual IGPUCompositing* gpuCompositing() { return nullptr; }
    // A store whose mapping addresses only the first lock's rectangle
    // refuses nested locks reaching outside it.
    virtual bool mapsFirstRectOnly() const { return false; }

    // False (store unlocked, pixels not to be touched, no unlock owed) when
    // the clipped rectangle is empty or the pixels cannot be mapped, and for
    // a nested lock reaching outside the mapped rectangle of a store that
    // maps its first rectangle only. A null rectangle is the whole store.
    bool lock(const PixelRect* rect, int32_t mode);
    void unlock(bool flag);
    // The pixels while locked, else null.
    uint8_t* getPixels() const;
    int32_t getRowBytes() const { return m_rowBytes.get(); }
    bool hasPixels() const { return m_pixels.get() != nullptr; }
    // Zeroes the rectangle (the whole store when null) of a store of at
    // least 8 bits per pixel, inside the dirty rectangle of its lock.
    void clearRect(const PixelRect* rect);

    int32_t width() const { return m_width.get(); }
    int32_t height() const { return m_height.get(); }
    int32_t format() const { return m_format.get(); }
    int32_t flags() const { return m_flags; }
    int32_t serial() const { return m_serial; }
    int32_t lockCount() const;
    int32_t lockMode() const;
    PixelRect dirtyRect() const;
    base::SpinLock& globalsLock() const { return m_globalsLock; }

    BitmapCacheItem* cacheItem() const { return m_cacheItem; }
    // Owned; deleted with the store.
    void setCacheItem(BitmapCacheItem* item);

protected:
    void setPixels(uint8_t* pixels, int32_t rowBytes);
    // For stores that are rebuilt at another size (or emptied); only while
    // unlocked.
    void setSize(int32_t width, int32_t height);
    void setFormat(int32_t format) { m_format.set(format); }

private:
    enum class Phase : uint8_t { Unlocked, Mapping, Locked, Unmapping };

    PixelRect clipped(const PixelRect* rect) const;

    int32_t m_serial;
    GuardedInt m_height;
    GuardedInt m_width;
    GuardedInt m_format;
    base::SpinLock& m_globalsLock;
    int32_t m_flags;
    GuardedPtr<uint8_t> m_pixels;
    GuardedInt m_rowBytes;
    PixelRect m_dirtyRect { 0, 0, 0, 0 };
    int32_t m_lockCount = 0;
    int32_t m_lockMode = 0;
    Phase m_phase = Phase::Unlocked;
    BitmapCacheItem* m_cacheItem = nullptr;
};

// A store whose pixels are plain memory of the system heap (the stand-in for
// the CoreGraphics-backed stores). Rows are padded to four bytes.
class CpuPixelStore : public LockablePixelStore {
public:
    CpuPixelStore(base::SpinLock& globalsLock, int32_t width, int32_t height, int32_t format);
    ~CpuPixelStore() override;

    bool isValid() const override { return hasPixels(); }

protected:
    // A store that allocates its memory later (or never), with its own flags.
    struct Deferred { };
    CpuPixelStore(base::SpinLock& globalsLock, int32_t width, int32_t height, int32_t format, int32_t flags, Deferred);
    // Memory for the current size and format (zeroed, replacing any
    // earlier); false when the size is empty or too large or memory is short.
    bool allocatePixels();
    // Frees the memory and clears the pixel pointer and row bytes.
    void freePixels();
    bool ownsMemory() const { return m_memory != nullptr; }
    uint8_t* memory() const { return m_memory; }

private:
    uint8_t* m_memory = nullptr;
};

// A store showing a rectangle of another store and sharing its pixels. It
// holds a lock of its parent for its whole life.
class PixelStoreView final : public LockablePixelStore {
public:
    // 'rect' (the parent's whole area when null) is clipped to the parent.
    PixelStoreView(LockablePixelStore& parent, const PixelRect* rect);
    ~PixelStoreView() override;

    bool isValid() const override { return m_parent.isValid(); }
    bool isBottomUp() const override { return false; }
    bool ownsPixels() const override { return false; }
    bool mapPixels() override;

    LockablePixelStore& parent() const { return m_parent; }
    PixelRect viewRect() const { return m_viewRect; }

private:
    PixelStoreView(LockablePixelStore& parent, const PixelRect& area);

    LockablePixelStore& m_parent;
    PixelRect m_viewRect;
    bool m_holdsParentLock;
};

} // namespace render
