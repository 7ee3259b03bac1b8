// BitmapData's filter natives: applyFilter runs a filter object's effect
// from a source bitmap into this one, generateFilterRect answers the
// rectangle that effect would cover.

#include "player/bitmaps/script/BitmapNatives.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/engine/BitmapFilterHost.h"
#include "player/bitmaps/script/CopyArgumentChecks.h"
#include "player/display/script/objects/TransformValues.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/filters/FilterEffect.h"
#include "player/filters/script/FilterObjects.h"
#include "render/bitmaps/pixelops/PixelAddress.h"
#include "render/bitmaps/pixelops/PixelSource.h"
#include "render/bitmaps/pixelops/StoreBlit.h"
#include "player/geom/script/RectangleConversion.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace coreplayer {

namespace {

int32_t saturated(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// 'r' moved by (dx, dy), its edges kept inside the 32-bit range.
render::SRECT movedBy(const render::SRECT& r, int64_t dx, int64_t dy)
{
    return render::SRECT { saturated(r.xmin + dx), saturated(r.xmax + dx), saturated(r.ymin + dy), saturated(r.ymax + dy) };
}

} // namespace

void BitmapDataObject::applyFilter(BitmapDataObject* sourceBitmapData, qorex::OxmObject* sourceRect,
                                   qorex::OxmObject* destPoint, qorex::BitmapFilterObject* filter)
{
    checkValid(true);
    PlayerToplevel* top = playerToplevel();
    requireCopySources(top, sourceBitmapData, sourceRect, destPoint);
    if (!filter)
        top->throwNullArgumentError("filterObject");
    sourceBitmapData->checkValid(true);
    // A bare BitmapFilter has no effect to apply.
    render::FilterEffect* effect = filter->prepare()->effect();
    if (!effect)
        top->throwIllegalOperationError(kFilterRefused);

    const render::SRECT s = rectangleToSRECT(top, sourceRect);
    const render::SPOINT d = pointArgument(destPoint);
    const render::SRECT b = sourceBitmapData->bounds();
    const render::FilterScale scale;
    render::SRECT o;
    effect->computeBounds(b, s, o, 1, scale);
    // The changed rectangle C is O placed at D; the effect is handed C
    // moved once more by O's offset from S.
    const int64_t ox = int64_t(o.xmin) - s.xmin, oy = int64_t(o.ymin) - s.ymin;
    const render::SRECT changed = movedBy(o, int64_t(d.x) - s.xmin, int64_t(d.y) - s.ymin);
    const render::SRECT target = movedBy(changed, ox, oy);
    const int64_t targetWidth = int64_t(o.xmax) - o.xmin, targetHeight = int64_t(o.ymax) - o.ymin;
    BitmapFilterHost host(owner());
    if (targetWidth > INT32_MAX || targetHeight > INT32_MAX
        || !host.isBitmapSizeAllowed(int32_t(targetWidth), int32_t(targetHeight)))
        top->throwArgumentError(kInvalidBitmapData);

    // Moved within one bitmap, the effect would read pixels it has written:
    // it reads a copy.
    render::LockablePixelStore* source = sourceBitmapData->bitmap()->store();
    std::unique_ptr<render::LockablePixelStore> copy;
    if (source == m_bitmap->store() && (d.x != s.xmin || d.y != s.ymin)) {
        copy = host.createBitmapSurface(source->width(), source->height(), source->format(), render::FilterHost::kTemporarySurface);
        if (!copy)
            top->throwIllegalOperationError(kFilterRefused);
        render::PixelSource whole = render::PixelSource::fromStore(*source);
        render::blitPixelStores(whole, *copy, render::storeBounds(*source), render::SPOINT { 0, 0 }, nullptr, nullptr, true, nullptr);
        source = copy.get();
    }
    if (!effect->applyToStores(host, source, s, m_bitmap->store(), target, b, scale))
        top->throwIllegalOperationError(kFilterRefused);
    render::SRECT inside;
    render::SRECT::intersect(inside, changed, bounds());
    if (!inside.isEmpty())
        m_bitmap->invalidate(inside, true);
}

qorex::OxmObject* BitmapDataObject::generateFilterRect(qorex::OxmObject* sourceRect, qorex::BitmapFilterObject* filter)
{
    checkValid(false);
    PlayerToplevel* top = playerToplevel();
    if (!sourceRect)
        top->throwNullArgumentError("sourceRect");
    if (!filter)
        top->throwNullArgumentError("filterObject");
    render::SRECT s;
    render::SRECT::intersect(s, rectangleToSRECT(top, sourceRect), bounds());
    if (s.isEmpty())
        return newScriptRectangle(top, 0, 0, 0, 0);
    render::SRECT o = s;
    if (render::FilterEffect* effect = filter->effect())
        effect->computeBounds(bounds(), s, o, 1, render::FilterScale());
    return newScriptRectangle(top, o.xmin, o.ymin, double(o.xmax) - o.xmin, double(o.ymax) - o.ymin);
}

} // namespace coreplayer
