#pragma once
// A player stand-in, pixel stores and a pixel comparison for the raster
// tests.

#include "base/SpinLock.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/raster/context/RasterContext.h"
#include "render/raster/context/RasterHost.h"
#include "render/raster/primitives/RasterFlags.h"
#include "render/raster/tables/RasterTables.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace coreplayer::testing {

struct TestHost final : render::RasterHost {
    int32_t version = 10;
    bool floatMatrices = false;
    int aborts = 0;
    render::BitmapCache* cache = nullptr;
    render::GradientRampCache* ramps = nullptr;
    int32_t contentVersion() const override { return version; }
    render::BitmapCache* bitmapCache() override { return cache; }
    render::GradientRampCache* gradientRampCache() override { return ramps; }
    bool isVersion8Content() const override { return floatMatrices; }
    void abortContent() override { ++aborts; }
};

// A store shown through a display interface.
class DisplayStore final : public render::LockablePixelStore {
public:
    DisplayStore(base::SpinLock& lock, int32_t w, int32_t h)
        : render::LockablePixelStore(lock, w, h, render::kStoreArgb, 0)
    {
    }
    bool isValid() const override { return true; }
    render::IGPUCompositing* gpuCompositing() override { return reinterpret_cast<render::IGPUCompositing*>(&m_marker); }

private:
    int m_marker = 0;
};

// Leaves the vector flag set, as the tables set it, after a test that
// flips it.
struct SimdFlag {
    SimdFlag() { render::rasterInitTables(); }
    ~SimdFlag() { render::setSimdAvailable(true); }
};

// A locked CPU store with a context attached to it.
struct Target {
    Target(int32_t w, int32_t h, int32_t format, int32_t antialias = 2)
        : store(lock, w, h, format)
        , context(&host)
    {
        store.lock(nullptr, 0);
        context.attachTarget(&store, nullptr, antialias);
        context.resetEdges();
    }
    ~Target() { store.unlock(false); }

    base::SpinLock lock;
    TestHost host;
    render::CpuPixelStore store;
    render::RasterContext context;
};

// The largest difference of two 0xAARRGGBB words' channels.
inline int channelDifference(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return worst;
}

inline render::REdge edge(int32_t x0, int32_t y0, int32_t x1, int32_t y1, render::RColor* colour, uint8_t rule = render::REdge::kRuleNonZero,
    int8_t direction = 1)
{
    render::REdge e;
    e.anchor1 = { x0, y0 };
    e.anchor2 = { x1, y1 };
    e.control = { (x0 + x1) >> 1, (y0 + y1) >> 1 };
    e.isLine = 1;
    e.color1 = colour;
    e.rule = rule;
    e.direction = direction;
    return e;
}

} // namespace coreplayer::testing
