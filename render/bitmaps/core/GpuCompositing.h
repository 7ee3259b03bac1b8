#pragma once
// The drawing interface of a pixel store that composites itself (a
// platform layer or a GPU-backed surface): rectangles filled directly,
// display nodes handed over as layers, rectangles cleared. Plain CPU stores
// have none (LockablePixelStore::gpuCompositing answers null).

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

protected:
    ~IGPUCompositing() = default;
};

} // namespace render
