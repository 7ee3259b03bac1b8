#pragma once
// The drawing interface of a pixel store that composites itself (a
// platform layer or a GPU-backed surface): rectangles filled directly,
// display nodes handed over as layers, rectangles cleared, and for stores
// on the GPU the copies, scrolls and read-backs that CPU stores do on their
// own memory. Plain CPU stores have none (LockablePixelStore::gpuCompositing
// answers null). Operations an implementation does not offer answer false,
// and the caller then leaves the store as it is.

#include "render/bitmaps/core/PixelRect.h"

#include <cstdint>

namespace render {

class IGPUCompositing {
public:
    // Pixels x0..x1-1, y0..y1-1; 'colour' 0xAARRGGBB; 'state' is the
    // caller's transform state. False when refused.
    virtual bool fillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, const void* state) = 0;
    // 'node' with its blend mode and colour transform (the caller's types).
    virtual bool addLayer(const void* node, int32_t blendMode, const void* colorTransform) = 0;
    virtual bool clearRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t flag) = 0;
    // Redraws the rectangle from (x, y) by the signed extents dx, dy from
    // the store's pixels 'y' rows up.
    virtual bool copyRegion(int32_t /*x*/, int32_t /*y*/, int32_t /*dy*/, int32_t /*dx*/) { return false; }
    // Moves the top-left width x height area by (dx, dy), as
    // scrollPixels does to CPU memory.
    virtual bool scroll(int32_t /*dx*/, int32_t /*dy*/, int32_t /*width*/, int32_t /*height*/) { return false; }
    // Rows y..y+height-1 counted from the bottom of the store, into
    // 'destination' (32-bit store pixels, 'stride' bytes a row) with the
    // lowest row last. False, the destination untouched, when refused.
    virtual bool readPixels(uint8_t* /*destination*/, int32_t /*stride*/, int32_t /*x*/, int32_t /*y*/, int32_t /*width*/,
                            int32_t /*height*/)
    {
        return false;
    }
    // Copies 'rect' (bottom-up rows) of the store's pixels into the display
    // context's scratch texture.
    virtual bool copyFromFramebuffer(const PixelRect& /*rect*/) { return false; }
    // The rectangle the next drawing goes into (the whole store when null).
    virtual bool setRenderTarget(int32_t /*value*/, const PixelRect* /*rect*/) { return false; }

protected:
    ~IGPUCompositing() = default;
};

} // namespace render
