#pragma once
// The engine object behind one script BitmapData and behind the bitmap of
// every Bitmap node: an SBitmapCore that is a view of a 32-bit pixel store it
// owns (format 1 opaque, 2 premultiplied), kept locked for the bitmap's life
// so that operations reach the pixels through 'pixels' and 'rowStride'.
//
// A bitmap made from a library image shares the decoded image (the pending
// image) until the first pixel operation resolves it into a store of its
// own. The reference count covers script objects, node links and filters;
// the user table names the nodes that show the bitmap, which invalidate()
// tells about every change unless updates are locked.
//
// The owner is the player (store lock, bitmap cache, collector, size
// check); on a VM core without a player the owner carries the collector and
// the running movie's content version alone (headless probes).

#include "player/display/drawinglist/DrawingRecords.h"
#include "render/bitmaps/core/Guarded.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <memory>
#include <unordered_set>

namespace KKgc {
class GC;
}
namespace base {
class SpinLock;
}

namespace render { class BitmapCache; class LockablePixelStore; }

namespace coreplayer {

class CorePlayer;
class SCharacter;
class SObject;

struct BitmapOwner {
    CorePlayer* player = nullptr;   // null on a headless VM core
    KKgc::GC* gc = nullptr;
    int32_t contentVersion = 0;     // the size rule's version when there is no player

    // CorePlayer::isBitmapSizeValid, or the same rule by contentVersion.
    bool sizeAllowed(int64_t width, int64_t height) const;
    base::SpinLock& storeLock() const;
    render::BitmapCache* cache() const;
    // The root display list's anti-alias factor (4 without one).
    int32_t antialias() const;
};

class BitmapDataImpl final : public render::SBitmapCore {
public:
    // Surface flags of the stores made here (passed on unchanged).
    static constexpr int32_t kScriptSurfaceFlag = 0x1;
    static constexpr int32_t kSizedSurfaceFlags = 0x10100;
    static constexpr int32_t kCopySurfaceFlags = 0x100;

    // An empty bitmap with no reference (a Bitmap node without data).
    static BitmapDataImpl* createEmpty(const BitmapOwner& owner);
    // One reference. No store when a side is below 1 or the size is
    // refused; otherwise filled with 'fill' (straight alpha; opaque bitmaps
    // take it with alpha 0xff).
    static BitmapDataImpl* createSized(const BitmapOwner& owner, int32_t width, int32_t height, bool transparent,
                                       uint32_t fill, bool scriptCreated);
    // One reference; shares the decoded image of a bitmap character (kind 1).
    static BitmapDataImpl* create(const BitmapOwner& owner, SCharacter* character);
    // One reference; a copy of 'source' (sharing its pending image when it has one).
    static BitmapDataImpl* createCopy(const BitmapOwner& owner, BitmapDataImpl& source, bool scriptCreated);

    // ---- Queries ----
    int32_t getWidth() const;
    int32_t getHeight() const;
    bool hasPixels() const;
    bool hasPendingImage() const { return m_pendingImage != nullptr; }
    render::SBitmapCore* pendingCore() const { return m_pendingImage ? m_pendingImage->bitmap : nullptr; }
    render::LockablePixelStore* store() const { return m_store.get(); }
    bool transparent() const;
    // The word at (x, y) of the store; the caller checks the bounds.
    uint32_t* row(int32_t y) const { return m_pixels.get() + int64_t(y) * m_rowStride.get(); }
    int32_t rowStride() const { return m_rowStride.get(); }
    const BitmapOwner& owner() const { return m_owner; }
    // What a node draws: this bitmap when it has a store, else the pending image.
    render::SBitmapCore* drawable();

    // ---- Pending image ----
    void resolvePendingImage();

    // ---- Change notification ----
    // 'rect' in pixels (xmin, xmax, ymin, ymax).
    void invalidate(const render::SRECT& rect, bool markTextures);
    bool updatesLocked() const { return m_updatesLocked; }
    void setUpdatesLocked(bool on) { m_updatesLocked = on; }
    bool hasUsers() const { return m_users != nullptr; }
    size_t userCount() const { return m_users ? m_users->size() : 0; }

    // ---- References and users ----
    void addRef(SObject* user);
    // The last release destroys the bitmap.
    void release(SObject* user);
    int32_t refCount() const { return m_refCount; }

    // ---- Memory ----
    void setAccounted(bool on) { m_accounted = on; }
    void updateMemoryAccounting();
    uint32_t reportedBytes() const { return m_reportedBytes; }

