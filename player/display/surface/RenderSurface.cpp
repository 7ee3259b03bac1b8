/*
 * Tracks which part of a drawing surface needs repainting and manages the lifetime of the surface
 * and its pixel store. Changes to the store or the anti-alias factor lead to new bounds, and
 * invalidated rectangles are clipped to those bounds before they enter both the union and the
 * rectangle list.
 */
#include "player/display/surface/RenderSurface.h"

#include "render/bitmaps/core/LockablePixelStore.h"

namespace coreplayer {

RenderSurface::RenderSurface(DisplayList* owner, CorePlayer* player)
    : m_owner(owner)
    , m_player(player)
{
    computeBounds();
}

Surface3D& RenderSurface::ensureSurface3D()
{
    if (!m_surface3D)
        m_surface3D = std::make_unique<Surface3D>();
    return *m_surface3D;
}

RenderSurface::~RenderSurface()
{
    if (!m_storeBorrowed)
        delete m_store;
}

void RenderSurface::release()
{
    // The count starts at 1, so the creator holds a reference that it has to release too.
    if (--m_refCount == 0)
        delete this;
}

void RenderSurface::setPixelStore(render::LockablePixelStore* store)
{
    // Passing the current store again must not delete it, as it is stored again just below.
    if (m_store && m_store != store && !m_storeBorrowed)
        delete m_store;
    m_store = store;
    m_format = store ? store->format() : kNoStoreFormat;
    m_storeBorrowed = true;
    // Tracking has to be on and the bounds current before the invalidation below, which would
    // otherwise be ignored or clipped to the old size.
    m_trackingEnabled = true;
    computeBounds();
    clearDirty();
    invalidateRect(m_bounds, kGrowMode);
}

void RenderSurface::setAntialiasFactor(int32_t factor)
{
    m_antialiasFactor = factor;
    computeBounds();
}

void RenderSurface::computeBounds()
{
    int32_t width = kDefaultSizePixels;
    int32_t height = kDefaultSizePixels;
    if (m_store && m_store->isValid()) {
        width = m_store->width();
        height = m_store->height();
    }
    m_bounds = { 0, width * m_antialiasFactor, 0, height * m_antialiasFactor };
}

void RenderSurface::clearDirty()
{
    m_dirty.clear();
    m_dirtyUnion = render::SRECT::empty();
}

void RenderSurface::invalidateAll()
{
    clearDirty();
    invalidateRect(m_bounds, kGrowMode);
}

void RenderSurface::invalidateRect(const render::SRECT& rect, int mode)
{
    if (!m_trackingEnabled || m_suspended)
        return;
    // Grown by two device pixels in grow mode, then clipped to the bounds.
    render::SRECT r = rect;
    // At the default factor of 2 this is 4 sub-samples.
    if (mode == kGrowMode)
        render::SRECT::inflate(r, 2 * m_antialiasFactor);
    render::SRECT clipped = touchingPart(r, m_bounds);
    if (clipped.isEmpty())
        return;
    render::SRECT::unionRect(m_dirtyUnion, m_dirtyUnion, clipped);
    m_dirty.add(clipped);
}

} // namespace coreplayer
