#pragma once
// A GPU renderer with the filter programs installed, in a frame over an
// opaque background, and the pictures its filters read: images uploaded
// into layers as rendered content (rows running up), CPU stores for the
// software filters, and a map bitmap over a CPU store.

#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/filters/DisplacementMapSource.h"
#include "render/gpu/filters/GpuFilterFactory.h"
#include "render/gpu/renderer/GpuLayer.h"
#include "tests/render/gpu/filters/StoreMapSource.h"
#include "tests/render/gpu/renderer/RendererStage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace render::gpu::filtertest {

constexpr uint32_t kBackground = 0xff204060u;

// Row by row, 0xAARRGGBB premultiplied.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    static Picture of(int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)>& pixel);
};

// Premultiplies a straight 0xAARRGGBB colour.
uint32_t premultiplied(uint32_t straight);

struct FilterStage {
    explicit FilterStage(int32_t side = 64, const CapabilityOverride* limits = nullptr);
    ~FilterStage();
    bool ready() const { return started; }
    GpuDisplayRenderer& renderer() { return *s.renderer; }
    // Ends the frame; the screen's pixels top row first.
    std::vector<uint32_t> finish();

    testing::RendererStage s;
    bool started = false;
};

// A single-sample layer holding 'picture' as drawn content.
std::unique_ptr<GpuLayer> layerWith(GpuDisplayRenderer& renderer, const Picture& picture);
std::unique_ptr<CpuPixelStore> storeWith(base::SpinLock& lock, const Picture& picture, int32_t format);
Picture pictureOf(LockablePixelStore& store);

// The screen the software frame shows: 'output' composited (source over)
// at (x, y) onto the background.
std::vector<uint32_t> composited(int32_t side, const Picture& output, int32_t x, int32_t y);

// The software filter's output over the background, the picture at (at,
// at) of a side x side screen; 'bounds' (when given) gets the filter's
// output bounds around the picture.
std::vector<uint32_t> softwareFrame(FilterEffect& effect, const Picture& picture, int32_t side, int32_t at,
    SRECT* bounds = nullptr);
// The GPU chain of the one filter onto the same place; after 'before'
// (when given) has run and been cleared away, so that the scratch layers
// are larger than the picture and hold other pixels.
std::vector<uint32_t> gpuFrame(FilterEffect& effect, const Picture& picture, int32_t side, int32_t at,
    const CapabilityOverride* limits = nullptr, FilterEffect* before = nullptr);

// A map holding 'picture' in a store of 'format'.
class TestMap final : public StoreMapSource {
public:
    TestMap(base::SpinLock& lock, const Picture& picture, int32_t format)
        : StoreMapSource(storeWith(lock, picture, format))
    {
    }
};

} // namespace render::gpu::filtertest
