#pragma once
// Paints a scene with the rasteriser into a pixel store of the scene's size
// and format: edges in sub-samples from the paths (curves split where they
// turn in y and where they are taller than a curved edge may be), one colour
// source per shape, layer stacks for groups, and the background workers
// the scene asks for.

#include "tools/rasterscene/Scene.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace render { class CpuPixelStore; class RasterHost; }

namespace platform {
class BackgroundThreadManager;
}

namespace rasterscene {

struct PaintResult {
    int32_t width = 0;
    int32_t height = 0;
    int32_t format = 2;
    int32_t rowBytes = 0;
    std::vector<uint8_t> pixels;   // the store's rows as painted
    int32_t workersUsed = 0;       // workers that took part in the paint

    // 0xAARRGGBB premultiplied (16-bit pixels expanded, alpha 255).
    uint32_t pixel(int32_t x, int32_t y) const;
};

// 'workers' (a pool that gives that many band workers) overrides the
// scene's count; null uses the scene's, made for this paint. With 'paints'
// the scene is painted that many times over in one context (each paint
// over the last, its worker contexts reused): the result is the last's.
PaintResult paintScene(const Scene& scene, platform::BackgroundThreadManager* workers = nullptr, int32_t paints = 1);
// Painted for 'host' (its workers, its ramp cache, its content version; the
// scene's own version and workers are not used).
PaintResult paintScene(const Scene& scene, render::RasterHost& host, int32_t paints = 1);

// Painted once for each of 'rects' (target pixels: x0, y0, x1, y1), each
// paint clipped to its rectangle in one context, as a display repaints its
// dirty rectangles; the pixels outside every rectangle stay as the store
// starts (zero).
PaintResult paintSceneInRects(const Scene& scene, const std::vector<std::array<int32_t, 4>>& rects);

// A pool that gives 'workers' band workers (one more is kept in reserve);
// null for 0. The process must run as a device of at least workers + 1
// processors (platform::PlatformSetProcessorCount) before its first paint.
std::unique_ptr<platform::BackgroundThreadManager> makeWorkerPool(int32_t workers);

} // namespace rasterscene
