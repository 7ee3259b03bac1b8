#pragma once
// What a raster context asks of the player that owns it. The display list
// implements it over its player; tests implement it directly. Kept apart
// from the player so the rasteriser does not depend on the player core.

#include <cstdint>

namespace coreplayer {

class RasterHost {
public:
    virtual ~RasterHost() = default;
    // The movie version whose rules apply (0 while closing).
    virtual int32_t contentVersion() const = 0;
    // Content of version 8 and later: float matrices.
    virtual bool isVersion8Content() const = 0;
    // Marks the content aborted (an edge without a colour).
    virtual void abortContent() = 0;
    // Whether the display list renders through a GPU context.
    virtual bool hasGpuContext() const { return false; }
};

} // namespace coreplayer
