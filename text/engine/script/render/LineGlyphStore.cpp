/*
 * Keeps one locked pixel store for a line's glyphs between draws and lets the bitmap cache take it
 * back. beginDrawing() reuses or replaces the store and bars purging until endDrawing(), which
 * hands out a view of it. A purge runs through the nested cache item into drop(), and the node is
 * then marked changed. The two calls must be paired, as the store cannot be purged in between.
 */
#include "text/engine/script/render/LineGlyphStore.h"

#include "player/core/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/display/cachedsurface/BitmapSurfaceSource.h"
#include "player/display/node/SObject.h"
#include "render/bitmaps/core/BitmapCache.h"
#include "render/bitmaps/core/BitmapCacheItem.h"
#include "render/bitmaps/core/LockablePixelStore.h"

namespace coreplayer {

// The store's account in the player's bitmap cache.
class LineGlyphStore::Item final : public BitmapCacheItem {
public:
    Item(BitmapCache* cache, LineGlyphStore& owner) : BitmapCacheItem(cache, kCacheTextBitmap), m_owner(owner) { }
    ~Item() override { detach(); }

    uint32_t byteSize() const override
    {
        // Four bytes per pixel: a store of 100 by 20 counts as 8000 bytes, and no store as 0.
        const LockablePixelStore* store = m_owner.store();
        return store ? uint32_t(store->width()) * uint32_t(store->height()) * 4 : 0;
    }
    bool canPurge() const override { return !m_owner.m_drawing; }
    void purge() override
    {
        // The node is read first because drop() frees the store and with it this item; no member
        // may be touched afterwards.
        SObject* node = m_owner.m_node;
        m_owner.drop();
        // The node's edges fill from the freed store: draw them again.
        if (node)
            node->modify(SObject::kChanged);
    }
    void rebuild() override { }

private:
    LineGlyphStore& m_owner;
};

LineGlyphStore::LineGlyphStore() = default;

LineGlyphStore::~LineGlyphStore() { drop(); }

int32_t LineGlyphStore::width() const { return m_store ? m_store->width() : 0; }

int32_t LineGlyphStore::height() const { return m_store ? m_store->height() : 0; }

void LineGlyphStore::drop()
{
    // The view lets go of the pixels before they are unlocked and freed, so it never points at a
    // dead store.
    if (m_viewMade)
        m_view.attachPixelStore(nullptr, 0, 0);
    if (m_store)
        m_store->unlock(false);
    m_store.reset();   // deletes the item, which detaches itself
    m_item = nullptr;
}

LockablePixelStore* LineGlyphStore::beginDrawing(CorePlayer& player, SObject& node, int32_t width, int32_t height)
{
    m_node = &node;
    if (m_store && (m_store->width() != width || m_store->height() != height))
        drop();
    if (!m_store) {
        CpuSurfaceView view(player.globals().pixelStoreLock());
        std::unique_ptr<LockablePixelStore> store =
            view.createBitmapSurface(width, height, kStoreArgb, LockablePixelStore::kCpuStoreFlag);
        // Locked once, and kept locked while it is cached.
        if (!store || !store->lock(nullptr, 0))
            return nullptr;
        m_item = new Item(&player.bitmapCache(), *this);
        store->setCacheItem(m_item);
        m_store = std::move(store);
        // Attached only after m_store is set, since byteSize() reads the size through the owner
        // and would otherwise report 0.
        m_item->attach();
        ++m_made;
    }
    // Set before the cache is touched, so that canPurge() already refuses to give up this store.
    m_drawing = true;
    m_item->touch();
    m_store->clearRect(nullptr);
    return m_store.get();
}

SBitmapCore* LineGlyphStore::endDrawing()
{
    m_drawing = false;
    if (!m_store)
        return nullptr;
    m_view.attachPixelStore(m_store.get(), m_store->width(), m_store->height());
    m_viewMade = true;
    return &m_view;
}

} // namespace coreplayer
