#pragma once
// A CPU store's pixels as a texture the GPU renderer can filter: a
// single-sample layer of the pixels' size whose texture holds them with
// its rows running up, as content the renderer drew into a layer does.

#include <cstdint>
#include <memory>

namespace render {

class LockablePixelStore;

namespace gpu {
class GpuDisplayRenderer;
class GpuLayer;
}

// The top-left 'width' x 'height' pixels of 'store' (premultiplied, rows
// down) uploaded into a new layer of exactly that size (not pooled: a
// pooled layer may keep a larger texture than its size, and the filters
// sample a source over its size). Null when the store cannot be read or
// no layer can be made.
std::unique_ptr<gpu::GpuLayer> uploadedLayer(gpu::GpuDisplayRenderer& renderer, LockablePixelStore& store, int32_t width,
    int32_t height);

} // namespace render
