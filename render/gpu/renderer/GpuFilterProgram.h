#pragma once
// The GPU side of one bitmap filter: a pass from an input texture into
// the renderer's current target or one of its scratch layers.

#include "render/raster/primitives/SRect.h"

namespace render {
class TextureSource;
}

namespace render::gpu {

class GpuDisplayRenderer;

class GpuFilterProgram {
public:
    virtual ~GpuFilterProgram() = default;
    // Filters 'source' of 'input' onto 'destination'; the first pass reads
    // the surface, later ones the previous pass's scratch layer, and the
    // last pass writes the current target. False when the pass fails.
    virtual bool run(GpuDisplayRenderer& renderer, TextureSource& input, bool firstPass, bool lastPass,
                     const SRECT& source, const SRECT& destination, bool flag, float scaleX, float scaleY) = 0;
};

} // namespace render::gpu
