// Following the stack the anti-aliased walk shows across the changes of its
// active colours. Each entering or leaving colour turns the shown stack
// into another; where that change follows from the shown stack alone, the
// record it led to is kept in the context's table and taken again the next
// time, so the active colours are read only after changes not seen before
// (and after those that do not follow from the shown stack, at the next
// span).
//
// The change follows from the shown stack (topmost first, cut after its
// first opaque colour) when the changing colour is not a mask, the stack is
// shorter than the stack limit, an entering colour has no neighbour of the
// same layer order (whose place would depend on colours below the cut), and
// a leaving colour is see-through (an opaque one may uncover colours below
// the cut). Masked colours outside their masks are in no shown stack, so
// one of them entering or leaving leaves the stack as it is; inside their
// masks they change it as any other colour does. A mask's change shows or
// hides what it gates, so the next span reads the active colours.
//
// The walk follows the changes it knows (followShownStack, beside
// enterColor and leaveColor); here the stack after a change not seen
// before is made from the shown stack and the change kept.

#include "render/raster/context/RasterContext.h"
#include "render/raster/context/StackChange.h"

#include "render/raster/context/PixelRun.h"
#include "render/raster/walk/StackAfterChange.h"

namespace render {

void RasterContext::learnStackChange(StackChange& slot, const StackRecord* from, uintptr_t key)
{
    // Made now, so that the stack stays known for the changes after it.
    RColor* stack[256];
    uint32_t hash = 0;
    int32_t n = stackAfterChange(*from, key, stack, hash);
    const StackRecord* to = n ? makeStackRecord(stack, n, hash) : emptyStack;
    if (!to)
        return;
    slot = { from, key, to, stackChangeBand };
    shownRecord = to;
}

void RasterContext::showStack(const StackRecord* record)
{
    if (m_settings.followShownStacks)
        shownRecord = record;
}

} // namespace render
