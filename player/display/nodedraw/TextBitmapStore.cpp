/*
 * Keeps a text node's drawn image in one cached pixel store and shows it as a filled rectangle
 * among the node's edges. A draw calls beginDrawing, paints into the returned store, calls
 * endDrawing for the bitmap view and passes that view to addTextBitmapRectangle. From beginDrawing
 * to endDrawing, m_drawing makes TextSurfaceCacheItem refuse a purge.
 */
#include "player/display/nodedraw/TextBitmapStore.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/player/CorePlayer.h"
#include "player/display/cachedsurface/BitmapSurfaceSource.h"
#include "player/display/nodedraw/ShapeEdges.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "player/display/fills/BitmapFills.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "render/bitmaps/core/BitmapCache.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/raster/color/RColor.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/context/RasterHost.h"
#include "render/raster/edges/EdgeBuilder.h"

namespace coreplayer {

TextSurfaceCacheItem::TextSurfaceCacheItem(render::BitmapCache* cache, TextBitmapStore& owner, CorePlayer& player,
    uint32_t byteSize)
    : render::BitmapCacheItem(cache, render::kCacheTextBitmap)
    , m_owner(owner)
    , m_player(player)
    , m_byteSize(byteSize)
{
}

uint32_t TextSurfaceCacheItem::byteSize() const
{
    const render::LockablePixelStore* store = m_owner.store();
    if (!store)
        return 0;
    const int32_t own = store->byteSize();
    return own > 0 ? uint32_t(own) : m_byteSize;
}

bool TextSurfaceCacheItem::canPurge() const
{
    if (m_owner.m_drawing)
        return false;
    if (!m_owner.m_onlyOutsideRendering)
        return true;
    // Neither inside an off-screen render nor while the node's list renders
    // (a bitmap decoded for the raster may purge the cache then).
    const DisplayList* list = m_owner.m_node ? m_owner.m_node->getDisplayList() : nullptr;
    return m_player.renderDepth() == 0 && !(list && list->rendering());
}

void TextSurfaceCacheItem::purge()
{
    // Dropping the store deletes this item as well, so the node is copied to a local first and no
    // member may be used after drop().
    SObject* node = m_owner.m_node;
    m_owner.drop();
    // The node's edges fill from the freed store: draw them again.
    if (node)
        node->modify(SObject::kChanged);
}

TextBitmapStore::TextBitmapStore(bool onlyOutsideRendering) : m_onlyOutsideRendering(onlyOutsideRendering) { }

TextBitmapStore::~TextBitmapStore() { drop(); }

int32_t TextBitmapStore::width() const { return m_store ? m_store->width() : 0; }

int32_t TextBitmapStore::height() const { return m_store ? m_store->height() : 0; }

void TextBitmapStore::drop()
{
    // The view lets go of the store before it is freed, so it is never left pointing at released
    // pixels. The unlock then pairs with the lock taken in beginDrawing.
    if (m_viewMade)
        m_view.attachPixelStore(nullptr, 0, 0);
    if (m_store)
        m_store->unlock(false);
    m_store.reset();   // deletes the item, which detaches itself
    m_item = nullptr;
    m_drawing = false;
}

render::LockablePixelStore* TextBitmapStore::beginDrawing(CorePlayer& player, SObject& node, int32_t width, int32_t height)
{
    m_node = &node;
    if (m_store && (m_store->width() != width || m_store->height() != height))
        drop();
    if (!m_store) {
        CpuSurfaceView view(player.globals().pixelStoreLock());
        std::unique_ptr<render::LockablePixelStore> store =
            view.createBitmapSurface(width, height, render::kStoreArgb, render::LockablePixelStore::kCpuStoreFlag);
        // Locked once, and kept locked while it is cached.
        if (!store || !store->lock(nullptr, 0))
            return nullptr;
        // The size passed here is the fallback for byteSize(): 200 by 50 pixels count as 40000
        // bytes.
        m_item = new TextSurfaceCacheItem(&player.bitmapCache(), *this, player, uint32_t(width) * uint32_t(height) * 4);
        store->setCacheItem(m_item);
        // Set before attach(), so that byteSize() already finds the store if it is asked while the
        // item is being attached.
        m_store = std::move(store);
        m_item->attach();
        ++m_made;
    }
    // Set before the store is touched and cleared, so canPurge() says no from here until
    // endDrawing.
    m_drawing = true;
    m_item->touch();
    m_store->clearRect(nullptr);
    return m_store.get();
}

render::SBitmapCore* TextBitmapStore::endDrawing()
{
    m_drawing = false;
    // After a failed beginDrawing this gives null, which addTextBitmapRectangle turns into false.
    if (!m_store)
        return nullptr;
    m_view.attachPixelStore(m_store.get(), m_store->width(), m_store->height());
    m_viewMade = true;
    return &m_view;
}

render::SRECT textTargetPixels(const NodeDrawRequest& request)
{
    if (!request.context)
        return render::SRECT { 0, 0, 0, 0 };
    const render::RasterTarget& target = request.context->target();
    // SRECT takes both x bounds before the y bounds: a store of 640 by 480 gives 0, 640, 0, 480.
    return target.store ? render::SRECT { 0, target.store->width(), 0, target.store->height() } : target.pixelClip;
}

bool addTextBitmapRectangle(const NodeDrawRequest& request, render::SBitmapCore* bitmap, const render::MATRIX& place,
    const render::ColorTransform& colorTransform, NodeEdges& out)
{
    if (!bitmap)
        return false;
    BitmapRectangle what;
    what.bitmap = bitmap;
    what.snapping = PixelSnapping::Always;
    what.colorTransform = colorTransform;
    RectangleTarget target;
    target.antialias = request.display && request.display->antialias > 0 ? request.display->antialias : 1;
    // The source stays off the node's colour list until the rectangle has been made, so the
    // failure path can delete it without unlinking anything.
    auto* source = new render::RColor();
    render::REdge* edges = nullptr;
    // A request without a host is treated like version 8 content.
    const bool floatPlayer = !request.host || request.host->isVersion8Content();
    if (!drawBitmapRectangle(what, place, target, floatPlayer, request.context, *source, edges, out.pool)) {
        render::RColor::destroy(*source);
        delete source;
        return false;
    }
    source->next = out.colors;
    out.colors = source;
    prependEdges(edges, out.edges);
    return true;
}

} // namespace coreplayer