    // ---- Seeded pixels (BitmapNoise.cpp) ----
    // Random channel values in low..high (0 <= low <= high <= 255) over
    // 'rect'; nothing without a usable store.
    void noise(const render::SRECT& rect, int32_t seed, uint32_t low, uint32_t high, uint32_t channelOptions, bool grayScale);
    // Fractal (or turbulent) gradient noise over 'rect'; 1 when written, 0
    // without a usable store. The offsets hold at least numOctaves entries.
    int32_t perlinNoise(const render::SRECT& rect, double baseX, double baseY, int32_t numOctaves, int32_t seed, bool stitch,
                        bool fractalNoise, uint32_t channelOptions, bool grayScale, const double* offsetsX,
                        const double* offsetsY);

    // ---- Derived copies ----
    // The resized copy for 'width' x 'height' (drawn again only when stale).
    render::LockablePixelStore* updateScaledCopy(int32_t width, int32_t height, int32_t antialias);
    render::LockablePixelStore* scaledCopy() const { return m_scaledCopy.get(); }
    // The GPU-side copy: none without a GPU renderer (every store here is a CPU store).
    render::LockablePixelStore* getGpuCopy();

    // ---- End of life ----
    // Empties the bitmap (no store, no pending image); the report stays.
    void dispose();

private:
    explicit BitmapDataImpl(const BitmapOwner& owner, int32_t refCount);
    ~BitmapDataImpl() override;

    // Store made, locked, accounted and viewed; false (store dropped) when invalid.
    bool adoptStore(std::unique_ptr<render::LockablePixelStore> store, int32_t category);
    void copyImageToStore(render::SBitmapCore& core);
    void dropPendingImage(bool markUsed, bool force);
    void takeImage(render::SBitmapCore& core);

    BitmapOwner m_owner;
    std::unique_ptr<render::LockablePixelStore> m_store;
    std::unique_ptr<render::LockablePixelStore> m_scaledCopy;
    bool m_scaledCopyValid = false;
    bool m_updatesLocked = false;
    bool m_accounted = false;
    uint32_t m_reportedBytes = 0;
    std::unique_ptr<std::unordered_set<SObject*>> m_users;
    int32_t m_refCount;
    render::SBitmapCoreHandle* m_pendingImage = nullptr;
    render::GuardedPtr<uint32_t> m_pixels;
    render::GuardedInt m_rowStride;
    bool m_gpuCopyValid = false;
};

// The link from one node to the bitmap it shows: the Bitmap node's (kind
// 12) character record and the bitmap fills of drawing lists hold one. It
// keeps one reference of the bitmap, with its node as a user.
class BitmapNodeRef final : public BitmapDataRef {
public:
    // With 'user', BitmapDataImpl::addRef(user); otherwise setUser later.
    BitmapNodeRef(BitmapDataImpl* bitmap, SObject* user, SCharacter* sourceCharacter);
    ~BitmapNodeRef() override;

    static BitmapNodeRef* of(const SCharacter* character);

    render::SBitmapCore* bitmap() const override;
    std::unique_ptr<BitmapDataRef> bindTo(SObject* node) const override;
    void prepareForDrawing() override;
    bool smoothing() const override { return m_smoothing; }
    PixelSnapping pixelSnapping() const override { return m_pixelSnapping; }

    BitmapDataImpl* data() const { return m_bitmap; }
    SObject* user() const { return m_user; }
    void setUser(SObject* node);
    SCharacter* sourceCharacter() const { return m_sourceCharacter; }
    void setSmoothing(bool on) { m_smoothing = on; }
    void setPixelSnapping(PixelSnapping value) { m_pixelSnapping = value; }
    // Grown by one pixel on every side, then united with the dirty rectangle.
    void addDirtyRect(const render::SRECT& rect);
    const render::SRECT& dirty() const { return m_dirty; }
    void clearDirty() { m_dirty = render::SRECT(); }

private:
    BitmapDataImpl* m_bitmap;
    SObject* m_user = nullptr;
    render::SRECT m_dirty;
    PixelSnapping m_pixelSnapping = PixelSnapping::Auto;
    bool m_smoothing = false;
    SCharacter* m_sourceCharacter;
};

// The bounds of a w x h bitmap in twips (a side that is not positive gives (20 * side, 0)).
render::SRECT bitmapBoundsInTwips(int32_t width, int32_t height);

} // namespace coreplayer
