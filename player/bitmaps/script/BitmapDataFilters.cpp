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
#include "render/bitmaps/filters/FilterEffect.h"
#include "player/filters/script/FilterObjects.h"
#include "player/geom/script/RectangleConversion.h"

#include <cstdint>

namespace coreplayer {

void BitmapDataObject::applyFilter(BitmapDataObject* sourceBitmapData, qorex::OxmObject* sourceRect,
                                   qorex::OxmObject* destPoint, qorex::BitmapFilterObject* filter)
{
    checkValid(true);
    PlayerToplevel* top = playerToplevel();
    requireCopySources(top, sourceBitmapData, sourceRect, destPoint);
    // The filter has to be tested before prepare is called on it. This also means a missing filter
    // is reported ahead of a source bitmap that fails checkValid.
    if (!filter)
        top->throwNullArgumentError("filterObject");
    sourceBitmapData->checkValid(true);
    // A bare BitmapFilter has no effect to apply.
    render::FilterEffect* effect = filter->prepare()->effect();
    if (!effect)
        top->throwIllegalOperationError(kFilterRefused);

    const render::SRECT s = rectangleToSRECT(top, sourceRect);
    const render::SPOINT d = pointArgument(destPoint);
    // The throwing cases have no break because the throw leaves the function. A refused size is
    // reported as invalid bitmap data, while a failed effect gives the same error as a filter
    // without one.
    switch (applyFilterBetween(*m_bitmap, *sourceBitmapData->bitmap(), s, d, *effect)) {
    case FilterApplied::Done: return;
    case FilterApplied::SizeRefused: top->throwArgumentError(kInvalidBitmapData);
    case FilterApplied::Failed: top->throwIllegalOperationError(kFilterRefused);
    }
}

qorex::OxmObject* BitmapDataObject::generateFilterRect(qorex::OxmObject* sourceRect, qorex::BitmapFilterObject* filter)
{
    // Only a rectangle is worked out, so a pending image is left unresolved.
    checkValid(false);
    PlayerToplevel* top = playerToplevel();
    if (!sourceRect)
        top->throwNullArgumentError("sourceRect");
    if (!filter)
        top->throwNullArgumentError("filterObject");
    const render::SRECT o = filterRectOf(*m_bitmap, rectangleToSRECT(top, sourceRect), filter->effect());
    // Any empty result is normalised to a rectangle of zeros, so its raw edges do not reach the
    // script.
    if (o.isEmpty())
        return newScriptRectangle(top, 0, 0, 0, 0);
    // The subtraction is done in double because the width of an int32 range may not fit in int32:
    // from -2147483648 to 2147483647 it is 4294967295.
    return newScriptRectangle(top, o.xmin, o.ymin, double(o.xmax) - o.xmin, double(o.ymax) - o.ymin);
}

} // namespace coreplayer
