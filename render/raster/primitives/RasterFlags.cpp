#include "render/raster/primitives/RasterFlags.h"

namespace coreplayer {

void setSimdAvailable(bool available) { rasterflags::simd.store(available, std::memory_order_relaxed); }

} // namespace coreplayer
