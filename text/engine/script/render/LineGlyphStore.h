#pragma once
// The cached pixels of a text line's device glyphs: one 32-bit ARGB store
// from the player's view (format 2, CPU stores accepted), accounted in the
// player's bitmap cache as a text bitmap (category 13) and kept between
// draws, so a node of unchanged size draws again without allocating (the
// store is cleared and the glyphs drawn again). A different size replaces
// the store. The cache may purge the store while it is not being drawn
// into: the node is then marked changed so its next draw makes it again.
//
// The bitmap view over the store is made on first use and kept.

#include "render/bitmaps/core/SBitmapCore.h"

#include <cstdint>
#include <memory>

namespace coreplayer {

class CorePlayer;
class LockablePixelStore;
class SObject;

class LineGlyphStore {
public:
    LineGlyphStore();
    ~LineGlyphStore();
    LineGlyphStore(const LineGlyphStore&) = delete;
    LineGlyphStore& operator=(const LineGlyphStore&) = delete;

    // The store of w x h pixels for 'node', cleared to transparent and
    // touched in the cache: the kept one when its size matches, else a new
    // one, locked once and kept locked while cached. Null when it cannot be
    // made (nothing is drawn then).
    LockablePixelStore* beginDrawing(CorePlayer& player, SObject& node, int32_t width, int32_t height);
    // Points the bitmap view at the store drawn into.
    SBitmapCore* endDrawing();
    // Unlocks and frees the store (the view is kept, empty).
    void drop();

    const LockablePixelStore* store() const { return m_store.get(); }
    int32_t width() const;
    int32_t height() const;
    bool hasBitmapView() const { return m_viewMade; }
    // How many stores were made so far (a store kept draws without one).
    int32_t storesMade() const { return m_made; }

private:
    class Item;

    std::unique_ptr<LockablePixelStore> m_store;
    Item* m_item = nullptr;   // owned by the store
    SObject* m_node = nullptr;
    bool m_drawing = false;
    bool m_viewMade = false;
    int32_t m_made = 0;
    SBitmapCore m_view;
};

} // namespace coreplayer
