#pragma once
// The cached pixels of a text node drawn as an image (a text engine line's
// device glyphs, a classic text field's device text): one 32-bit ARGB store
// from the player's view (format 2, CPU stores accepted), accounted in the
// player's bitmap cache as a text bitmap (category 13) and kept between
// draws, so a node of unchanged size draws again without allocating (the
// store is cleared and the text drawn again). A different size replaces
// the store. The cache may purge the store while it is not being drawn
// into (and, when the owner asks for it, only outside rendering): the node
// is then marked changed so its next draw makes it again.
//
// The bitmap view over the store is made on first use and kept, and the
// node's edges show it as one rectangle (addTextBitmapRectangle).

#include "render/bitmaps/core/BitmapCacheItem.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>
#include <memory>

namespace render { class LockablePixelStore; }

namespace coreplayer {

class CorePlayer;
class SObject;
class TextBitmapStore;
struct NodeDrawRequest;
struct NodeEdges;

// The store's account in the player's bitmap cache: its bytes (the store's
// own size when it reports one, else width x height x 4), whether it may
// be purged now, and the purge, which frees the store and marks the node
// changed.
class TextSurfaceCacheItem final : public render::BitmapCacheItem {
public:
    TextSurfaceCacheItem(render::BitmapCache* cache, TextBitmapStore& owner, CorePlayer& player, uint32_t byteSize);
    ~TextSurfaceCacheItem() override { detach(); }

    uint32_t byteSize() const override;
    bool canPurge() const override;
    void purge() override;
    void rebuild() override { }

private:
    TextBitmapStore& m_owner;
    CorePlayer& m_player;
    uint32_t m_byteSize;
};

class TextBitmapStore {
public:
    // 'onlyOutsideRendering': the cache may purge the store only while the
    // player's render nesting count is 0 and the node's display list is not
    // rendering.
    explicit TextBitmapStore(bool onlyOutsideRendering = false);
    ~TextBitmapStore();
    TextBitmapStore(const TextBitmapStore&) = delete;
    TextBitmapStore& operator=(const TextBitmapStore&) = delete;

    // The store of w x h pixels for 'node', cleared to transparent and
    // touched in the cache: the kept one when its size matches, else a new
    // one, locked once and kept locked while cached. Null when it cannot be
    // made (nothing is drawn then).
    render::LockablePixelStore* beginDrawing(CorePlayer& player, SObject& node, int32_t width, int32_t height);
    // Points the bitmap view at the store drawn into.
    render::SBitmapCore* endDrawing();
    // Unlocks and frees the store (the view is kept, empty).
    void drop();

    const render::LockablePixelStore* store() const { return m_store.get(); }
    int32_t width() const;
    int32_t height() const;
    bool hasBitmapView() const { return m_viewMade; }
    // How many stores were made so far (a store kept draws without one).
    int32_t storesMade() const { return m_made; }
    const TextSurfaceCacheItem* cacheItem() const { return m_item; }

private:
    friend class TextSurfaceCacheItem;

    std::unique_ptr<render::LockablePixelStore> m_store;
    TextSurfaceCacheItem* m_item = nullptr;   // owned by the store
    SObject* m_node = nullptr;
    bool m_onlyOutsideRendering;
    bool m_drawing = false;
    bool m_viewMade = false;
    int32_t m_made = 0;
    render::SBitmapCore m_view;
};

// The target of a node's draw in whole pixels: its store's area, else the
// raster's pixel clip; empty without a raster context.
render::SRECT textTargetPixels(const NodeDrawRequest& request);

// 'bitmap' as one rectangle of the node's edges, filled with its pixels
// (snapped to whole pixels) through 'colorTransform'; 'place' maps the
// bitmap's twips (20 a pixel) to device sub-samples. False when nothing
// was added.
bool addTextBitmapRectangle(const NodeDrawRequest& request, render::SBitmapCore* bitmap, const render::MATRIX& place,
    const render::ColorTransform& colorTransform, NodeEdges& out);

} // namespace coreplayer
