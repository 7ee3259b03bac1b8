#pragma once
// A subtree handed to a compositing pixel store as layers, children before
// their parent, instead of being painted by the rasteriser. Clip layers,
// masked nodes and the blend modes the store cannot composite refuse.

#include "render/raster/primitives/ColorTransform.h"

namespace render { class IGPUCompositing; }

namespace coreplayer {

class SObject;

// True when 'node' and everything below it were handed over. 'usedBlend'
// is set when the node went over with its own blend mode.
bool composeLayers(SObject& node, bool& usedBlend, render::IGPUCompositing& store, const render::ColorTransform& parent,
    bool gpuRenderer);

} // namespace coreplayer
