#include "render/raster/primitives/RasterFlags.h"

#include <atomic>

namespace coreplayer {

namespace {
std::atomic<bool> g_simdAvailable { false };
}

bool simdAvailable() { return g_simdAvailable.load(std::memory_order_relaxed); }
void setSimdAvailable(bool available) { g_simdAvailable.store(available, std::memory_order_relaxed); }

} // namespace coreplayer
