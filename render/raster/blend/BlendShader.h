#pragma once
// The shader of blend mode 15, as the interpreter presents it to the
// rasteriser (render/bitmaps/shader implements it). blendSpan hands it the
// run: the single-colour flag, the destination (its output and background
// input) and the source (its foreground input), then a run of whole groups
// of four and one of the remaining one to three pixels.

#include "render/raster/primitives/RPixel.h"

#include <cstdint>

namespace render {

class BlendShaderInstance {
public:
    virtual ~BlendShaderInstance() = default;
    // 'count' pixels from 'destination' and 'source' onward, 'lanes' (1-4)
    // per pass; the result replaces the destination pixels.
    virtual void runSpan(int32_t count, int32_t lanes) = 0;
    // The instance of rasterising worker 'workerIndex' (from 0); -1 gives
    // this one. Called while other workers paint: it changes no state.
    virtual BlendShaderInstance* forWorker(int32_t workerIndex) = 0;

    // The source is one colour for every pixel: its cursor does not move.
    bool singleColourInput = false;
    RPixel* destination = nullptr;
    const RPixel* source = nullptr;
};

} // namespace render
