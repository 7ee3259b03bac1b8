/*
 * Replays one edge through the walk's own stepping and gathers the x of each sub-row.
 */
#include "render/raster/walk/EdgeReading.h"

#include "render/raster/context/REdge.h"
#include "render/raster/walk/ActiveEdge.h"
#include "render/raster/walk/EdgeStep.h"

namespace render {

void walkedColumns(const REdge& e, bool floatStepping, std::vector<int32_t>& out)
{
    out.clear();
    const int32_t top = e.anchor1.y, bottom = e.anchor2.y;
    if (bottom <= top)
        return;
    ActiveEdge a;
    startActiveEdge(e, top, floatStepping, true, a);
    out.push_back(a.x);
    // startActiveEdge gave the first x, so top 3 and bottom 6 take two advances.
    for (int32_t y = top; y + 1 < bottom; ++y) {
        advanceActiveEdge(a, y);
        out.push_back(a.x);
    }
}

} // namespace render
