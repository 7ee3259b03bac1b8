/*
 * Moves a script bitmap between three states: empty, sharing a decoded image through
 * m_pendingImage, or owning a locked store in m_store. The factories pick the first state,
 * resolvePendingImage turns a shared image into a store, and dispose goes back to empty.
 * adoptStore puts a store in place and sets m_pixels and m_rowStride, through which row() finds
 * pixels. After a change, invalidate marks derived copies stale and tells the nodes in m_users,
 * where BitmapNodeRef gathers dirty rectangles. A link with a node holds one reference, and the
 * last release deletes the bitmap.
 */
#include "player/bitmaps/engine/BitmapDataImpl.h"

#include "base/SpinLock.h"
#include "gc/collector/GC.h"
#include "player/bitmaps/engine/BitmapDrawing.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/services/BitmapLimits.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/loading/bitmaps/BitmapBuilder.h"
#include "render/bitmaps/core/BitmapCache.h"
#include "render/bitmaps/core/BitmapCacheItem.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/pixelops/PixelSource.h"
#include "render/bitmaps/pixelops/StoreBlit.h"
#include "render/bitmaps/pixelops/StoreFill.h"
#include "render/raster/primitives/PixelOps.h"

namespace coreplayer {

namespace {

// Stores of a VM core without a player take this lock.
base::SpinLock& headlessStoreLock()
{
    // One lock shared by all owners without a player, made on the first call.
    static base::SpinLock lock;
    return lock;
}

render::SRECT wholeRect(int32_t w, int32_t h) { return render::SRECT { 0, w, 0, h }; }

} // namespace

// ---- Owner ----

bool BitmapOwner::sizeAllowed(int64_t width, int64_t height) const
{
    return player ? player->isBitmapSizeValid(width, height) : bitmapSizeValidForVersion(contentVersion, width, height);
}

base::SpinLock& BitmapOwner::storeLock() const { return player ? player->globals().pixelStoreLock() : headlessStoreLock(); }

render::BitmapCache* BitmapOwner::cache() const { return player ? &player->bitmapCache() : nullptr; }

int32_t BitmapOwner::antialias() const
{
    DisplayList* list = player ? player->displayTree().rootList : nullptr;
    return list ? list->antialiasFactor() : 4;
}

render::SRECT bitmapBoundsInTwips(int32_t width, int32_t height)
{
    render::SRECT r;
    // A width of 100 gives 0 to 2000, and a width of -3 gives -60 to 0, so xmin never exceeds
    // xmax.
    r.xmin = width > 0 ? 0 : 20 * width;
    r.xmax = width > 0 ? 20 * width : 0;
    r.ymin = height > 0 ? 0 : 20 * height;
    r.ymax = height > 0 ? 20 * height : 0;
    return r;
}

// ---- Construction ----

BitmapDataImpl::BitmapDataImpl(const BitmapOwner& owner, int32_t refCount) : m_owner(owner), m_refCount(refCount)
{
    m_pixels.set(nullptr);
    m_rowStride.set(0);
    attachPixelStore(nullptr, 0, 0);
}

BitmapDataImpl* BitmapDataImpl::createEmpty(const BitmapOwner& owner) { return new BitmapDataImpl(owner, 0); }

// Takes ownership of the store whether or not it succeeds. On success the store stays locked until
// dispose or the destructor unlocks it, which is what keeps m_pixels usable between operations.
bool BitmapDataImpl::adoptStore(std::unique_ptr<render::LockablePixelStore> store, int32_t category)
{
    m_store = std::move(store);
    updateMemoryAccounting();
    if (!m_store || !m_store->isValid() || !m_store->lock(nullptr, 0)) {
        m_store.reset();
        // The first accounting call may have counted the store just dropped, so the report is
        // brought back down.
        updateMemoryAccounting();
        return false;
    }
    if (render::BitmapCache* cache = m_owner.cache()) {
        auto* item = new render::PixelStoreItem(cache, category, uint32_t(m_store->byteSize()));
        m_store->setCacheItem(item);
        item->attach();
    }
    // Pixels are 32 bits wide, so the stride is counted in words, not bytes.
    const int32_t words = m_store->getRowBytes() / 4;
    uint32_t* first = reinterpret_cast<uint32_t*>(m_store->getPixels());
    if (m_store->isBottomUp()) {
        // In a bottom-up store the top row lies last in memory. With 10 words per row and 5 rows,
        // row 0 starts at word 40 and the stride is -10, so row(4) is word 0 and callers need not
        // know the orientation.
        m_pixels.set(first + int64_t(words) * (m_store->height() - 1));
        m_rowStride.set(-words);
    } else {
        m_pixels.set(first);
        m_rowStride.set(words);
    }
    return true;
}

BitmapDataImpl* BitmapDataImpl::createSized(const BitmapOwner& owner, int32_t width, int32_t height, bool transparent,
                                            uint32_t fill, bool scriptCreated)
{
    auto* b = new BitmapDataImpl(owner, 1);
    // A refused size still returns an object holding one reference, so callers learn of it through
    // hasPixels() or store(), not a null pointer.
    if (width < 1 || height < 1 || !owner.sizeAllowed(width, height))
        return b;
    (void)scriptCreated;   // the surface flag only tells the view where the store comes from
    auto store = std::make_unique<render::CpuPixelStore>(owner.storeLock(), width, height, transparent ? render::kStoreArgb : render::kStoreArgbOpaque);
    if (!b->adoptStore(std::move(store), render::kCacheBitmapData))
        return b;
    // The transparent format holds premultiplied colour, so the fill is converted first. An opaque
    // bitmap overrides the alpha instead: 0x00123456 is stored as 0xff123456.
    const uint32_t colour = transparent ? premultiplyColour(fill) : (fill | 0xff000000u);
    render::fillRect(*b->m_store, wholeRect(width, height), colour);
    b->attachPixelStore(b->m_store.get(), width, height);
    return b;
}

BitmapDataImpl* BitmapDataImpl::create(const BitmapOwner& owner, SCharacter* character)
{
    auto* b = new BitmapDataImpl(owner, 1);
    if (!character || character->kind != kCharBitmap)
        return b;
    SCharacter::BitmapData& bits = character->bitmap();
    // The core is made on first need and kept in the character, so later bitmaps of the same
    // character share it.
    if (!bits.core && character->data)
        bits.core = new render::SBitmapCore(nullptr, nullptr, character->data, character->dataLength);
    if (!bits.core)
        return b;
    if (owner.player)
        ensureBits(*bits.core, *owner.player, nullptr, false);
    b->m_pendingImage = bits.core->acquireHandle();
    // This pin is paired with the unpin in dropPendingImage; while it is held, that function frees
    // no bits on behalf of another sharer.
    bits.core->pin();
    return b;
}

BitmapDataImpl* BitmapDataImpl::createCopy(const BitmapOwner& owner, BitmapDataImpl& source, bool scriptCreated)
{
    auto* b = new BitmapDataImpl(owner, 1);
    (void)scriptCreated;
    if (!source.hasPixels())
        return b;
    // An undecided source is not resolved by being copied: both bitmaps share the core, and each
    // makes its own store when it is resolved.
    if (render::SBitmapCore* core = source.pendingCore()) {
        b->m_pendingImage = core->acquireHandle();
        core->pin();
        return b;
    }
    // The store exists here, because hasPixels() was true and there is no pending core.
    render::LockablePixelStore& from = *source.m_store;
    const int32_t w = from.width();
    const int32_t h = from.height();
    if (!b->adoptStore(std::make_unique<render::CpuPixelStore>(owner.storeLock(), w, h, from.format()), render::kCacheBitmapDataCopy))
        return b;
    render::PixelSource src = render::PixelSource::fromStore(from);
    render::blitPixelStores(src, *b->m_store, wholeRect(w, h), render::SPOINT { 0, 0 }, nullptr, nullptr, true, nullptr);
    b->attachPixelStore(b->m_store.get(), w, h);
    return b;
}

BitmapDataImpl::~BitmapDataImpl()
{
    // Passing false for markUsed leaves the shared image's decoded bits alone.
    dropPendingImage(false, false);
    freeMipChain();
    if (m_store) {
        m_store->unlock(false);
        m_store.reset();
    }
    m_users.reset();
    m_scaledCopy.reset();
    // Gives back the whole reported amount, which dispose leaves standing.
    if (m_reportedBytes && m_owner.gc)
        m_owner.gc->signalFreeWork(m_reportedBytes, 1);
    attachPixelStore(nullptr, 0, 0);
}

// ---- Queries ----

int32_t BitmapDataImpl::getWidth() const
{
    if (m_store)
        return m_store->width();
    return m_pendingImage && m_pendingImage->bitmap ? m_pendingImage->bitmap->width() : 0;
}

int32_t BitmapDataImpl::getHeight() const
{
    if (m_store)
        return m_store->height();
    return m_pendingImage && m_pendingImage->bitmap ? m_pendingImage->bitmap->height() : 0;
}

bool BitmapDataImpl::hasPixels() const
{
    if (m_store)
        return m_store->width() > 0 && m_store->height() > 0 && m_store->isValid();
    // Without a store, a pending image counts when its bits are present or it has a cache item.
    render::SBitmapCore* core = pendingCore();
    return core && (core->hasBits() || core->cacheItem());
}

bool BitmapDataImpl::transparent() const
{
    if (render::SBitmapCore* core = pendingCore())
        return core->hasAlpha();
    return m_store && m_store->format() == render::kStoreArgb;
}

render::SBitmapCore* BitmapDataImpl::drawable()
{
    if (m_store)
        return this;
    return pendingCore();
}

// ---- Pending image ----

void BitmapDataImpl::resolvePendingImage()
{
    render::SBitmapCore* core = pendingCore();
    if (!core)
        return;
    if (m_owner.player)
        ensureBits(*core, *m_owner.player, nullptr, false);
    copyImageToStore(*core);
    // The copy must come first, as it reads the shared core. The image is dropped even if no store
    // could be made, and the bitmap is then empty.
    dropPendingImage(true, false);
    invalidate(wholeRect(getWidth(), getHeight()), true);
    // drawable() now returns this object instead of the shared core, so users are marked here even
    // when locked updates made invalidate return early.
    if (m_users) {
        for (SObject* user : *m_users)
            user->modify(SObject::kChanged);
    }
}

void BitmapDataImpl::copyImageToStore(render::SBitmapCore& core)
{
    if (!core.hasBits() || core.width() <= 0 || core.height() <= 0)
        return;
    const int32_t w = core.width();
    const int32_t h = core.height();
    const bool alpha = core.hasAlpha();
    if (!adoptStore(std::make_unique<render::CpuPixelStore>(m_owner.storeLock(), w, h, alpha ? render::kStoreArgb : render::kStoreArgbOpaque),
                    render::kCacheBitmapData))
        return;
    m_store->clearRect(nullptr);
    drawCoreIntoStore(*m_store, core, m_owner, nullptr);
    // Forces alpha to 0xff in every pixel, so the opaque format holds whatever alpha the drawing
    // left.
    if (!alpha) {
        for (int32_t y = 0; y < h; ++y) {
            uint32_t* p = row(y);
            for (int32_t x = 0; x < w; ++x)
                p[x] |= 0xff000000u;
        }
    }
    attachPixelStore(m_store.get(), w, h);
}

void BitmapDataImpl::dropPendingImage(bool markUsed, bool force)
{
    if (!m_pendingImage)
        return;
    if (render::SBitmapCore* core = m_pendingImage->bitmap) {
        core->unpin();
        // The unpin above comes first so that this bitmap's own pin does not count; any other pin
        // or lock keeps the bits. Without force they go only once the cache has moved past the age
        // limit: a counter of 120, a stamp of 20 and a limit of 50 give 100 > 50, so they are
        // freed.
        if (markUsed && core->lockCount() == 0 && core->pinCount() == 0) {
            render::BitmapCache* cache = m_owner.cache();
            if (force || (cache && core->cacheItem() && cache->useCounter() - core->cacheItem()->stamp() > cache->ageLimit()))
                core->freeBits(false);
        }
    }
    // The handle goes last, since the steps above still use the core it leads to.
    render::SBitmapCoreHandle::release(m_pendingImage, false);
    m_pendingImage = nullptr;
}

// ---- Change notification ----

void BitmapDataImpl::invalidate(const render::SRECT& rect, bool markTextures)
{
    // Copies become stale even while updates are locked; mips and users are reached only when they
    // are not.
    m_scaledCopyValid = false;
    m_gpuCopyValid = false;
    if (markTextures)
        invalidateTextures();
    if (m_updatesLocked)
        return;
    if (!rect.isEmpty())
        invalidateMips(rect.xmin, rect.xmax, rect.ymin, rect.ymax);
    if (!m_users)
        return;
    for (SObject* user : *m_users) {
        SCharacter* c = user->character();
        // Bitmap nodes collect the changed rectangle in their link, while other users are just
        // marked as changed.
        if (c && c->kind == kCharBitmapNode) {
            if (BitmapNodeRef* ref = BitmapNodeRef::of(c))
                ref->addDirtyRect(rect);
            user->modify(SObject::kBitmapChanged);
        } else {
            user->modify(SObject::kChanged);
        }
    }
}

// ---- References and users ----

void BitmapDataImpl::addRef(SObject* user)
{
    ++m_refCount;
    if (!user)
        return;
    if (!m_users)
        m_users = std::make_unique<std::unordered_set<SObject*>>(3);
    // The set holds a node once however often it is added, though the count rises on each call.
    m_users->insert(user);
}

void BitmapDataImpl::release(SObject* user)
{
    if (user && m_users)
        m_users->erase(user);
    // The object may be gone after this line, so callers must not touch it again. The test is <= 0
    // because createEmpty starts at 0, where a release without an addRef gives -1.
    if (--m_refCount <= 0)
        delete this;
}

// ---- Memory ----

void BitmapDataImpl::updateMemoryAccounting()
{
    // Reports differences, not totals: with 400 bytes reported, a new 100-byte scaled copy makes
    // the sum 500 and signals 100. With accounting off the sum is 0, so the next call returns
    // everything reported before.
    uint32_t sum = 0;
    if (m_accounted) {
        for (const render::LockablePixelStore* s : { m_store.get(), m_scaledCopy.get() }) {
            if (s && s->isValid())
                sum += uint32_t(s->byteSize());
        }
    }
    if (sum == m_reportedBytes || !m_owner.gc) {
        m_reportedBytes = m_owner.gc ? sum : m_reportedBytes;
        return;
    }
    if (sum > m_reportedBytes)
        m_owner.gc->signalAllocWork(sum - m_reportedBytes, 1);
    else
        m_owner.gc->signalFreeWork(m_reportedBytes - sum, 1);
    m_reportedBytes = sum;
}

// ---- Derived copies ----

render::LockablePixelStore* BitmapDataImpl::updateScaledCopy(int32_t width, int32_t height, int32_t antialias)
{
    // A copy of the right size keeps its store and is redrawn when stale; another size needs a new
    // store.
    if (m_scaledCopy && m_scaledCopy->width() == width && m_scaledCopy->height() == height) {
        if (m_scaledCopyValid)
            return m_scaledCopy.get();
    } else {
        m_scaledCopy.reset();
        m_scaledCopyValid = false;
        // Drawing reads this bitmap's own store, so a shared image has to be resolved first.
        resolvePendingImage();
        if (!m_store || width < 1 || height < 1)
            return nullptr;
        auto copy = std::make_unique<render::CpuPixelStore>(m_owner.storeLock(), width, height, m_store->format());
        if (!copy->isValid()) {
            updateMemoryAccounting();
            return nullptr;
        }
        m_scaledCopy = std::move(copy);
        updateMemoryAccounting();
    }
    if (!m_store)
        return nullptr;
    m_scaledCopy->clearRect(nullptr);
    drawScaledCopy(*m_scaledCopy, *this, m_store->width(), m_store->height(), m_owner, antialias);
    m_scaledCopyValid = true;
    return m_scaledCopy.get();
}

render::LockablePixelStore* BitmapDataImpl::getGpuCopy()
{
    m_gpuCopyValid = true;
    return nullptr;
}

// ---- End of life ----

void BitmapDataImpl::dispose()
{
    // With force set, the decoded bits are freed whatever their age, provided nobody else pins or
    // locks them.
    dropPendingImage(true, true);
    freeMipChain();
    // The base view is cleared before the store behind it is unlocked and destroyed. The object
    // itself lives on for its remaining references.
    attachPixelStore(nullptr, 0, 0);
    if (m_store) {
        m_store->unlock(false);
        m_store.reset();
    }
    m_pixels.set(nullptr);
    m_rowStride.set(0);
    m_scaledCopy.reset();
    m_scaledCopyValid = false;
    m_gpuCopyValid = false;
}

// ---- The node link ----

BitmapNodeRef::BitmapNodeRef(BitmapDataImpl* bitmap, SObject* user, SCharacter* sourceCharacter)
    : m_bitmap(bitmap), m_sourceCharacter(sourceCharacter)
{
    // Without a node the link takes no reference yet, so until setUser is called something else
    // must keep the bitmap alive.
    if (user)
        setUser(user);
}

BitmapNodeRef::~BitmapNodeRef()
{
    if (m_user)
        m_bitmap->release(m_user);
}

BitmapNodeRef* BitmapNodeRef::of(const SCharacter* character)
{
    // Gives null for a missing character, an empty bitmapRef or a link of another type, so callers
    // test the result.
    return character ? dynamic_cast<BitmapNodeRef*>(character->bitmapRef.get()) : nullptr;
}

// Call at most once per link and with a real node: each call takes a reference, and the destructor
// gives back one, for a non-null m_user.
void BitmapNodeRef::setUser(SObject* node)
{
    m_user = node;
    m_bitmap->addRef(node);
}

render::SBitmapCore* BitmapNodeRef::bitmap() const { return m_bitmap->drawable(); }

std::unique_ptr<BitmapDataRef> BitmapNodeRef::bindTo(SObject* node) const
{
    // The new link takes its own reference for the node and starts with an empty dirty rectangle;
    // just the drawing settings carry over.
    auto ref = std::make_unique<BitmapNodeRef>(m_bitmap, node, m_sourceCharacter);
    ref->m_smoothing = m_smoothing;
    ref->m_pixelSnapping = m_pixelSnapping;
    return ref;
}

void BitmapNodeRef::prepareForDrawing() { }

void BitmapNodeRef::addDirtyRect(const render::SRECT& rect)
{
    if (rect.isEmpty())
        return;
    // A change over 10 to 20 becomes 9 to 21, and one starting at 0 reaches -1, so the result can
    // lie outside the bitmap.
    const render::SRECT grown { rect.xmin - 1, rect.xmax + 1, rect.ymin - 1, rect.ymax + 1 };
    if (m_dirty.isEmpty())
        m_dirty = grown;
    else
        render::SRECT::unionRect(m_dirty, m_dirty, grown);
}

} // namespace coreplayer
