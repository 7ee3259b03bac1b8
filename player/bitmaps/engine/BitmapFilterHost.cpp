/*
 * Runs a filter effect from one bitmap into another and works out the area it covers. The host
 * answers the effect's questions from the bitmap owner, while applyFilterBetween asks the effect
 * for its bounds, checks their size, copies the source if needed, applies the effect and then
 * marks the changed pixels.
 */
#include "player/bitmaps/engine/BitmapFilterHost.h"

#include "player/bitmaps/engine/BitmapRegionOps.h"
#include "player/core/player/PlayerFacts.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/filters/FilterEffect.h"
#include "render/bitmaps/pixelops/PixelAddress.h"
#include "render/bitmaps/pixelops/PixelSource.h"
#include "render/bitmaps/pixelops/StoreBlit.h"

#include <algorithm>

namespace coreplayer {

namespace {

int32_t saturated(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// 'r' moved by (dx, dy), its edges kept inside the 32-bit range.
render::SRECT movedBy(const render::SRECT& r, int64_t dx, int64_t dy)
{
    return render::SRECT { saturated(r.xmin + dx), saturated(r.xmax + dx), saturated(r.ymin + dy), saturated(r.ymax + dy) };
}

} // namespace

int32_t BitmapFilterHost::contentVersion() const
{
    // Without a player the version kept in the owner itself is used.
    return m_owner.player ? contentVersionOf(*m_owner.player) : m_owner.contentVersion;
}

bool BitmapFilterHost::isBitmapSizeAllowed(int32_t width, int32_t height) const
{
    return m_owner.sizeAllowed(width, height);
}

std::unique_ptr<render::LockablePixelStore> BitmapFilterHost::createBitmapSurface(int32_t width, int32_t height, int32_t format,
                                                                          int32_t)
{
    // Only empty sizes are refused here; the size rule is a separate question, asked through
    // isBitmapSizeAllowed.
    if (width < 1 || height < 1)
        return nullptr;
    auto store = std::make_unique<render::CpuPixelStore>(m_owner.storeLock(), width, height, format);
    if (!store->isValid())
        return nullptr;
    return store;
}

FilterApplied applyFilterBetween(BitmapDataImpl& destination, BitmapDataImpl& sourceBitmap, const render::SRECT& s,
    render::SPOINT d, render::FilterEffect& effect)
{
    const render::SRECT b = boundsOf(sourceBitmap);
    const render::FilterScale scale;
    render::SRECT o;
    effect.computeBounds(b, s, o, 1, scale);
    // The changed rectangle C is O placed at D; the effect is handed C
    // moved once more by O's offset from S.
    const int64_t ox = int64_t(o.xmin) - s.xmin, oy = int64_t(o.ymin) - s.ymin;
    // With S starting at x 10, O spanning 5..35 and D at x 100, the changed area is 95..125; O
    // lies 5 left of S, so the target is 90..120.
    const render::SRECT changed = movedBy(o, int64_t(d.x) - s.xmin, int64_t(d.y) - s.ymin);
    const render::SRECT target = movedBy(changed, ox, oy);
    const int64_t targetWidth = int64_t(o.xmax) - o.xmin, targetHeight = int64_t(o.ymax) - o.ymin;
    BitmapFilterHost host(destination.owner());
    // Tested in 64 bits first, as the difference of two 32-bit edges may not fit the narrower type
    // the size rule takes.
    if (targetWidth > INT32_MAX || targetHeight > INT32_MAX
        || !host.isBitmapSizeAllowed(int32_t(targetWidth), int32_t(targetHeight)))
        return FilterApplied::SizeRefused;

    // Moved within one bitmap, the effect would read pixels it has written:
    // it reads a copy.
    render::LockablePixelStore* source = sourceBitmap.store();
    std::unique_ptr<render::LockablePixelStore> copy;
    // Filtering in place, with D at S's corner, needs no copy.
    if (source == destination.store() && (d.x != s.xmin || d.y != s.ymin)) {
        copy = host.createBitmapSurface(source->width(), source->height(), source->format(), render::FilterHost::kTemporarySurface);
        if (!copy)
            return FilterApplied::Failed;
        render::PixelSource whole = render::PixelSource::fromStore(*source);
        // The whole store is copied, not just S, because the effect is given the full bounds of
        // the source.
        render::blitPixelStores(whole, *copy, render::storeBounds(*source), render::SPOINT { 0, 0 }, nullptr, nullptr, true, nullptr);
        source = copy.get();
    }
    // A failure returns before anything is invalidated.
    if (!effect.applyToStores(host, source, s, destination.store(), target, b, scale))
        return FilterApplied::Failed;
    render::SRECT inside;
    render::SRECT::intersect(inside, changed, boundsOf(destination));
    if (!inside.isEmpty())
        destination.invalidate(inside, true);
    return FilterApplied::Done;
}

render::SRECT filterRectOf(const BitmapDataImpl& bitmap, const render::SRECT& rect, render::FilterEffect* effect)
{
    render::SRECT s;
    render::SRECT::intersect(s, rect, boundsOf(bitmap));
    // A rectangle outside the bitmap stays empty; the effect is not asked, so it cannot grow it.
    if (s.isEmpty())
        return {};
    render::SRECT o = s;
    if (effect)
        effect->computeBounds(boundsOf(bitmap), s, o, 1, render::FilterScale());
    return o;
}

} // namespace coreplayer
