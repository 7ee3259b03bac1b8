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

namespace render {

namespace {

// The stack after a change that follows from the shown stack 'from' (see
// above), made from it alone: the leaving colour taken out, or the entering
// one put above the first colour of a lower order (no colour of its order
// is active) unless an opaque colour above it ends the stack, and the stack
// cut after it where it is opaque. 'from' is shorter than the stack limit,
// so the stack made here is never cut by it.
int32_t stackAfterChange(const StackRecord& from, uintptr_t key, RColor** stack)
{
    RColor* c = reinterpret_cast<RColor*>(key & ~uintptr_t(1));
    int32_t n = 0;
    if (key & 1) {
        for (int32_t i = 0; i < from.count; ++i)
            if (from.colors[i] != c)
                stack[n++] = from.colors[i];
        return n;
    }
    int32_t i = 0;
    while (i < from.count && from.colors[i]->layerOrder > c->layerOrder)
        stack[n++] = from.colors[i++];
    if (i == from.count && n && stack[n - 1]->seeThrough == 0)
        return n;
    stack[n++] = c;
    if (c->seeThrough == 0)
        return n;
    while (i < from.count)
        stack[n++] = from.colors[i++];
    return n;
}

} // namespace

void RasterContext::learnStackChange(StackChange& slot, const StackRecord* from, uintptr_t key)
{
    // Made now, so that the stack stays known for the changes after it.
    RColor* stack[256];
    int32_t n = stackAfterChange(*from, key, stack);
    const StackRecord* to = n ? makeStackRecord(stack, n) : emptyStack;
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
