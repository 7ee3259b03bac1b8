#pragma once
// Combining a source with what lies below by a blend mode. Pixels are wide
// pixels (four 16-bit lanes 0..255, premultiplied); results go into the
// destination. Every mode's formula keeps its intermediate values in 16 bits
// for valid premultiplied input.

#include "render/raster/primitives/RPixel.h"

#include <cstdint>

namespace render {

class BlendShaderInstance;

// Modes 3..14 by their formulas; any other mode composites source over.
void blendPixel(const RPixel& source, RPixel& destination, int32_t mode);

// 'count' source pixels, or one repeated with 'singleSource', into 'count'
// destination pixels. Modes outside 3..15 composite source over; mode 15
// runs the level's shader, and without one composites source over too.
void blendSpan(const RPixel* source, RPixel* destination, int32_t count, int32_t mode, bool singleSource,
    BlendShaderInstance* shader);

} // namespace render
