#pragma once
// What the cached surfaces ask of a GPU renderer in gpu mode: a node's
// filters run over the texture of its stored pixels onto the renderer's
// current target. The GPU renderer implements it; the cached-surface code
// knows no more of it than this.

#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace render {

class FilterEffect;
class TextureSource;
struct ColorTransform;

class GpuFilterRunner {
public:
    virtual ~GpuFilterRunner() = default;
    // 'source' (texture pixels) of 'surface' through the filters linked
    // from 'filters' onto 'destination' (target pixels, rows down), landing
    // under 'transform' (or none) in 'blend' mode; scale x and y multiply
    // the filters' sizes. False when a filter has no GPU program or fails.
    virtual bool runFilterChain(TextureSource& surface, const SRECT& source, const SRECT& destination,
                                FilterEffect* filters, const ColorTransform* transform, int32_t blend, float scaleX,
                                float scaleY) = 0;
};

} // namespace render
