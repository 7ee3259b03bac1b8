/*
 * Copies a Scale9Mapping into the flat grid and matrix array of the vertex stage.
 */
#include "render/gpu/display/NineSliceGrid.h"

#include "player/display/nodedraw/Scale9Mapping.h"

namespace render::gpu {

GpuNineSlice nineSliceOf(const coreplayer::Scale9Mapping& mapping)
{
    GpuNineSlice grid;
    const SRECT& g = mapping.grid;
    // Corner by corner, unlike SRECT's order.
    grid.inner = {float(g.xmin), float(g.ymin), float(g.xmax), float(g.ymax)};
    for (int32_t i = 0; i < GpuNineSlice::kSlices; ++i)
        grid.matrices[size_t(i)] = mapping.regions[i];
    // Slots 9 and 10 follow the nine regions.
    grid.matrices[9] = mapping.outer;
    grid.matrices[10] = mapping.inner;
    return grid;
}

} // namespace render::gpu
